// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

// Derives the program's folders from its own path by cutting at the last '/', and builds the
// user's desktop locations from one chain. UserHome falls back from HOME to the password database,
// and UserDataHome prefers an absolute XDG_DATA_HOME over home plus "/.local/share". Each folder
// and file path then appends fixed parts to that. An empty result at any step stays empty down the
// chain, so callers test for empty rather than write below a relative or root path.
std::string CInstallPaths::AppDirOf(const std::string& programPath)
{
    const size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
}

std::string CInstallPaths::ProgramFolderOf(const std::string& programPath)
{
    const size_t slash = programPath.rfind('/');
    // For "/scrivel" this gives "", though the program lies in the root; AppDirOf gives "/" for
    // the same path.
    return slash == std::string::npos ? std::string() : programPath.substr(0, slash);
}

std::string CInstallPaths::UserHome()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    // HOME is normally set; a service started without it still has a password entry.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

std::string CInstallPaths::UserDataHome()
{
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return data;
    const std::string home = UserHome();
    // With HOME "/home/user" and no absolute XDG_DATA_HOME this gives "/home/user/.local/share".
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string CInstallPaths::ApplicationsFolder()
{
    const std::string data = UserDataHome();
    return data.empty() ? std::string() : data + "/applications";
}

std::string CInstallPaths::DesktopEntryPath()
{
    const std::string folder = ApplicationsFolder();
    return folder.empty() ? std::string() : folder + "/" + kDesktopEntryName;
}

std::string CInstallPaths::MimeFolder()
{
    const std::string data = UserDataHome();
    return data.empty() ? std::string() : data + "/mime";
}

std::string CInstallPaths::MimePackagePath()
{
    const std::string folder = MimeFolder();
    return folder.empty() ? std::string() : folder + "/packages/" + kMimePackageName;
}

std::string CInstallPaths::IconThemeFolder()
{
    const std::string data = UserDataHome();
    return data.empty() ? std::string() : data + "/icons/hicolor";
}

std::string CInstallPaths::IconPath(const std::string& sizeFolder, const std::string& extension)
{
    const std::string theme = IconThemeFolder();
    // With size folder "48x48" and extension "png" this gives the theme folder +
    // "/48x48/apps/io.github.scrivel.Scrivel.png".
    return theme.empty() ? std::string()
                         : theme + "/" + sizeFolder + "/apps/" + kAppId + "." + extension;
}
