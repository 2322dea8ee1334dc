// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

// Menus as layouts of command ids: a popup opens a level, an end closes it; RecentFiles marks
// where the recent-file entries go. An item's text is its command's (shell/command_table.h)
// unless the entry gives its own.
enum class EMenuKind
{
    Item,
    Separator,
    Popup,
    End,
    RecentFiles,
};

// The popups, so that the windows find one by what it is rather than by its text.
enum class EMenuPopup
{
    None,
    File,
    Edit,
    EncryptDecrypt,
    Text,
    Binary,
    Encrypt,
    Decrypt,
    View,
    Window,
    Help,
};

struct SMenuEntry
{
    EMenuKind eKind;
    int nId;
    // A popup's text, or an item's text where it differs from its command's; else nullptr.
    const char* pszText;
    EMenuPopup ePopup;
};

// The main menu (IDR_MAINFRAME: no document open) and the document menu (IDR_SCRIVELTYPE: a
// document window open).
std::span<const SMenuEntry> MainMenuTable();
std::span<const SMenuEntry> DocumentMenuTable();

// Toolbar 128, left to right: command ids, 0 for a separator.
std::span<const int> MainToolBarTable();
