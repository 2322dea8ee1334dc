// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class CDocument;
class CFindDialog;
class CNoiseView;
class CReplaceDialog;
class QPrinter;

// The edit view of a document: the document's text in an editing area whose lines wrap at the
// window's edge, with undo, the clipboard, select all, find and printing. While the document is
// encoded, its noise shows through a noise view over the editing area, which then holds nothing.
class CScrivelView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CScrivelView(CDocument* pDocument, QWidget* parent = nullptr);
    ~CScrivelView() override;

    [[nodiscard]] CDocument* GetDocument() const { return m_pDocument; }

    // Print: the print dialog, then the document on the chosen printer. False when cancelled or
    // when printing failed.
    bool OnFilePrint(QPrinter& printer);
    // Print without a dialog (the "/p" command line).
    bool OnFilePrintDirect(QPrinter& printer);
    // Print Preview: full pages in the preview window.
    void OnFilePrintPreview(QPrinter& printer);

    // Encrypt Text and Decrypt Text (commands 32774 and 32780) on this view's document.
    void OnEncryptText();
    void OnDecryptText();

    // Find: the find dialog; Find Next repeats the last search and says when the text is not
    // there.
    void OnEditFind();
    void OnEditRepeat();
    // Searches from the cursor; true when found (the match is then selected).
    bool FindText(const QString& text, bool bMatchCase, bool bForward);
    // Replace: the replace dialog, whose buttons act on this view.
    void OnEditReplace();
    [[nodiscard]] CReplaceDialog* ReplaceDialog() const;
    // Go To Line: asks for the line, then puts the cursor at its start.
    void OnEditGoTo();
    void GoToLine(int nLine);

    // The font the text is shown in, before zooming; zooming steps from it.
    void SetEditorFont(const QFont& font);
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // Steps zoomed in (negative: out) from the editor font, each a tenth of its size.
    [[nodiscard]] int ZoomSteps() const { return m_nZoomSteps; }
    static constexpr int kLeastZoomSteps = -9;
    static constexpr int kMostZoomSteps = 40;
    // Lines wrap at the window's edge, or scroll sideways.
    void SetWordWrap(bool bWrap);

    // What the view shows: the editor's text, or the noise of an encoded document.
    [[nodiscard]] QString ShownText() const;
    [[nodiscard]] bool ShowsNoise() const { return m_bNoise; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Ctrl with the wheel zooms, as in other editors.
    void wheelEvent(QWheelEvent* event) override;
    // Files dragged over the view go to the main window, which opens them as documents.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Paste and drop: nothing happens for data that holds nothing (a clipboard that nobody owns
    // gives such data on some systems, and the editing area's own code does not survive it).
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void PrintTo(QPrinter* pPrinter);
    void ApplyZoom();
    void OnReplace(bool bAll);
    // Attaches the editing area to the document's text, or shows the noise of an encoded one.
    void ShowDocument();
    // While the document's text is replaced the editing area holds nothing, so that it does not
    // follow a change it will be given whole afterwards.
    void DetachText();

    CDocument* m_pDocument;
    CNoiseView* m_pNoiseView = nullptr;
    QTextDocument* m_pBlank = nullptr;
    bool m_bNoise = false;
    QPointer<CFindDialog> m_pFindDialog;
    QString m_strLastFind;
    bool m_bLastMatchCase = false;
    bool m_bLastForward = true;
    QPointer<CReplaceDialog> m_pReplaceDialog;
    QFont m_editorFont;
    int m_nZoomSteps = 0;
};
