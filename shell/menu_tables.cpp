// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/menu_tables.h"

#include "shell/command_ids.h"

#include <iterator>

namespace
{
// The tables read best laid out by hand.
// clang-format off
#define ITEM(id, text) {EMenuKind::Item, id, text}
#define SEPARATOR {EMenuKind::Separator, 0, nullptr}
#define POPUP(text) {EMenuKind::Popup, 0, text}
#define END {EMenuKind::End, 0, nullptr}
#define RECENT {EMenuKind::RecentFiles, ID_FILE_MRU_FILE1, "Recent File"}

#define ENCRYPT_DECRYPT_MENU                                                                     \
    POPUP("En&crypt/Decrypt"), POPUP("&Text"), ITEM(ID_ENCRYPT_TEXT, "&Encrypt Text"),           \
        ITEM(ID_DECRYPT_TEXT, "&Decrypt Text"), SEPARATOR,                                       \
        ITEM(ID_GROUP_TEXT_ENCODE, "&Group Text File Encode..."), END, SEPARATOR,                \
        POPUP("&Binary"), POPUP("&Encrypt"), ITEM(ID_BINARY_ENCRYPT_FILES, "Files..."),          \
        ITEM(ID_BINARY_ENCRYPT_FOLDER, "Folders..."), END, POPUP("&Decrypt"),                    \
        ITEM(ID_BINARY_DECRYPT_FILES, "Files..."), ITEM(ID_BINARY_DECRYPT_FOLDER, "Folders..."), \
        END, END, END

// The items after the separators were added to the original menus.
#define VIEW_MENU                                                                                \
    POPUP("&View"), ITEM(ID_VIEW_TOOLBAR, "&Toolbar"), ITEM(ID_VIEW_STATUS_BAR, "&Status Bar"),  \
        SEPARATOR, ITEM(ID_VIEW_FONT, "&Font..."), ITEM(ID_VIEW_ZOOM_IN, "Zoom &In\tCtrl++"),    \
        ITEM(ID_VIEW_ZOOM_OUT, "Zoom &Out\tCtrl+-"),                                             \
        ITEM(ID_VIEW_ZOOM_RESET, "&Reset Zoom\tCtrl+0"), SEPARATOR,                              \
        ITEM(ID_VIEW_WORD_WRAP, "&Word Wrap"), END

constexpr SMenuEntry s_mainMenu[] = {
    POPUP("&File"),
    ITEM(ID_FILE_NEW, "&New\tCtrl+N"),
    ITEM(ID_FILE_OPEN, "&Open...\tCtrl+O"),
    SEPARATOR,
    ITEM(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    SEPARATOR,
    RECENT,
    SEPARATOR,
    ITEM(ID_APP_EXIT, "E&xit"),
    END,
    ENCRYPT_DECRYPT_MENU,
    VIEW_MENU,
    POPUP("&Help"),
    ITEM(ID_HELP, "&Help..."),
    SEPARATOR,
    ITEM(ID_APP_ABOUT, "&About Scrivel..."),
    END,
};

constexpr SMenuEntry s_documentMenu[] = {
    POPUP("&File"),
    ITEM(ID_FILE_NEW, "&New\tCtrl+N"),
    ITEM(ID_FILE_OPEN, "&Open...\tCtrl+O"),
    ITEM(ID_FILE_CLOSE, "&Close"),
    ITEM(ID_FILE_SAVE, "&Save\tCtrl+S"),
    ITEM(ID_FILE_SAVE_AS, "Save &As..."),
    SEPARATOR,
    ITEM(ID_FILE_PRINT, "&Print...\tCtrl+P"),
    ITEM(ID_FILE_PRINT_PREVIEW, "Print Pre&view"),
    ITEM(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    SEPARATOR,
    RECENT,
    SEPARATOR,
    ITEM(ID_EXPLORER_SHORTCUT, "Short Cut Windows Explorer"),
    SEPARATOR,
    ITEM(ID_APP_EXIT, "E&xit"),
    END,
    POPUP("&Edit"),
    ITEM(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
    SEPARATOR,
    ITEM(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    ITEM(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    ITEM(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    SEPARATOR,
    ITEM(ID_EDIT_REDO, "&Redo\tCtrl+Y"),
    ITEM(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"),
    SEPARATOR,
    ITEM(ID_EDIT_FIND, "&Find...\tCtrl+F"),
    ITEM(ID_EDIT_REPEAT, "Find &Next\tF3"),
    ITEM(ID_EDIT_REPLACE, "R&eplace...\tCtrl+H"),
    ITEM(ID_EDIT_GOTO_LINE, "&Go To Line...\tCtrl+G"),
    END,
    ENCRYPT_DECRYPT_MENU,
    VIEW_MENU,
    POPUP("&Window"),
    ITEM(ID_WINDOW_NEW, "&New Window"),
    ITEM(ID_WINDOW_CASCADE, "&Cascade"),
    ITEM(ID_WINDOW_TILE_HORZ, "&Tile"),
    ITEM(ID_WINDOW_ARRANGE, "&Arrange Icons"),
    END,
    POPUP("&Help"),
    ITEM(ID_HELP, "&Help"),
    SEPARATOR,
    ITEM(ID_APP_ABOUT, "&About Scrivel..."),
    END,
};

constexpr int s_toolBar[] = {
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    0,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    0,
    ID_FILE_PRINT,
    0,
    ID_ENCRYPT_TEXT,
    ID_DECRYPT_TEXT,
    0,
    ID_GROUP_TEXT_ENCODE,
    0,
    ID_BINARY_ENCRYPT_FILES,
    ID_BINARY_DECRYPT_FILES,
    0,
    ID_BINARY_ENCRYPT_FOLDER,
    ID_BINARY_DECRYPT_FOLDER,
    0,
    ID_EXPLORER_SHORTCUT,
    ID_HELP,
};

constexpr SAccelerator s_accelerators[] = {
    {ID_FILE_NEW, "Ctrl+N"},         {ID_FILE_OPEN, "Ctrl+O"},       {ID_FILE_SAVE, "Ctrl+S"},
    {ID_FILE_PRINT, "Ctrl+P"},       {ID_EDIT_UNDO, "Ctrl+Z"},       {ID_EDIT_UNDO, "Alt+Backspace"},
    {ID_EDIT_CUT, "Ctrl+X"},         {ID_EDIT_CUT, "Shift+Del"},     {ID_EDIT_COPY, "Ctrl+C"},
    {ID_EDIT_COPY, "Ctrl+Ins"},      {ID_EDIT_PASTE, "Ctrl+V"},      {ID_EDIT_PASTE, "Shift+Ins"},
    {ID_NEXT_PANE, "F6"},            {ID_PREV_PANE, "Shift+F6"},
    // Added after the original table.
    {ID_EDIT_REDO, "Ctrl+Y"},        {ID_EDIT_REDO, "Ctrl+Shift+Z"}, {ID_EDIT_SELECT_ALL, "Ctrl+A"},
    {ID_EDIT_FIND, "Ctrl+F"},        {ID_EDIT_REPEAT, "F3"},         {ID_EDIT_REPLACE, "Ctrl+H"},
    {ID_EDIT_GOTO_LINE, "Ctrl+G"},   {ID_VIEW_ZOOM_IN, "Ctrl++"},    {ID_VIEW_ZOOM_IN, "Ctrl+="},
    {ID_VIEW_ZOOM_OUT, "Ctrl+-"},    {ID_VIEW_ZOOM_RESET, "Ctrl+0"}, {ID_HELP, "F1"},
};

#undef ITEM
#undef SEPARATOR
#undef POPUP
#undef END
#undef RECENT
#undef ENCRYPT_DECRYPT_MENU
#undef VIEW_MENU
// clang-format on
} // namespace

SMenuTable MainMenuTable()
{
    return {s_mainMenu, std::size(s_mainMenu)};
}

SMenuTable DocumentMenuTable()
{
    return {s_documentMenu, std::size(s_documentMenu)};
}

SToolBarTable MainToolBarTable()
{
    return {s_toolBar, std::size(s_toolBar)};
}

SAcceleratorTable MainAcceleratorTable()
{
    return {s_accelerators, std::size(s_accelerators)};
}
