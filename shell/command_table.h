// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>

class CBatchCommands;
class CMainFrame;
class CScrivelApp;

// Who carries out the commands: the windows, the application and the file commands.
struct SCommandTargets
{
    CMainFrame* pFrame;
    CScrivelApp* pApp;
    CBatchCommands* pBatch;
};

// What a command does when chosen; bChecked is the new state of a checkable command.
using PfnCommand = void (*)(const SCommandTargets& targets, bool bChecked);

// How the windows treat a command.
enum ECommandFlag : unsigned
{
    kCommandPlain = 0,
    // Enabled only while a document window is active.
    kCommandNeedsView = 1U << 0,
    // A check mark that starts checked (toolbar, status bar) or follows a setting.
    kCommandCheckable = 1U << 1,
    // One entry of the recent-file list, in the list's order; its text is the file's.
    kCommandRecentFile = 1U << 2,
};

// One command, everything about it in one row: the menus and the toolbar name it by id and
// take its text, keys and tips from here; the main window makes one action per row.
struct SCommand
{
    int nId;
    // The menu item's text ("&Save\tCtrl+S"); nullptr for a command that is in no menu by a
    // text of its own (the pane keys, the recent files).
    const char* pszMenuText;
    // Its shortcuts, QKeySequence portable text, the first shown in the menus; nullptr ends.
    std::array<const char*, 2> apszKeys;
    // The status-bar prompt, "\n", the tool tip.
    const char* pszString;
    unsigned nFlags;
    PfnCommand pfnRun;
};

// Every command, in the order the main window creates their actions.
std::span<const SCommand> Commands();
// The row of a command id; nullptr for an id without one.
const SCommand* FindCommand(int id);
