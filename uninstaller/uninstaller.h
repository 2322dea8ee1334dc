// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class IUserInteraction;

// What "UnInstal.exe" does once the user has answered Yes: removes the editor's files from its
// folder, the desktop entry and the icon in the user's theme, then the editor's registry keys,
// then the document type's entries in the user's MIME database. It leaves itself in place.
// An installed editor (a package, `cmake --install`) is not removed: only the user's own parts
// go, and the user is told that the program itself goes with the package manager.
//
// Only the names of its own table are removed, only in the folder of the registered program
// path, and a name that is a symbolic link is refused rather than removed or followed.
class CUninstaller
{
public:
    static constexpr const char* kFileErrorText =
        "Some errors running Uninstall.  May not have completely extracted.  No need to worry "
        "though.";
    static constexpr const char* kConfirmCopyText =
        "All system entries and files will be removed except UnInstal.exe found in ";
    static constexpr const char* kConfirmInstalledText =
        "Only your own Scrivel settings and entries will be removed; the program stays in ";
    static constexpr const char* kInstalledProgramText =
        "Your Scrivel settings, desktop entry and document type have been removed.\r\n\r\n"
        "Scrivel itself is removed the way it was installed: with the package manager (sudo apt "
        "remove scrivel), or, after cmake --install, by deleting the files listed in "
        "install_manifest.txt.";

    explicit CUninstaller(IUserInteraction& ui);

    // Runs every step. File errors show kFileErrorText once and end the file sequence; the
    // registry and MIME steps follow all the same.
    void Run();

    // The program path the editor registered ("App"); empty when there is none.
    static std::string ReadProgramPath();
    // The folder of a program path with its final '/', as the confirmation shows it.
    static std::string FolderShownFor(const std::string& programPath);
    // True for a program installed by a package or `cmake --install` (an absolute path laid out
    // as an installation): its files stay, only the user's own parts are removed.
    static bool IsInstalledProgram(const std::string& programPath);
    // The confirmation's text before the folder it shows: all of a copy's files go, but of an
    // installed program only the user's own settings and entries.
    static const char* ConfirmationText(const std::string& programPath);

private:
    enum class ERemoval
    {
        Removed,
        Absent,
        Failed,
    };

    // False when the folder of the desktop entry cannot be known: the run then ends there.
    bool RemoveFiles(const std::string& programPath);
    static ERemoval RemoveName(int dirFd, const std::string& name);
    static void RemoveRegistryKeys();
    static void RemoveMimeEntries();
    // The icon files the editor put into the user's icon theme; silent.
    static void RemoveUserIcons();

    IUserInteraction& m_ui;
};
