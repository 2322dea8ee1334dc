#pragma once

#include <cstddef>
#include <functional>
#include <string>

// One binary resource that the program carries; empty (pData null) when it carries none.
struct CPayloadResource
{
    const unsigned char* pData = nullptr;
    size_t nSize = 0;
    bool Found() const { return pData != nullptr; }
};

// The steps by which the editor puts itself in place at every start: the uninstaller's
// registry entries, the desktop entry (the user's menu shortcut), the uninstaller program and
// the help files in the program's folder. Every step is silent: whatever cannot be done is
// left out and start-up goes on.
class CInstallation
{
public:
    static constexpr int kUninstallerResource = 172;
    static constexpr int kContentsResource = 177;
    static constexpr int kHelpResource = 178;

    using ResourceFinder = std::function<CPayloadResource(int nResourceId)>;

    // `programPath`: the program's own path (QCoreApplication::applicationFilePath()).
    CInstallation(std::string programPath, ResourceFinder findResource);

    // Writes "UninstallString", "DisplayName" and "App" below the uninstall key, every time.
    void RegisterUninstaller();
    // Makes the desktop entry if none exists; a present one, edited or not, stays as it is.
    void CreateStartMenuShortcut();
    // Writes "UnInstal.exe" into the program's folder if it is missing.
    void WriteUninstaller();
    // Writes "Scrivel.hlp" if it is missing and then, only if that worked, "Scrivel.cnt".
    void WriteHelpFiles();

    // Folder of the program with its final '/' (empty for a path without '/').
    const std::string& AppDir() const { return m_strAppDir; }
    // Folder of the program without its final '/'.
    const std::string& ProgramFolder() const { return m_strProgramFolder; }
    std::string UninstallerPath() const;

private:
    bool WriteResource(int nResourceId, const std::string& path, unsigned mode, bool bReplace);

    std::string m_strProgramPath;
    std::string m_strAppDir;
    std::string m_strProgramFolder;
    ResourceFinder m_findResource;
};
