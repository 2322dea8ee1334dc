// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batch_host.h"

class CDocManager;
class CMainFrame;

// The batch commands' view of the running editor: its user interaction, main window and
// documents.
class CAppBatchHost : public IBatchHost
{
public:
    // The host holds references only, so the interaction, password state, frame and manager must
    // all outlive it.
    CAppBatchHost(IUserInteraction& ui, CPasswordRunState& passwords, CMainFrame& frame,
                  CDocManager& manager)
        : m_ui(ui), m_passwords(passwords), m_frame(frame), m_manager(manager)
    {
    }

    // The interaction and password state are handed back exactly as given; the remaining overrides
    // go through the frame or the document manager.
    IUserInteraction& UserInteraction() override { return m_ui; }
    CPasswordRunState& PasswordRunState() override { return m_passwords; }
    QWidget* MainWindow() override;
    QStatusBar* StatusBar() override;
    QString ActiveDocumentPath() override;
    CScrivelDoc* FindOpenDocument(const QString& path) override;
    CScrivelDoc* OpenDocument(const QString& path) override;
    void CloseDocument(CScrivelDoc* pDoc) override;
    // Passed unchanged to CDocManager::RouteNotices.
    void RouteDocumentNotices(IUserInteraction* pUi) override;

private:
    IUserInteraction& m_ui;
    CPasswordRunState& m_passwords;
    CMainFrame& m_frame;
    CDocManager& m_manager;
};
