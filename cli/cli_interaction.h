// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_command.h"
#include "cli/cli_progress.h"
#include "documents/user_interaction.h"

// The user of scrivel-cli: notices and messages go to standard error, with the line breaks a
// terminal expects; the status bar and the wait cursor have no counterpart.
class CCliInteraction : public IUserInteraction
{
public:
    CCliInteraction(CCliStreams& io, CCliProgress* pProgress) : m_io(io), m_pProgress(pProgress) {}

    void ShowNotice(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    CCliStreams& m_io;
    CCliProgress* m_pProgress;
};
