// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_interaction.h"

#include "cli/cli_options.h"

void CCliInteraction::ShowNotice(const std::string& text)
{
    // The bar is cleared first, so the notice starts at the beginning of the line instead of after
    // the bar.
    if (m_pProgress != nullptr)
        m_pProgress->Clear();
    PrintNotice(m_io, text);
}

void CCliInteraction::ShowMessage(const std::string& text)
{
    // A message is shown exactly as a notice is.
    ShowNotice(text);
}
