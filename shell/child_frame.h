// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMdiSubWindow>

class CScrivelDoc;
class CScrivelView;

// A document window: one view of a document inside the main window. Closing the last window of
// a document asks whether to save it first.
class CChildFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit CChildFrame(CScrivelDoc* pDoc, QWidget* parent = nullptr);

    [[nodiscard]] CScrivelView* View() const { return m_pView; }
    [[nodiscard]] CScrivelDoc* Document() const { return m_pDoc; }
    // "name", or "name:n" while the document has more than one window; "*" before it while
    // the document has unsaved changes.
    void UpdateTitle(int nWindow, int nWindows);
    static QString TitleFor(const QString& title, bool bModified, int nWindow, int nWindows);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The main window's title is the main window's own (CMainFrame::UpdateTitles): a maximized
    // window does not add " - [title]" to it each time it changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CScrivelDoc* m_pDoc;
    CScrivelView* m_pView = nullptr;
};
