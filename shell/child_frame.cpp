// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/child_frame.h"

#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "resources/resources.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(CScrivelDoc* pDoc, QWidget* parent)
    : QMdiSubWindow(parent), m_pDoc(pDoc), m_pView(new CScrivelView(pDoc, this))
{
    // Deleted on close, and the view is created as this window's child, so closing the window also
    // destroys its view.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pView);
    setWindowIcon(DocumentIcon());
}

void CChildFrame::UpdateTitle(int nWindow, int nWindows)
{
    setWindowTitle(TitleFor(m_pDoc->Title(), m_pDoc->IsModified(), nWindow, nWindows));
}

QString CChildFrame::TitleFor(const QString& title, bool bModified, int nWindow, int nWindows)
{
    // Example: title "notes", window 2 of 3, modified: shown is "notes:2", result "*notes:2"; with
    // a single window it stays "notes".
    const QString shown = nWindows > 1 ? QStringLiteral("%1:%2").arg(title).arg(nWindow) : title;
    return bModified ? QLatin1Char('*') + shown : shown;
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Title changes of objects other than the view are passed on untouched; only the view's own
    // reach the base class filter.
    if (event->type() == QEvent::WindowTitleChange && watched != widget())
        return false;
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The document itself goes when its last view has gone (CDocument::AllViewsClosed).
    if (m_pDoc->ViewCount() <= 1 && !m_pDoc->SaveModified())
    {
        // SaveModified returned false for the document's last view, so the event is ignored and
        // the window stays open; any window but the last closes without asking.
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
