// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the program puts itself on a desktop, shared by the editor (which installs) and the
// uninstaller (which removes). Paths use '/'; the folder of the program is derived from its own
// path as the system reports it.
class CInstallPaths
{
public:
    static constexpr const char* kAppName = "Scrivel";
    static constexpr const char* kUninstallerName = "UnInstal.exe";
    static constexpr const char* kHelpFileName = "Scrivel.hlp";
    static constexpr const char* kContentsFileName = "Scrivel.cnt";
    static constexpr const char* kDesktopEntryName = "Scrivel.desktop";
    static constexpr const char* kMimeType = "application/x-scrivel-document";
    static constexpr const char* kMimePackageName = "scrivel-document.xml";
    // The name under which the desktop knows the program: its icon, and the installed desktop
    // entry and AppStream data.
    static constexpr const char* kAppId = "io.github.scrivel.Scrivel";

    // Registry keys (backslash-separated below their root).
    static constexpr const char* kUninstallKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Scrivel";
    static constexpr const char* kMachineClassesVltKey = "Software\\Classes\\.vlt";
    static constexpr const char* kProfileKey = "Software\\Orvanne\\Scrivel";
    static constexpr const char* kDocumentTypeKey = "Scrivel.Document";
    static constexpr const char* kExtensionKey = ".vlt";

    // "/opt/Scrivel/scrivel" -> "/opt/Scrivel/"; empty when the path holds no '/'.
    static std::string AppDirOf(const std::string& programPath);
    // "/opt/Scrivel/scrivel" -> "/opt/Scrivel"; empty when the path holds no '/'.
    static std::string ProgramFolderOf(const std::string& programPath);

    // The user's home: HOME, else the password database's entry; empty if neither is known.
    static std::string UserHome();
    // $XDG_DATA_HOME when it is an absolute path, else home + "/.local/share"; empty when the
    // home is unknown.
    static std::string UserDataHome();
    // Where desktop entries of the user's programs live (the "Start menu").
    static std::string ApplicationsFolder();
    static std::string DesktopEntryPath();
    // The user's shared-mime-info database and its package folder.
    static std::string MimeFolder();
    static std::string MimePackagePath();
    // The user's own hicolor icon theme folder.
    static std::string IconThemeFolder();
    // The icon file of the program in the user's theme: `sizeFolder` is "48x48", "scalable"...
    static std::string IconPath(const std::string& sizeFolder, const std::string& extension);
};
