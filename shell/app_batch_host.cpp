// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app_batch_host.h"

#include "documents/scrivel_doc.h"
#include "shell/child_frame.h"
#include "shell/doc_manager.h"
#include "shell/main_frame.h"

// The main frame itself serves as the main window; the status bar is the frame's own, reached
// through it.
QWidget* CAppBatchHost::MainWindow()
{
    return &m_frame;
}

QStatusBar* CAppBatchHost::StatusBar()
{
    return m_frame.StatusBar();
}

QString CAppBatchHost::ActiveDocumentPath()
{
    const CScrivelDoc* pDoc = m_frame.ActiveDocument();
    return pDoc ? pDoc->PathName() : QString();
}

CScrivelDoc* CAppBatchHost::FindOpenDocument(const QString& path)
{
    return m_manager.FindDocument(path);
}

CScrivelDoc* CAppBatchHost::OpenDocument(const QString& path)
{
    // Opened with ERecentFile::Leave, so a file opened by a batch command stays off the
    // recent-file list; OpenDocumentFile adds to the list only for Add.
    return m_manager.OpenDocumentFile(path, CDocManager::ERecentFile::Leave);
}

void CAppBatchHost::RouteDocumentNotices(IUserInteraction* pUi)
{
    m_manager.RouteNotices(pUi);
}

void CAppBatchHost::CloseDocument(CScrivelDoc* pDoc)
{
    // Closed without the close query, as the framework's close of a document does.
    pDoc->SetModifiedFlag(false);
    // Every child frame showing the document is closed; when its last view goes, AllViewsClosed
    // makes the manager drop and delete the document.
    for (CChildFrame* pChild : m_frame.ChildFrames())
    {
        if (pChild->Document() == pDoc)
            pChild->close();
    }
}
