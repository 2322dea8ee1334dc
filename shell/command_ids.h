// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command ids. Every QAction carries its id as its data (QAction::data(), set where
// CMainFrame creates the actions), so menus, the toolbar and tests find a command by its number.
enum ECommandId : int
{
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPEAT = 57639,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,

    ID_ENCRYPT_TEXT = 32774,
    ID_DECRYPT_TEXT = 32780,
    ID_GROUP_TEXT_ENCODE = 32788,
    ID_BINARY_ENCRYPT_FILES = 32792,
    ID_BINARY_DECRYPT_FILES = 32793,
    ID_EXPLORER_SHORTCUT = 32799,
    ID_BINARY_ENCRYPT_FOLDER = 32802,
    ID_BINARY_DECRYPT_FOLDER = 32803,

    // The editing basics added after the original commands.
    ID_EDIT_GOTO_LINE = 32810,
    ID_VIEW_FONT = 32811,
    ID_VIEW_ZOOM_IN = 32812,
    ID_VIEW_ZOOM_OUT = 32813,
    ID_VIEW_ZOOM_RESET = 32814,
    ID_VIEW_WORD_WRAP = 32815,
};

// Resource ids that name windows and their menus.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_SCRIVELTYPE = 129;
