// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/command_table.h"

#include "batch/batch_commands.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "shell/command_ids.h"
#include "shell/doc_manager.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "shell/toolbar_ex.h"

#include <QMdiArea>
#include <QStatusBar>

namespace
{
// A command of the active edit view; nothing without one.
template <auto Member> void View(const SCommandTargets& targets, bool /*bChecked*/)
{
    // Each View<Member> instantiation is a plain function of PfnCommand's type, so a member
    // pointer fits in a table row without a wrapper; the bChecked argument is ignored. The active
    // view is asked for when the command runs, and with none, as when no document window is open
    // but a key still fires, nothing happens.
    if (CScrivelView* pView = targets.pFrame->ActiveView())
        (pView->*Member)();
}

// A command of the active document; nothing without one.
template <auto Member> void Document(const SCommandTargets& targets, bool /*bChecked*/)
{
    // The same pattern for document members such as OnFileSave and OnFileSaveAs; the document is
    // the frame's active one at the moment the command runs.
    if (CScrivelDoc* pDoc = targets.pFrame->ActiveDocument())
        (pDoc->*Member)();
}

// No null check here or in App and Batch: the target pointer is dereferenced directly, so pFrame,
// pApp and pBatch must all be set before any command runs.
template <auto Member> void Frame(const SCommandTargets& targets, bool /*bChecked*/)
{
    (targets.pFrame->*Member)();
}

// Application commands: new, open, print setup, help and about.
template <auto Member> void App(const SCommandTargets& targets, bool /*bChecked*/)
{
    (targets.pApp->*Member)();
}

// The file and folder group commands of CBatchCommands.
template <auto Member> void Batch(const SCommandTargets& targets, bool /*bChecked*/)
{
    (targets.pBatch->*Member)();
}

// RecentFile<0> to RecentFile<3> serve ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE4. The document
// returned is dropped; an index past the list's current size makes OpenRecentFile return nullptr
// without opening anything.
template <int nIndex> void RecentFile(const SCommandTargets& targets, bool /*bChecked*/)
{
    (void)targets.pApp->DocManager()->OpenRecentFile(nIndex);
}

// The standard commands, then the program's own, then the editing basics added after them.
// Menu texts, keys and strings are the user's (trailing blanks and the double blank belong to
// the strings).
// The table reads best laid out by hand.
// clang-format off
constexpr SCommand s_commands[] = {
    {ID_FILE_NEW, "&New\tCtrl+N", {"Ctrl+N"}, "Create a new document\nNew",
     kCommandPlain, App<&CScrivelApp::OnFileNew>},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", {"Ctrl+O"}, "Open an existing document\nOpen",
     kCommandPlain, App<&CScrivelApp::OnFileOpen>},
    {ID_FILE_CLOSE, "&Close", {}, "Close the active document\nClose",
     kCommandNeedsView, Frame<&CMainFrame::OnFileClose>},
    {ID_FILE_SAVE, "&Save\tCtrl+S", {"Ctrl+S"}, "Save the active document\nSave",
     kCommandNeedsView, Document<&CScrivelDoc::OnFileSave>},
    {ID_FILE_SAVE_AS, "Save &As...", {}, "Save the active document with a new name\nSave As",
     kCommandNeedsView, Document<&CScrivelDoc::OnFileSaveAs>},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", {"Ctrl+P"}, "Print the active document\nPrint",
     kCommandNeedsView, Frame<&CMainFrame::OnFilePrint>},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", {}, "Display full pages\nPrint Preview",
     kCommandNeedsView, Frame<&CMainFrame::OnFilePrintPreview>},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", {}, "Change the printer and printing options\nPrint Setup",
     kCommandPlain, App<&CScrivelApp::OnFilePrintSetup>},
    {ID_APP_EXIT, "E&xit", {}, "Quit the application; prompts to save documents\nExit",
     kCommandPlain, Frame<&CMainFrame::close>},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", {"Ctrl+Z", "Alt+Backspace"}, "Undo the last action\nUndo",
     kCommandPlain, View<&CScrivelView::undo>},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", {"Ctrl+X", "Shift+Del"}, "Cut the selection and put it on the Clipboard\nCut",
     kCommandPlain, View<&CScrivelView::cut>},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", {"Ctrl+C", "Ctrl+Ins"}, "Copy the selection and put it on the Clipboard\nCopy",
     kCommandPlain, View<&CScrivelView::copy>},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", {"Ctrl+V", "Shift+Ins"}, "Insert Clipboard contents\nPaste",
     kCommandPlain, View<&CScrivelView::paste>},
    {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A", {"Ctrl+A"}, "Select the entire document\nSelect All",
     kCommandNeedsView, View<&CScrivelView::selectAll>},
    {ID_EDIT_FIND, "&Find...\tCtrl+F", {"Ctrl+F"}, "Find the specified text\nFind",
     kCommandNeedsView, View<&CScrivelView::OnEditFind>},
    {ID_EDIT_REPEAT, "Find &Next\tF3", {"F3"}, "Repeat the last action\nRepeat",
     kCommandNeedsView, View<&CScrivelView::OnEditRepeat>},
    {ID_EDIT_REDO, "&Redo\tCtrl+Y", {"Ctrl+Y", "Ctrl+Shift+Z"}, "Redo the previously undone action\nRedo",
     kCommandPlain, View<&CScrivelView::redo>},
    {ID_EDIT_REPLACE, "R&eplace...\tCtrl+H", {"Ctrl+H"}, "Replace specific text with different text\nReplace",
     kCommandNeedsView, View<&CScrivelView::OnEditReplace>},
    {ID_EDIT_GOTO_LINE, "&Go To Line...\tCtrl+G", {"Ctrl+G"}, "Move to a line of the document by its number\nGo To Line",
     kCommandNeedsView, View<&CScrivelView::OnEditGoTo>},
    {ID_VIEW_FONT, "&Font...", {}, "Choose the font the documents are shown in\nFont",
     kCommandPlain, Frame<&CMainFrame::OnViewFont>},
    {ID_VIEW_ZOOM_IN, "Zoom &In\tCtrl++", {"Ctrl++", "Ctrl+="}, "Show the text larger\nZoom In",
     kCommandNeedsView, View<&CScrivelView::ZoomIn>},
    {ID_VIEW_ZOOM_OUT, "Zoom &Out\tCtrl+-", {"Ctrl+-"}, "Show the text smaller\nZoom Out",
     kCommandNeedsView, View<&CScrivelView::ZoomOut>},
    {ID_VIEW_ZOOM_RESET, "&Reset Zoom\tCtrl+0", {"Ctrl+0"}, "Show the text at the font's own size\nReset Zoom",
     kCommandNeedsView, View<&CScrivelView::ZoomReset>},
    {ID_VIEW_WORD_WRAP, "&Word Wrap", {}, "Wrap lines at the window's edge\nWord Wrap",
     kCommandCheckable,
     [](const SCommandTargets& targets, bool bChecked) { targets.pFrame->SetWordWrap(bChecked); }},
    {ID_ENCRYPT_TEXT, "&Encrypt Text", {}, "Encrypt Text File\nEncrypt Text",
     kCommandNeedsView, View<&CScrivelView::OnEncryptText>},
    {ID_DECRYPT_TEXT, "&Decrypt Text", {}, "Decrypt Text File\nDecrypt Text",
     kCommandNeedsView, View<&CScrivelView::OnDecryptText>},
    {ID_GROUP_TEXT_ENCODE, "&Group Text File Encode...", {}, "Text Encrypt File Group\nText Encrypt File Group ",
     kCommandPlain, Batch<&CBatchCommands::OnGroupTextEncode>},
    {ID_BINARY_ENCRYPT_FILES, "Files...", {}, "Binary Encrypt File Group \nBinary Encrypt File Group ",
     kCommandPlain, Batch<&CBatchCommands::OnBinaryEncryptFiles>},
    {ID_BINARY_DECRYPT_FILES, "Files...", {}, "Binary Decrypt File Group \nBinary Decrypt File Group ",
     kCommandPlain, Batch<&CBatchCommands::OnBinaryDecryptFiles>},
    {ID_BINARY_ENCRYPT_FOLDER, "Folders...", {}, "Binary Encrypt Folder\nBinary Encrypt Folder",
     kCommandPlain, Batch<&CBatchCommands::OnBinaryEncryptFolder>},
    {ID_BINARY_DECRYPT_FOLDER, "Folders...", {}, "Binary Decrypt Folder\nBinary Decrypt Folder",
     kCommandPlain, Batch<&CBatchCommands::OnBinaryDecryptFolder>},
    {ID_VIEW_TOOLBAR, "&Toolbar", {}, "Show or hide the toolbar\nToggle ToolBar",
     kCommandCheckable,
     [](const SCommandTargets& targets, bool bChecked) { targets.pFrame->ToolBar()->setVisible(bChecked); }},
    {ID_VIEW_STATUS_BAR, "&Status Bar", {}, "Show or hide the status bar\nToggle StatusBar",
     kCommandCheckable,
     [](const SCommandTargets& targets, bool bChecked) { targets.pFrame->StatusBar()->setVisible(bChecked); }},
    {ID_WINDOW_NEW, "&New Window", {}, "Open another window for the active document\nNew Window",
     kCommandNeedsView, Frame<&CMainFrame::OnWindowNew>},
    {ID_WINDOW_CASCADE, "&Cascade", {}, "Arrange windows so they overlap\nCascade Windows",
     kCommandNeedsView,
     [](const SCommandTargets& targets, bool) { targets.pFrame->MdiArea()->cascadeSubWindows(); }},
    {ID_WINDOW_TILE_HORZ, "&Tile", {}, "Arrange windows as non-overlapping tiles\nTile Windows",
     kCommandNeedsView,
     [](const SCommandTargets& targets, bool) { targets.pFrame->MdiArea()->tileSubWindows(); }},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", {}, "Arrange icons at the bottom of the window\nArrange Icons",
     kCommandNeedsView, Frame<&CMainFrame::OnWindowArrange>},
    {ID_HELP, "&Help", {"F1"}, "Help\nHelp File",
     kCommandPlain, App<&CScrivelApp::OnHelp>},
    {ID_APP_ABOUT, "&About Scrivel...", {}, "About\nAbout ",
     kCommandPlain, App<&CScrivelApp::OnAppAbout>},
    {ID_EXPLORER_SHORTCUT, "Short Cut Windows Explorer", {}, "Short Cut to Explorer\nShort Cut  to Windows Explorer",
     kCommandPlain, Frame<&CMainFrame::OnExplorerShortcut>},
    // There are no split panes: the pane keys move between document windows.
    {ID_NEXT_PANE, nullptr, {"F6"}, "Switch to the next window pane\nNext Pane",
     kCommandNeedsView,
     [](const SCommandTargets& targets, bool) { targets.pFrame->MdiArea()->activateNextSubWindow(); }},
    {ID_PREV_PANE, nullptr, {"Shift+F6"}, "Switch back to the previous window pane\nPrevious Pane",
     kCommandNeedsView,
     [](const SCommandTargets& targets, bool) { targets.pFrame->MdiArea()->activatePreviousSubWindow(); }},
    {ID_FILE_MRU_FILE1, nullptr, {}, "Open this document", kCommandRecentFile, RecentFile<0>},
    {ID_FILE_MRU_FILE2, nullptr, {}, "Open this document", kCommandRecentFile, RecentFile<1>},
    {ID_FILE_MRU_FILE3, nullptr, {}, "Open this document", kCommandRecentFile, RecentFile<2>},
    {ID_FILE_MRU_FILE4, nullptr, {}, "Open this document", kCommandRecentFile, RecentFile<3>},
};
// clang-format on
} // namespace

// The span views the static table, so it stays valid for the whole run and keeps the rows' order.
// Rows whose action needs bChecked (word wrap, toolbar, status bar) use captureless lambdas, which
// convert to PfnCommand; the pane keys have no menu text and move between the MDI area's
// sub-windows.
std::span<const SCommand> Commands()
{
    return s_commands;
}

// A linear search over the 46 rows; each id appears in only one row, so the first match is the
// only one.
const SCommand* FindCommand(int id)
{
    for (const SCommand& command : s_commands)
    {
        // Example: FindCommand(ID_FILE_SAVE), id 57603, returns the fourth row, whose string gives
        // the prompt "Save the active document" and the tip "Save".
        if (command.nId == id)
            return &command;
    }
    // Also reached for ID_FILE_PRINT_DIRECT, which is in the id enum but has no row, so
    // CommandString gives it empty text.
    return nullptr;
}
