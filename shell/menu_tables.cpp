// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/menu_tables.h"

#include "shell/command_ids.h"

namespace
{
// The tables read best laid out by hand.
// clang-format off
#define ITEM(id) {EMenuKind::Item, id, nullptr, EMenuPopup::None}
// ITEM_AS gives an item its own text in place of its command's text, as the main menu's Help item
// does with "&Help...".
#define ITEM_AS(id, text) {EMenuKind::Item, id, text, EMenuPopup::None}
// A separator carries id 0 and no text; only its kind tells it apart from END.
#define SEPARATOR {EMenuKind::Separator, 0, nullptr, EMenuPopup::None}
// Each POPUP opens a level that lasts until its matching END, so every POPUP needs an END later in
// the table or the entries after it nest inside it. A popup has id 0, and the windows find it by
// its EMenuPopup tag.
#define POPUP(popup, text) {EMenuKind::Popup, 0, text, EMenuPopup::popup}
// END closes the innermost popup still open.
#define END {EMenuKind::End, 0, nullptr, EMenuPopup::None}
// RECENT marks the place of the recent-file entries and carries ID_FILE_MRU_FILE1 as its id.
#define RECENT {EMenuKind::RecentFiles, ID_FILE_MRU_FILE1, nullptr, EMenuPopup::None}

// Both menus share this block, and it must stay balanced on its own: its five POPUPs
// (En&crypt/Decrypt, Text, Binary, Encrypt, Decrypt) are closed by its five ENDs. The deepest
// level is three, as in Encrypt/Decrypt > Binary > Encrypt. The last two ENDs close Binary and
// then the top popup.
#define ENCRYPT_DECRYPT_MENU                                                                     \
    POPUP(EncryptDecrypt, "En&crypt/Decrypt"), POPUP(Text, "&Text"), ITEM(ID_ENCRYPT_TEXT),      \
        ITEM(ID_DECRYPT_TEXT), SEPARATOR, ITEM(ID_GROUP_TEXT_ENCODE), END, SEPARATOR,            \
        POPUP(Binary, "&Binary"), POPUP(Encrypt, "&Encrypt"), ITEM(ID_BINARY_ENCRYPT_FILES),     \
        ITEM(ID_BINARY_ENCRYPT_FOLDER), END, POPUP(Decrypt, "&Decrypt"),                         \
        ITEM(ID_BINARY_DECRYPT_FILES), ITEM(ID_BINARY_DECRYPT_FOLDER), END, END, END

// The items after the separators were added to the original menus.
#define VIEW_MENU                                                                                \
    POPUP(View, "&View"), ITEM(ID_VIEW_TOOLBAR), ITEM(ID_VIEW_STATUS_BAR), SEPARATOR,            \
        ITEM(ID_VIEW_FONT), ITEM(ID_VIEW_ZOOM_IN), ITEM(ID_VIEW_ZOOM_OUT),                       \
        ITEM(ID_VIEW_ZOOM_RESET), SEPARATOR, ITEM(ID_VIEW_WORD_WRAP), END

// The menu used while no document is open has only File, Encrypt/Decrypt, View and Help at the top
// level. Its File popup lacks Close, Save and Print, and the menu has no Edit or Window popup.
constexpr SMenuEntry s_mainMenu[] = {
    POPUP(File, "&File"),
    ITEM(ID_FILE_NEW),
    ITEM(ID_FILE_OPEN),
    SEPARATOR,
    ITEM(ID_FILE_PRINT_SETUP),
    SEPARATOR,
    RECENT,
    SEPARATOR,
    ITEM(ID_APP_EXIT),
    END,
    ENCRYPT_DECRYPT_MENU,
    VIEW_MENU,
    POPUP(Help, "&Help"),
    ITEM_AS(ID_HELP, "&Help..."),
    SEPARATOR,
    ITEM(ID_APP_ABOUT),
    END,
};

// The menu used while a document window is open adds the document commands to File, plus the Edit
// and Window popups.
constexpr SMenuEntry s_documentMenu[] = {
    POPUP(File, "&File"),
    ITEM(ID_FILE_NEW),
    ITEM(ID_FILE_OPEN),
    ITEM(ID_FILE_CLOSE),
    ITEM(ID_FILE_SAVE),
    ITEM(ID_FILE_SAVE_AS),
    SEPARATOR,
    ITEM(ID_FILE_PRINT),
    ITEM(ID_FILE_PRINT_PREVIEW),
    ITEM(ID_FILE_PRINT_SETUP),
    SEPARATOR,
    RECENT,
    SEPARATOR,
    ITEM(ID_EXPLORER_SHORTCUT),
    SEPARATOR,
    ITEM(ID_APP_EXIT),
    END,
    POPUP(Edit, "&Edit"),
    ITEM(ID_EDIT_UNDO),
    SEPARATOR,
    ITEM(ID_EDIT_CUT),
    ITEM(ID_EDIT_COPY),
    ITEM(ID_EDIT_PASTE),
    SEPARATOR,
    ITEM(ID_EDIT_REDO),
    ITEM(ID_EDIT_SELECT_ALL),
    SEPARATOR,
    ITEM(ID_EDIT_FIND),
    ITEM(ID_EDIT_REPEAT),
    ITEM(ID_EDIT_REPLACE),
    ITEM(ID_EDIT_GOTO_LINE),
    END,
    ENCRYPT_DECRYPT_MENU,
    VIEW_MENU,
    POPUP(Window, "&Window"),
    ITEM(ID_WINDOW_NEW),
    ITEM(ID_WINDOW_CASCADE),
    ITEM(ID_WINDOW_TILE_HORZ),
    ITEM(ID_WINDOW_ARRANGE),
    END,
    POPUP(Help, "&Help"),
    ITEM(ID_HELP),
    SEPARATOR,
    ITEM(ID_APP_ABOUT),
    END,
};

// The toolbar is read left to right; each 0 is a separator. The table starts and ends with a
// command and never holds two 0s in a row.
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

#undef ITEM
#undef ITEM_AS
#undef SEPARATOR
#undef POPUP
#undef END
#undef RECENT
#undef ENCRYPT_DECRYPT_MENU
#undef VIEW_MENU
// clang-format on
} // namespace

std::span<const SMenuEntry> MainMenuTable()
{
    // The span views the static array, so it stays valid for the whole run and its size is the
    // array's element count. The two functions below work the same way.
    return s_mainMenu;
}

std::span<const SMenuEntry> DocumentMenuTable()
{
    return s_documentMenu;
}

std::span<const int> MainToolBarTable()
{
    return s_toolBar;
}
