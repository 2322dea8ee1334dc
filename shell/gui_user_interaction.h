// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <QPointer>
#include <QStatusBar>

// The editor's way of reaching the user: the notice box, message boxes, the main window's
// status bar and the override cursor.
class CGuiUserInteraction : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool AskYesNo(const std::string& text) override;
    bool ShowNoticeOffering(const std::string& text, const std::string& choice) override;

    void SetStatusBar(QStatusBar* pStatusBar) { m_pStatusBar = pStatusBar; }
    // The main window, over which notices are centred when no dialog is open.
    void SetParent(QWidget* pParent) { m_pParent = pParent; }

private:
    // The window a notice belongs to: the dialog open at the time, else the main window.
    [[nodiscard]] QWidget* NoticeParent() const;

    QPointer<QStatusBar> m_pStatusBar;
    QPointer<QWidget> m_pParent;
};
