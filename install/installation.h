// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "install/install_layout.h"

#include <cstddef>
#include <functional>
#include <string>

// One binary resource that the program carries; empty (pData null) when it carries none.
struct CPayloadResource
{
    const unsigned char* pData = nullptr;
    size_t nSize = 0;
    [[nodiscard]] bool Found() const { return pData != nullptr; }
};

// The steps by which the editor puts itself in place at every start: the uninstaller's
// registry entries, the desktop entry (the user's menu shortcut) with its icon, the uninstaller
// program and the help files in the program's folder. Nothing is written into a folder the
// program may not write to, and an installed program (a package, `cmake --install`) brings its
// files, desktop entry and icon with it: then only the registry entries are written. Every step is
// silent: whatever cannot be done is left out and start-up goes on.
class CInstallation
{
public:
    static constexpr int kUninstallerResource = 172;
    static constexpr int kContentsResource = 177;
    static constexpr int kHelpResource = 178;
    // The program's icon: the scalable drawing, then one PNG per size of kIconSizes.
    static constexpr int kIconSvgResource = 200;
    static constexpr int kIconPngResource = 201;
    static constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

    using ResourceFinder = std::function<CPayloadResource(int nResourceId)>;

    // `programPath`: the program's own path (QCoreApplication::applicationFilePath()).
    CInstallation(std::string programPath, ResourceFinder findResource);

    // Writes "UninstallString", "DisplayName" and "App" below the uninstall key, every time.
    void RegisterUninstaller();
    // Makes the desktop entry if none exists; a present one, edited or not, stays as it is. The
    // icon it names is put into the user's icon theme first.
    void CreateStartMenuShortcut();
    // Writes the icon files missing from the user's icon theme.
    void WriteIcons();
    // Writes "UnInstal.exe" into the program's folder if it is missing.
    void WriteUninstaller();
    // Writes "Scrivel.hlp" if it is missing and then, only if that worked, "Scrivel.cnt".
    void WriteHelpFiles();

    // Folder of the program with its final '/' (empty for a path without '/').
    [[nodiscard]] const std::string& AppDir() const { return m_strAppDir; }
    // Folder of the program without its final '/'.
    [[nodiscard]] const std::string& ProgramFolder() const { return m_strProgramFolder; }
    [[nodiscard]] std::string UninstallerPath() const;
    [[nodiscard]] EInstallKind Kind() const { return m_kind; }

private:
    bool WriteResource(int nResourceId, const std::string& path, unsigned mode, bool bReplace);

    std::string m_strProgramPath;
    std::string m_strAppDir;
    std::string m_strProgramFolder;
    ResourceFinder m_findResource;
    EInstallKind m_kind;
    std::string m_strUninstallerPath;
};
