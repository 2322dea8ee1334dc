// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where a file dialog opens. The program keeps its own folder as its working folder, so a dialog
// given no folder would list the program's files; every dialog is given one by this rule.
enum class EDialogKind
{
    Document,    // Open and Save As of documents
    GroupText,   // the files of Group Text File Encode
    BinaryFiles, // the files of Binary Encrypt and Decrypt Files
};

// The folder of `documentPath` (the active document's file, empty for none or an untitled one),
// else `lastFolder` (the folder last used in this kind of dialog), else `documentsFolder` (the
// user's Documents folder), else `homeFolder`. Only folders that exist are taken; empty when
// none does.
[[nodiscard]] std::string DialogStartFolder(const std::string& documentPath,
                                            const std::string& lastFolder,
                                            const std::string& documentsFolder,
                                            const std::string& homeFolder);

// The folder last used in each kind of dialog, kept in the settings key
// "Orvanne\Scrivel\Settings" of the current user beside `BinPath`. A store that cannot be opened
// gives no folder and keeps none.
class CDialogFolderSetting
{
public:
    [[nodiscard]] static std::string Load(EDialogKind eKind);
    // Remembers the folder of `chosenPath` (a file the user chose, or a folder).
    static void StoreFolderOf(EDialogKind eKind, const std::string& chosenPath);
    [[nodiscard]] static const char* ValueName(EDialogKind eKind);

    static constexpr const char* kSettingsKey = "Orvanne\\Scrivel\\Settings";
};
