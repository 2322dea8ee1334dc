// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/scrivel_view.h"

#include "documents/document.h"
#include "documents/find_dialog.h"
#include "documents/noise_view.h"
#include "documents/scrivel_doc.h"
#include "documents/text_commands.h"
#include "platform/atomic_file.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPaintEngine>
#include <QPlainTextDocumentLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

CScrivelView::CScrivelView(CDocument* pDocument, QWidget* parent)
    : QPlainTextEdit(parent), m_pDocument(pDocument), m_pBlank(new QTextDocument(this))
{
    // No horizontal scroll bar and no automatic horizontal scrolling: lines wrap at the edge.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    m_pBlank->setDocumentLayout(new QPlainTextDocumentLayout(m_pBlank));
    if (auto* pDoc = qobject_cast<CScrivelDoc*>(pDocument))
    {
        connect(pDoc, &CScrivelDoc::TextReplacing, this, &CScrivelView::DetachText);
        connect(pDoc, &CScrivelDoc::TextReplaced, this, &CScrivelView::ShowDocument);
    }
    // A text that is still loading takes no edits: they would be neither undoable nor counted
    // as changes.
    connect(pDocument, &CDocument::LoadFinished, this,
            [this]
            {
                if (!m_bNoise)
                    setReadOnly(false);
            });
    // Noise deleted by a program (never by typing: the noise view takes no edits) is gone from
    // the screen too.
    connect(pDocument->TextDocument(), &QTextDocument::contentsChanged, this,
            [this]
            {
                if (m_bNoise)
                    ShowDocument();
            });
    ShowDocument();
    pDocument->AddView(this);
}

CScrivelView::~CScrivelView()
{
    // The text document belongs to the document, not to this view.
    setDocument(nullptr);
    m_pDocument->RemoveView(this);
}

void CScrivelView::DetachText()
{
    m_bNoise = false;
    setDocument(m_pBlank);
}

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
            setFocusProxy(nullptr);
            if (bHadFocus)
                setFocus(Qt::OtherFocusReason);
            m_pNoiseView->hide();
            m_pNoiseView->SetText(QString());
        }
        setReadOnly(m_pDocument->IsLoading());
        setDocument(m_pDocument->TextDocument());
        return;
    }
    setDocument(m_pBlank);
    setReadOnly(true);
    if (!m_pNoiseView)
        m_pNoiseView = new CNoiseView(this);
    m_pNoiseView->setGeometry(rect());
    m_pNoiseView->SetText(m_pDocument->TextDocument()->toRawText());
    m_pNoiseView->show();
    const bool bHadFocus = hasFocus();
    setFocusProxy(m_pNoiseView);
    if (bHadFocus)
        m_pNoiseView->setFocus();
}

QString CScrivelView::ShownText() const
{
    return m_bNoise ? m_pNoiseView->Text() : toPlainText();
}

void CScrivelView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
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
    const bool bToFile = !target.isEmpty() && pPrinter->paintEngine() != nullptr &&
                         pPrinter->paintEngine()->type() == QPaintEngine::Pdf;
    CAtomicFile file;
    if (bToFile)
    {
        const mode_t mode = m_pDocument->IsPrivateText() ? 0600 : 0666;
        if (!file.Open(target.toStdString(), mode) ||
            (mode == 0600 && ::fchmod(file.Descriptor(), mode) != 0))
        {
            const int error = file.Error() != 0 ? file.Error() : errno;
            m_pDocument->UserInteraction().ShowMessage("Cannot print to " + target.toStdString() +
                                                       ".\r\n" + std::strerror(error) + ".");
            return;
        }
        pPrinter->setOutputFileName(QString::fromStdString(file.TempPath()));
    }
    QTextDocument* pText = m_pDocument->TextDocument();
    QFont previous = pText->defaultFont();
    pText->setDefaultFont(font());
    pText->print(pPrinter);
    pText->setDefaultFont(previous);
    if (!bToFile)
        return;
    pPrinter->setOutputFileName(target);
    if (pPrinter->printerState() == QPrinter::Error)
        file.Discard();
    else if (!file.Commit())
        m_pDocument->UserInteraction().ShowMessage("Cannot print to " + target.toStdString() +
                                                   ".\r\n" + std::strerror(file.Error()) + ".");
}

bool CScrivelView::OnFilePrint(QPrinter& printer)
{
    QPrintDialog dialog(&printer, this);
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintTo(&printer);
    QApplication::restoreOverrideCursor();
    return printer.printerState() != QPrinter::Error;
}

void CScrivelView::OnFilePrintPreview(QPrinter& printer)
{
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print Preview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* pPrinter) { PrintTo(pPrinter); });
    preview.exec();
}

void CScrivelView::OnEncryptText()
{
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
        m_pFindDialog = new CFindDialog(this);
        m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pFindDialog, &CFindDialog::FindNext, this,
                [this]
                {
                    m_strLastFind = m_pFindDialog->FindText();
                    m_bLastMatchCase = m_pFindDialog->MatchCase();
                    m_bLastForward = m_pFindDialog->SearchDown();
                    OnEditRepeat();
                });
    }
    const QString selected = textCursor().selectedText();
    m_pFindDialog->SetFindText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator)
                                   ? m_strLastFind
                                   : selected);
    m_pFindDialog->show();
    m_pFindDialog->raise();
    m_pFindDialog->activateWindow();
}

void CScrivelView::OnEditRepeat()
{
    if (m_strLastFind.isEmpty())
    {
        OnEditFind();
        return;
    }
    if (!FindText(m_strLastFind, m_bLastMatchCase, m_bLastForward))
        QApplication::beep();
}

bool CScrivelView::FindText(const QString& text, bool bMatchCase, bool bForward)
{
    // A search answers for the whole text.
    m_pDocument->FinishLoading();
    QTextDocument::FindFlags flags;
    if (bMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (!bForward)
        flags |= QTextDocument::FindBackward;
    return find(text, flags);
}

namespace
{
bool HoldsData(const QMimeData* pData)
{
    return pData != nullptr && !pData->formats().isEmpty();
}

bool HoldsLocalFiles(const QMimeData* pData)
{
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
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void CScrivelView::dragMoveEvent(QDragMoveEvent* event)
{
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
    return HoldsData(source) && !HoldsLocalFiles(source) &&
           QPlainTextEdit::canInsertFromMimeData(source);
}

void CScrivelView::insertFromMimeData(const QMimeData* source)
{
    if (!HoldsData(source))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}
