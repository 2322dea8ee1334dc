// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstaller/uninstaller.h"

#include "documents/user_interaction.h"
#include "install/install_layout.h"
#include "install/install_paths.h"
#include "install/installation.h"
#include "install/system_tool.h"
#include "settings/registry_store.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Names removed from the program's folder after the program file itself, each only if present.
static const char* const s_optionalNames[] = {
    "VendorInfo.txt", "Install.txt", "Welcome.txt", "Scrivel.hlp",
    "Scrivel.cnt",    "Scrivel.GID", "scrivel-cli",
};

// Closes a descriptor on every path out of a scope.
class CFolderHandle
{
public:
    explicit CFolderHandle(const std::string& path)
        : m_fd(path.empty() ? -1 : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~CFolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFolderHandle(const CFolderHandle&) = delete;
    CFolderHandle& operator=(const CFolderHandle&) = delete;
    [[nodiscard]] int Get() const { return m_fd; }

private:
    int m_fd;
};

CUninstaller::CUninstaller(IUserInteraction& ui) : m_ui(ui) {}

std::string CUninstaller::ReadProgramPath()
{
    CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                         CRegistryStore::kAccessReadWrite);
    std::string programPath;
    store.Read("App", programPath);
    return programPath;
}

std::string CUninstaller::FolderShownFor(const std::string& programPath)
{
    return CInstallPaths::ProgramFolderOf(programPath) + "/";
}

bool CUninstaller::IsInstalledProgram(const std::string& programPath)
{
    // Only an absolute path names an installation; anything else is left to the file sequence,
    // which refuses it.
    return !programPath.empty() && programPath.front() == '/' &&
           CInstallLayout(programPath).Kind() == EInstallKind::Installed;
}

const char* CUninstaller::ConfirmationText(const std::string& programPath)
{
    return IsInstalledProgram(programPath) ? kConfirmInstalledText : kConfirmCopyText;
}

void CUninstaller::Run()
{
    const std::string programPath = ReadProgramPath();
    const bool bInstalled = IsInstalledProgram(programPath);
    if (bInstalled)
    {
        // The program and its files belong to the installation; only what the user's own runs
        // may have left in the user's folders goes.
        const std::string applications = CInstallPaths::ApplicationsFolder();
        if (!applications.empty())
            (void)RemoveName(CFolderHandle(applications).Get(), CInstallPaths::kDesktopEntryName);
    }
    else if (!programPath.empty() && !RemoveFiles(programPath))
        return;
    RemoveUserIcons();
    RemoveRegistryKeys();
    RemoveMimeEntries();
    if (bInstalled)
        m_ui.ShowMessage(kInstalledProgramText);
}

void CUninstaller::RemoveUserIcons()
{
    std::vector<std::pair<std::string, std::string>> icons{{"scalable", "svg"}};
    for (const int nSize : CInstallation::kIconSizes)
        icons.emplace_back(std::to_string(nSize) + "x" + std::to_string(nSize), "png");
    for (const auto& [sizeFolder, extension] : icons)
    {
        const std::string path = CInstallPaths::IconPath(sizeFolder, extension);
        if (path.empty())
            return;
        const size_t slash = path.rfind('/');
        (void)RemoveName(CFolderHandle(path.substr(0, slash)).Get(), path.substr(slash + 1));
    }
}

CUninstaller::ERemoval CUninstaller::RemoveName(int dirFd, const std::string& name)
{
    if (dirFd < 0 || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..")
        return ERemoval::Failed;
    struct stat info
    {
    };
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ERemoval::Absent : ERemoval::Failed;
    // A link could stand for a file anywhere; it is not one of the editor's files.
    if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode))
        return ERemoval::Failed;
    return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? ERemoval::Removed : ERemoval::Failed;
}

bool CUninstaller::RemoveFiles(const std::string& programPath)
{
    bool bFailed = false;
    // The registered path is the program's absolute path; anything else names no folder that
    // could safely be cleared.
    if (programPath.front() != '/' || programPath.back() == '/')
        bFailed = true;

    if (!bFailed)
    {
        const CFolderHandle folder(CInstallPaths::ProgramFolderOf(programPath));
        const std::string programName = programPath.substr(programPath.rfind('/') + 1);
        bFailed = RemoveName(folder.Get(), programName) != ERemoval::Removed;
        for (const char* name : s_optionalNames)
        {
            if (bFailed)
                break;
            bFailed = RemoveName(folder.Get(), name) == ERemoval::Failed;
        }
    }

    if (!bFailed)
    {
        const std::string applications = CInstallPaths::ApplicationsFolder();
        if (applications.empty())
            return false;
        const CFolderHandle folder(applications);
        bFailed = RemoveName(folder.Get(), CInstallPaths::kDesktopEntryName) != ERemoval::Removed;
    }

    if (bFailed)
        m_ui.ShowMessage(kFileErrorText);
    return true;
}

void CUninstaller::RemoveRegistryKeys()
{
    const std::pair<RegHandle, const char*> keys[] = {
        {kHKeyLocalMachine, CInstallPaths::kUninstallKey},
        {kHKeyLocalMachine, CInstallPaths::kMachineClassesVltKey},
        {kHKeyCurrentUser, CInstallPaths::kProfileKey},
        {kHKeyClassesRoot, CInstallPaths::kDocumentTypeKey},
        {kHKeyClassesRoot, CInstallPaths::kExtensionKey},
    };
    {
        // DeleteTree opens again the key that was current before it, creating it if it is gone.
        // A store on a root itself has nothing to create, so no deleted key comes back behind
        // the deletions (a store on the uninstall key would bring that key back every time).
        CRegistryStore store(kHKeyLocalMachine, std::string(), CRegistryStore::kAccessReadWrite);
        for (size_t i = 0; i < std::size(keys); ++i)
        {
            const auto& [hRoot, pszKey] = keys[i];
            // DeleteTree makes the key, and its parents, before it deletes it: a key that is not
            // there is passed by, so that the removal leaves no key of its own behind.
            CRegKey key;
            if (RegOpenKey(hRoot, pszKey, kKeyQueryValue, key.Receive()) == kErrorSuccess)
            {
                key.Reset();
                (void)store.DeleteTree(hRoot, pszKey);
            }
            if (i + 1 == std::size(keys) || keys[i + 1].first != hRoot)
                (void)RegFlushKey(hRoot); // the deletions stand, on disk or not yet
        }
    }
    // With nothing of the user's left, the settings file and its folder go too.
    (void)RegRemoveDatabaseIfEmpty();
}

void CUninstaller::RemoveMimeEntries()
{
    const std::string mimeFolder = CInstallPaths::MimeFolder();
    if (mimeFolder.empty())
        return;
    const std::string package = CInstallPaths::MimePackagePath();
    struct stat info
    {
    };
    if (::lstat(package.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(package.c_str());
    // The database and the desktop entries' type cache are rebuilt without the editor's type.
    if (::stat(mimeFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        (void)CSystemTool::RunIfPresent("update-mime-database", {mimeFolder});
    const std::string applications = CInstallPaths::ApplicationsFolder();
    if (::stat(applications.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        (void)CSystemTool::RunIfPresent("update-desktop-database", {applications});
}
