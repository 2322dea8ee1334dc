// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_layout.h"

#include "install/install_paths.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// Set by the build from the install rules: the data and libexec folders relative to the folder
// of the programs, and the same folders as installed (used when the relative way does not lead
// to them, for instance through a link to the program).
#ifndef SCRIVEL_RELATIVE_DATADIR
#define SCRIVEL_RELATIVE_DATADIR "../share/scrivel"
#endif
#ifndef SCRIVEL_RELATIVE_LIBEXECDIR
#define SCRIVEL_RELATIVE_LIBEXECDIR "../libexec/scrivel"
#endif
#ifndef SCRIVEL_INSTALLED_DATADIR
#define SCRIVEL_INSTALLED_DATADIR "/usr/local/share/scrivel"
#endif

namespace
{
bool IsFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "/usr/bin/../share/scrivel/" -> "/usr/share/scrivel/", without asking the file system.
std::string Normal(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}
} // namespace

CInstallLayout::CInstallLayout(std::string programPath)
    : m_strProgramPath(std::move(programPath)),
      m_strProgramFolder(CInstallPaths::ProgramFolderOf(m_strProgramPath))
{
}

bool CInstallLayout::FolderIsWritable(const std::string& folder)
{
    struct stat info
    {
    };
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string CInstallLayout::DataFolder() const
{
    if (m_strProgramFolder.empty())
        return {};
    return Normal(m_strProgramFolder + "/" + SCRIVEL_RELATIVE_DATADIR + "/");
}

EInstallKind CInstallLayout::Kind() const
{
    // A program path without a folder (never one the system reports) keeps the old ways.
    if (m_strProgramFolder.empty())
        return EInstallKind::OwnFolder;
    if (IsFile(DataFolder() + CInstallPaths::kHelpFileName))
        return EInstallKind::Installed;
    return FolderIsWritable(m_strProgramFolder) ? EInstallKind::OwnFolder
                                                : EInstallKind::ReadOnlyFolder;
}

std::string CInstallLayout::HelpFolder() const
{
    const std::string own = CInstallPaths::AppDirOf(m_strProgramPath);
    if (IsFile(own + CInstallPaths::kHelpFileName))
        return own;
    for (const std::string& folder : {DataFolder(), std::string(SCRIVEL_INSTALLED_DATADIR) + "/"})
    {
        if (folder.size() > 1 && IsFile(folder + CInstallPaths::kHelpFileName))
            return folder;
    }
    return own;
}

std::string CInstallLayout::UninstallerPath() const
{
    const std::string beside = m_strProgramFolder + "/" + CInstallPaths::kUninstallerName;
    if (Kind() != EInstallKind::Installed)
        return beside;
    const std::string installed = Normal(m_strProgramFolder + "/" + SCRIVEL_RELATIVE_LIBEXECDIR +
                                         "/" + CInstallPaths::kUninstallerName);
    // An installation without its uninstaller names none that is not there.
    return IsFile(installed) ? installed : beside;
}
