// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/dialog_folders.h"

#include "settings/registry_store.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
bool IsFolder(const std::string& path)
{
    // An empty or relative path is refused, so the answer never depends on the working folder. An
    // error from is_directory only makes it false.
    std::error_code ec;
    return !path.empty() && fs::path(path).is_absolute() && fs::is_directory(path, ec);
}
} // namespace

std::string DialogStartFolder(const std::string& documentPath, const std::string& lastFolder,
                              const std::string& documentsFolder, const std::string& homeFolder)
{
    // For "/home/u/notes/a.txt" this gives "/home/u/notes"; for a bare "a.txt" the parent is
    // empty, and IsFolder then refuses it.
    const std::string documentFolder =
        documentPath.empty() ? std::string() : fs::path(documentPath).parent_path().string();
    for (const std::string* pCandidate :
         {&documentFolder, &lastFolder, &documentsFolder, &homeFolder})
    {
        if (IsFolder(*pCandidate))
            return *pCandidate;
    }
    return std::string();
}

const char* CDialogFolderSetting::ValueName(EDialogKind eKind)
{
    // Any value that is not Document or GroupText, BinaryFiles included, falls through to
    // "BinFilesPath".
    switch (eKind)
    {
    case EDialogKind::Document:
        return "DocPath";
    case EDialogKind::GroupText:
        return "GroupPath";
    case EDialogKind::BinaryFiles:
        break;
    }
    return "BinFilesPath";
}

std::string CDialogFolderSetting::Load(EDialogKind eKind)
{
    const CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                               CRegistryStore::kAccessReadWrite);
    std::string folder;
    // When the value is absent the folder stays empty, which DialogStartFolder treats as no last
    // folder.
    if (store.ValueExists(ValueName(eKind)))
        store.Read(ValueName(eKind), folder);
    return folder;
}

void CDialogFolderSetting::StoreFolderOf(EDialogKind eKind, const std::string& chosenPath)
{
    if (chosenPath.empty())
        return;
    std::error_code ec;
    const fs::path chosen(chosenPath);
    // A path naming an existing folder is kept whole; anything else counts as a file and gives its
    // parent. A bare name such as "a.txt" therefore gives an empty folder, and nothing is written.
    const std::string folder =
        fs::is_directory(chosen, ec) ? chosen.string() : chosen.parent_path().string();
    if (folder.empty())
        return;
    CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write(ValueName(eKind), folder);
}
