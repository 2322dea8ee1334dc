// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Menus as tables: a popup opens a level, an end closes it; RecentFiles marks where the
// recent-file entries go.
enum class EMenuKind
{
    Item,
    Separator,
    Popup,
    End,
    RecentFiles,
};

struct SMenuEntry
{
    EMenuKind eKind;
    int nId;
    const char* pszText;
};

struct SMenuTable
{
    const SMenuEntry* pEntries;
    size_t nCount;
};

// The main menu (IDR_MAINFRAME: no document open) and the document menu (IDR_SCRIVELTYPE: a
// document window open).
SMenuTable MainMenuTable();
SMenuTable DocumentMenuTable();

// Toolbar 128, left to right: command ids, 0 for a separator.
struct SToolBarTable
{
    const int* pIds;
    size_t nCount;
};
SToolBarTable MainToolBarTable();

// Accelerator table 128.
struct SAccelerator
{
    int nId;
    const char* pszKeys; // QKeySequence portable text
};
struct SAcceleratorTable
{
    const SAccelerator* pEntries;
    size_t nCount;
};
SAcceleratorTable MainAcceleratorTable();
