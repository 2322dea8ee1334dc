// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// How the program was put on the machine, which decides what its first start may write.
enum class EInstallKind
{
    // A copy run from a folder of its own that it may write to: at start it writes its help
    // files and uninstaller there, and the user's desktop entry, icon and MIME type.
    OwnFolder,
    // A copy in a folder it may not write to, not laid out as an installation: nothing is
    // written into its folder, but the user's desktop entry, icon and MIME type still are, since
    // nothing else brings them.
    ReadOnlyFolder,
    // Installed by a package or `cmake --install`: the help files, the uninstaller, the desktop
    // entry, the MIME type and the icon come with the installation; only the settings values are
    // written.
    Installed,
};

// The places of the program's files for one program path. An installation is recognised by its
// data folder (datadir/scrivel, reached from the program's folder the way the install rules lay
// it out) holding the help file.
class CInstallLayout
{
public:
    explicit CInstallLayout(std::string programPath);

    [[nodiscard]] EInstallKind Kind() const;

    // The folder, with its final '/', that holds the help file the Help command shows: the
    // program's own folder when the help file lies there, else the installation's data folder
    // when it holds one; else the program's folder (where the help file is missing).
    [[nodiscard]] std::string HelpFolder() const;
    // Where the uninstaller is: in the installation's libexec folder for an installed program,
    // beside the program otherwise.
    [[nodiscard]] std::string UninstallerPath() const;

    // The installation's data folder reached from the program's folder, with its final '/'.
    [[nodiscard]] std::string DataFolder() const;

    // True when the current user may create files in `folder`. A folder without any write bit
    // counts as read-only even for root, who could write into it all the same: an installed
    // program's folder is never written into.
    static bool FolderIsWritable(const std::string& folder);

private:
    std::string m_strProgramPath;
    std::string m_strProgramFolder;
};
