// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_strings.h"

#include "shell/command_ids.h"

namespace
{
struct SCommandString
{
    int nId;
    const char* pszText;
};

// The standard commands' prompts, then the program's own (trailing blanks and the double blank
// belong to the strings).
constexpr SCommandString s_strings[] = {
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_FILE_MRU_FILE2, "Open this document"},
    {ID_FILE_MRU_FILE3, "Open this document"},
    {ID_FILE_MRU_FILE4, "Open this document"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_ENCRYPT_TEXT, "Encrypt Text File\nEncrypt Text"},
    {ID_DECRYPT_TEXT, "Decrypt Text File\nDecrypt Text"},
    {ID_GROUP_TEXT_ENCODE, "Text Encrypt File Group\nText Encrypt File Group "},
    {ID_BINARY_ENCRYPT_FILES, "Binary Encrypt File Group \nBinary Encrypt File Group "},
    {ID_BINARY_DECRYPT_FILES, "Binary Decrypt File Group \nBinary Decrypt File Group "},
    {ID_BINARY_ENCRYPT_FOLDER, "Binary Encrypt Folder\nBinary Encrypt Folder"},
    {ID_BINARY_DECRYPT_FOLDER, "Binary Decrypt Folder\nBinary Decrypt Folder"},
    {ID_EXPLORER_SHORTCUT, "Short Cut to Explorer\nShort Cut  to Windows Explorer"},
    {ID_APP_ABOUT, "About\nAbout "},
    {ID_HELP, "Help\nHelp File"},
    // The editing basics added after the original commands.
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_GOTO_LINE, "Move to a line of the document by its number\nGo To Line"},
    {ID_VIEW_FONT, "Choose the font the documents are shown in\nFont"},
    {ID_VIEW_ZOOM_IN, "Show the text larger\nZoom In"},
    {ID_VIEW_ZOOM_OUT, "Show the text smaller\nZoom Out"},
    {ID_VIEW_ZOOM_RESET, "Show the text at the font's own size\nReset Zoom"},
    {ID_VIEW_WORD_WRAP, "Wrap lines at the window's edge\nWord Wrap"},
};
} // namespace

std::string CommandString(int id)
{
    for (const SCommandString& entry : s_strings)
    {
        if (entry.nId == id)
            return entry.pszText;
    }
    return {};
}

std::string CommandPrompt(int id)
{
    const std::string text = CommandString(id);
    return text.substr(0, text.find('\n'));
}

std::string CommandToolTip(int id)
{
    const std::string text = CommandString(id);
    const size_t newline = text.find('\n');
    return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}
