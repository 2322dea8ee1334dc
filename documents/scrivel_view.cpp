// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/scrivel_view.h"

#include "documents/document.h"
#include "documents/find_dialog.h"
#include "documents/noise_view.h"
#include "documents/replace_dialog.h"
#include "documents/scrivel_doc.h"
#include "documents/text_commands.h"
#include "documents/text_search.h"
#include "platform/atomic_file.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QMimeData>
#include <QPaintEngine>
#include <QPlainTextDocumentLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The blank text document is a child of the view and goes with it. The view registers with the
// document only at the end, so the loop below sees only the document's other windows, and the
// first of them supplies the font and zoom.
CScrivelView::CScrivelView(CDocument* pDocument, QWidget* parent)
    : QPlainTextEdit(parent), m_pDocument(pDocument), m_pBlank(new QTextDocument(this))
{
    // No horizontal scroll bar and no automatic horizontal scrolling: lines wrap at the edge.
    SetWordWrap(true);
    // The widget's own font is the editor font until another view of the same document is found; a
    // first window starts at zero zoom steps.
    m_editorFont = font();
    // A further window of a document shows it as large as the others: they share its layout.
    for (QObject* pOther : pDocument->Views())
    {
        if (auto* pView = qobject_cast<CScrivelView*>(pOther))
        {
            m_editorFont = pView->m_editorFont;
            m_nZoomSteps = pView->m_nZoomSteps;
            // The sibling's already zoomed font is copied as it is rather than computed again, so
            // both windows show the same size at once.
            setFont(pView->font());
            break;
        }
    }
    setFrameShape(QFrame::NoFrame);
    // The blank document needs a plain-text layout before it can be attached: QPlainTextEdit only
    // takes documents laid out by QPlainTextDocumentLayout.
    m_pBlank->setDocumentLayout(new QPlainTextDocumentLayout(m_pBlank));
    if (auto* pDoc = qobject_cast<CScrivelDoc*>(pDocument))
    {
        // Only a CScrivelDoc announces whole-text replacements; for any other document the view
        // stays attached to the text throughout.
        connect(pDoc, &CScrivelDoc::TextReplacing, this, &CScrivelView::DetachText);
        connect(pDoc, &CScrivelDoc::TextReplaced, this, &CScrivelView::ShowDocument);
    }
    // A text that is still loading takes no edits: they would be neither undoable nor counted
    // as changes.
    connect(pDocument, &CDocument::LoadFinished, this,
            [this]
            {
                // When loading ends, the view becomes editable only if it shows text; the view of
                // an encoded document stays read-only.
                if (!m_bNoise)
                    setReadOnly(false);
            });
    // Noise deleted by a program (never by typing: the noise view takes no edits) is gone from
    // the screen too.
    connect(pDocument->TextDocument(), &QTextDocument::contentsChanged, this,
            [this]
            {
                // ShowDocument checks the encoded state again, so a text change while noise is
                // shown either rebuilds the noise from the current raw text or, once the document
                // is no longer encoded, switches back to the text.
                if (m_bNoise)
                    ShowDocument();
            });
    // The first call chooses between text and noise for the state the document is in when the
    // window opens.
    ShowDocument();
    pDocument->AddView(this);
}

CScrivelView::~CScrivelView()
{
    // The text document belongs to the document, not to this view.
    setDocument(nullptr);
    m_pDocument->RemoveView(this);
}

// Clearing the noise flag here stops the contentsChanged handler from rebuilding noise from a
// half-replaced text; the TextReplaced signal then calls ShowDocument, which sets the flag anew.
void CScrivelView::DetachText()
{
    m_bNoise = false;
    setDocument(m_pBlank);
}

// The choice depends on the encoded state alone, and a document of any other class is always shown
// as text. The method runs at construction, after each whole-text replacement, and on every text
// change while noise is shown.
void CScrivelView::ShowDocument()
{
    auto* pDoc = qobject_cast<CScrivelDoc*>(m_pDocument);
    m_bNoise = pDoc != nullptr && pDoc->IsEncoded();
    if (!m_bNoise)
    {
        if (m_pNoiseView)
        {
            // The noise view may be where its window's focus rests (while a dialog is open, the
            // window's focus widget): hidden, it would pass the focus on to whatever comes next,
            // another document's window included. The text takes it instead.
            const QWidget* pFocus = window()->focusWidget();
            const bool bHadFocus =
                pFocus != nullptr && (pFocus == m_pNoiseView || m_pNoiseView->isAncestorOf(pFocus));
            // The focus proxy set for the noise is removed first, so that setFocus lands on the
            // editing area itself instead of being forwarded to the hidden noise view.
            setFocusProxy(nullptr);
            if (bHadFocus)
                setFocus(Qt::OtherFocusReason);
            m_pNoiseView->hide();
            // Clearing the text drops the hidden widget's copy of the noise.
            m_pNoiseView->SetText(QString());
        }
        // A document that is still loading leaves the view read-only here; the LoadFinished
        // handler lifts this later.
        setReadOnly(m_pDocument->IsLoading());
        setDocument(m_pDocument->TextDocument());
        return;
    }
    // The editing area gets the empty document, so the raw text reaches the screen only through
    // the noise view, which covers the whole widget.
    setDocument(m_pBlank);
    setReadOnly(true);
    if (!m_pNoiseView)
        m_pNoiseView = new CNoiseView(this);
    m_pNoiseView->setGeometry(rect());
    m_pNoiseView->SetText(m_pDocument->TextDocument()->toRawText());
    m_pNoiseView->show();
    // Focus is read before the proxy is set, because afterwards hasFocus would report on the noise
    // view instead of this widget.
    const bool bHadFocus = hasFocus();
    setFocusProxy(m_pNoiseView);
    if (bHadFocus)
        m_pNoiseView->setFocus();
}

// While noise is shown, the editing area holds the blank document, so toPlainText would return an
// empty string.
QString CScrivelView::ShownText() const
{
    return m_bNoise ? m_pNoiseView->Text() : toPlainText();
}

void CScrivelView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // The noise view is a child laid over the whole widget, so every resize stretches it again.
    if (m_pNoiseView)
        m_pNoiseView->setGeometry(rect());
}

void CScrivelView::PrintTo(QPrinter* pPrinter)
{
    // The document's text, noise included: the editing area holds nothing while it shows noise.
    m_pDocument->FinishLoading();
    // Printed to a file (not a preview's page), the file is written as every file of the
    // program: beside its name, then renamed; a decrypted text's, its owner's alone from the
    // start, never readable by others even for a moment.
    const QString target = pPrinter->outputFileName();
    // A file is written only when the printer has an output name and a PDF paint engine; any other
    // printer is printed to directly, without a temporary file.
    const bool bToFile = !target.isEmpty() && pPrinter->paintEngine() != nullptr &&
                         pPrinter->paintEngine()->type() == QPaintEngine::Pdf;
    CAtomicFile file;
    if (bToFile)
    {
        // 0600 gives read and write to the owner alone. For a private text this mode is also set
        // on the open descriptor, and failure of either step ends the print before anything is
        // drawn.
        const mode_t mode = m_pDocument->IsPrivateText() ? 0600 : 0666;
        if (!file.Open(target.toStdString(), mode).Ok() ||
            (mode == 0600 && ::fchmod(file.Descriptor(), mode) != 0))
        {
            // The atomic file's own error code comes first; when it reports none, the failure came
            // from fchmod, whose reason is in errno.
            const int error = file.Error() != 0 ? file.Error() : errno;
            m_pDocument->UserInteraction().ShowMessage("Cannot print to " + target.toStdString() +
                                                       ".\r\n" + std::strerror(error) + ".");
            return;
        }
        // The PDF goes to the temporary path. The real name is set back after printing, so the
        // caller's printer keeps its settings.
        pPrinter->setOutputFileName(QString::fromStdString(file.TempPath()));
    }
    QTextDocument* pText = m_pDocument->TextDocument();
    // The view's zoomed font becomes the text's default font for the print only, so the page
    // matches the screen; the previous default is restored afterwards.
    QFont previous = pText->defaultFont();
    pText->setDefaultFont(font());
    pText->print(pPrinter);
    pText->setDefaultFont(previous);
    if (!bToFile)
        return;
    pPrinter->setOutputFileName(target);
    // When the printer ends in error, the target is left untouched and the temporary file is
    // dropped; otherwise Commit moves the temporary file to the target.
    if (pPrinter->printerState() == QPrinter::Error)
        file.Discard();
    else if (!file.Commit().Ok())
        m_pDocument->UserInteraction().ShowMessage("Cannot print to " + target.toStdString() +
                                                   ".\r\n" + std::strerror(file.Error()) + ".");
}

bool CScrivelView::OnFilePrint(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
    // The Selection choice is offered only while there is a selection.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, textCursor().hasSelection());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return OnFilePrintDirect(printer);
}

bool CScrivelView::OnFilePrintDirect(QPrinter& printer)
{
    // Without a printer nothing would be printed: say so instead of ending as if it had been.
    if (!printer.isValid())
    {
        m_pDocument->UserInteraction().ShowMessage("No printer is available to print " +
                                                   m_pDocument->Title().toStdString() + ".");
        return false;
    }
    // The wait cursor covers the whole print and is restored even when PrintTo returns early after
    // a file error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintTo(&printer);
    QApplication::restoreOverrideCursor();
    // True unless the printer ended in its error state.
    return printer.printerState() != QPrinter::Error;
}

void CScrivelView::OnFilePrintPreview(QPrinter& printer)
{
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print Preview"));
    // The preview asks for its pages each time it needs them, and each request prints the whole
    // text again into the preview's printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* pPrinter) { PrintTo(pPrinter); });
    preview.exec();
}

void CScrivelView::OnEncryptText()
{
    // Only a CScrivelDoc can be encrypted or decrypted; for any other document these commands do
    // nothing.
    if (auto* pDoc = qobject_cast<CScrivelDoc*>(m_pDocument))
        EncryptDocumentText(*pDoc, window());
}

void CScrivelView::OnDecryptText()
{
    if (auto* pDoc = qobject_cast<CScrivelDoc*>(m_pDocument))
        DecryptDocumentText(*pDoc, window());
}

void CScrivelView::OnEditFind()
{
    if (!m_pFindDialog)
    {
        // The dialog is created once and is deleted when it is closed; the QPointer then becomes
        // null, so the next Find builds a new one.
        m_pFindDialog = new CFindDialog(this);
        m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pFindDialog, &CFindDialog::FindNext, this,
                [this]
                {
                    // The dialog's settings become the view's last search, so a later Find Next
                    // without the dialog repeats exactly this search.
                    m_strLastFind = m_pFindDialog->FindText();
                    m_bLastMatchCase = m_pFindDialog->MatchCase();
                    m_bLastForward = m_pFindDialog->SearchDown();
                    OnEditRepeat();
                });
    }
    const QString selected = textCursor().selectedText();
    // Without a selection, or with one spanning lines (selectedText marks each line break as
    // U+2029), the field shows the last search text instead.
    m_pFindDialog->SetFindText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator)
                                   ? m_strLastFind
                                   : selected);
    m_pFindDialog->show();
    m_pFindDialog->raise();
    m_pFindDialog->activateWindow();
}

void CScrivelView::OnEditRepeat()
{
    // With nothing searched yet, Find Next opens the Find dialog, whose FindNext signal then runs
    // the search.
    if (m_strLastFind.isEmpty())
    {
        OnEditFind();
        return;
    }
    if (!FindText(m_strLastFind, m_bLastMatchCase, m_bLastForward))
        m_pDocument->UserInteraction().ShowMessage(NotFoundMessage(m_strLastFind));
}

bool CScrivelView::FindText(const QString& text, bool bMatchCase, bool bForward)
{
    // A search answers for the whole text.
    m_pDocument->FinishLoading();
    QTextCursor cursor = textCursor();
    CSearchOptions options;
    options.bMatchCase = bMatchCase;
    options.bBackward = !bForward;
    // The search works on a copy of the cursor, and the view takes it only when a match was found,
    // so a failed search leaves the selection as it was.
    if (!FindInText(*document(), cursor, text, options))
        return false;
    setTextCursor(cursor);
    return true;
}

void CScrivelView::OnEditReplace()
{
    if (!m_pReplaceDialog)
    {
        m_pReplaceDialog = new CReplaceDialog(this);
        m_pReplaceDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pReplaceDialog, &CReplaceDialog::FindNext, this,
                [this]
                {
                    const CSearchOptions options = m_pReplaceDialog->Options();
                    m_strLastFind = m_pReplaceDialog->FindText();
                    m_bLastMatchCase = options.bMatchCase;
                    // The replace dialog's searches always run forward, and a later Find Next from
                    // the view follows the same direction.
                    m_bLastForward = true;
                    OnEditRepeat();
                });
        connect(m_pReplaceDialog, &CReplaceDialog::Replace, this, [this] { OnReplace(false); });
        connect(m_pReplaceDialog, &CReplaceDialog::ReplaceAll, this, [this] { OnReplace(true); });
    }
    const QString selected = textCursor().selectedText();
    m_pReplaceDialog->SetFindText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator)
                                      ? m_strLastFind
                                      : selected);
    m_pReplaceDialog->show();
    m_pReplaceDialog->raise();
    m_pReplaceDialog->activateWindow();
}

CReplaceDialog* CScrivelView::ReplaceDialog() const
{
    return m_pReplaceDialog;
}

void CScrivelView::OnReplace(bool bAll)
{
    // The noise of an encoded document is no text to change.
    if (m_bNoise || isReadOnly())
        return;
    // isReadOnly above also covers a text that is still loading. Past that check, the whole text
    // is loaded before the search starts.
    m_pDocument->FinishLoading();
    const QString text = m_pReplaceDialog->FindText();
    const CSearchOptions options = m_pReplaceDialog->Options();
    m_strLastFind = text;
    m_bLastMatchCase = options.bMatchCase;
    m_bLastForward = true;
    IUserInteraction& ui = m_pDocument->UserInteraction();
    if (bAll)
    {
        // Replace All always ends with a message giving the number of replacements, zero included.
        ui.ShowMessage(ReplacedCountMessage(
            ReplaceAll(*document(), text, m_pReplaceDialog->ReplaceText(), options)));
        return;
    }
    QTextCursor cursor = textCursor();
    const CReplaceResult result =
        ReplaceAndFindNext(*document(), cursor, text, m_pReplaceDialog->ReplaceText(), options);
    // The helper moves a copy of the cursor; the view takes it whatever the outcome, so the
    // selection follows the replacement.
    setTextCursor(cursor);
    if (!result.bFoundNext)
        ui.ShowMessage(NotFoundMessage(text));
}

void CScrivelView::OnEditGoTo()
{
    m_pDocument->FinishLoading();
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("goToLineDialog"));
    dialog.setWindowTitle(tr("Go To Line"));
    dialog.setLabelText(tr("&Line number:"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(1, std::max(1, document()->blockCount()));
    dialog.setIntValue(textCursor().blockNumber() + 1);
    if (dialog.exec() == QDialog::Accepted)
        GoToLine(dialog.intValue());
}

void CScrivelView::GoToLine(int nLine)
{
    setTextCursor(LineStart(*document(), nLine));
    // centerCursor scrolls so that the chosen line sits in the middle of the window.
    centerCursor();
}

void CScrivelView::SetEditorFont(const QFont& font)
{
    m_editorFont = font;
    ApplyZoom();
}

void CScrivelView::ZoomIn()
{
    // The steps are clamped to the range -9 to 40, so the size stays between a tenth of the editor
    // font's size and five times it.
    m_nZoomSteps = std::min(m_nZoomSteps + 1, kMostZoomSteps);
    ApplyZoom();
}

void CScrivelView::ZoomOut()
{
    m_nZoomSteps = std::max(m_nZoomSteps - 1, kLeastZoomSteps);
    ApplyZoom();
}

void CScrivelView::ZoomReset()
{
    m_nZoomSteps = 0;
    ApplyZoom();
}

void CScrivelView::ApplyZoom()
{
    // Each step is a tenth of the editor font's size, so that zooming in and out again comes back
    // to exactly the size chosen.
    QFont zoomed = m_editorFont;
    // A font sized in pixels reports no point size, so 10 points is the base then. For example, a
    // 12-point font at 3 steps becomes 12 × 13 / 10 = 15.6 points, and at -9 steps it becomes 1.2
    // points; the floor of 1 point applies only to very small bases.
    const double size = m_editorFont.pointSizeF() > 0 ? m_editorFont.pointSizeF() : 10.0;
    zoomed.setPointSizeF(std::max(1.0, size * (10 + m_nZoomSteps) / 10.0));
    setFont(zoomed);
    // The windows of one document share its text's layout, so they zoom together.
    for (QObject* pOther : m_pDocument->Views())
    {
        auto* pView = qobject_cast<CScrivelView*>(pOther);
        // Only views that differ are changed, and they receive the finished font instead of
        // running their own ApplyZoom, which would loop back to this view.
        if (pView != nullptr && pView != this &&
            (pView->m_nZoomSteps != m_nZoomSteps || pView->m_editorFont != m_editorFont))
        {
            pView->m_editorFont = m_editorFont;
            pView->m_nZoomSteps = m_nZoomSteps;
            pView->setFont(zoomed);
        }
    }
}

void CScrivelView::SetWordWrap(bool bWrap)
{
    setLineWrapMode(bWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // With wrapping on, the horizontal scroll bar is forced off; without wrapping, it appears only
    // when a line is wider than the window.
    setHorizontalScrollBarPolicy(bWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void CScrivelView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier)
    {
        // Each Ctrl+wheel event is one zoom step, whatever its size. A purely horizontal turn,
        // with y at 0, changes nothing but is still taken, so Ctrl+wheel never scrolls the text.
        const int nDelta = event->angleDelta().y();
        if (nDelta > 0)
            ZoomIn();
        else if (nDelta < 0)
            ZoomOut();
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

namespace
{
bool HoldsData(const QMimeData* pData)
{
    // Null data and data with no formats at all both count as holding nothing.
    return pData != nullptr && !pData->formats().isEmpty();
}

bool HoldsLocalFiles(const QMimeData* pData)
{
    // True as soon as one URL names a local file; remote URLs alone let the data be handled as
    // text.
    if (!pData || !pData->hasUrls())
        return false;
    for (const QUrl& url : pData->urls())
    {
        if (url.isLocalFile())
            return true;
    }
    return false;
}
} // namespace

void CScrivelView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!HoldsData(event->mimeData()) || HoldsLocalFiles(event->mimeData()))
    {
        // An ignored drag event goes on to the parent widgets, so the editor never inserts a file
        // drag as text.
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void CScrivelView::dragMoveEvent(QDragMoveEvent* event)
{
    // The move and drop events apply the same test as the enter event, so a rejected drag never
    // reaches the base handlers.
    if (!HoldsData(event->mimeData()) || HoldsLocalFiles(event->mimeData()))
    {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void CScrivelView::dropEvent(QDropEvent* event)
{
    if (!HoldsData(event->mimeData()) || HoldsLocalFiles(event->mimeData()))
    {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

bool CScrivelView::canInsertFromMimeData(const QMimeData* source) const
{
    // Paste is offered only when all three tests hold, so a clipboard that holds local file URLs
    // cannot be pasted as text.
    return HoldsData(source) && !HoldsLocalFiles(source) &&
           QPlainTextEdit::canInsertFromMimeData(source);
}

void CScrivelView::insertFromMimeData(const QMimeData* source)
{
    // Only empty data is stopped here; file URLs are kept out by the tests above.
    if (!HoldsData(source))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}
