// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <string>

// How the uninstaller's work reaches the user: message boxes with an OK button. For tests,
// SCRIVEL_UNINSTALL_MESSAGE_LOG names a file that receives each message as one line instead.
class CUninstallMessages : public IUserInteraction
{
public:
    CUninstallMessages();

    void ShowNotice(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    std::string m_strLogPath;
};
