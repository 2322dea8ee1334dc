// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_strings.h"

#include "shell/command_table.h"

std::string CommandString(int id)
{
    const SCommand* pCommand = FindCommand(id);
    return pCommand ? pCommand->pszString : std::string();
}

std::string CommandPrompt(int id)
{
    const std::string text = CommandString(id);
    // With no newline, find gives npos and substr keeps the whole string; an id without a row
    // gives empty.
    return text.substr(0, text.find('\n'));
}

std::string CommandToolTip(int id)
{
    const std::string text = CommandString(id);
    const size_t newline = text.find('\n');
    // Example: "Save the active document\nSave" gives the tip "Save".
    return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}
