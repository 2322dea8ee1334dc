// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/installation.h"

#include "install/desktop_entry.h"
#include "install/install_file.h"
#include "install/install_paths.h"
#include "install/system_tool.h"
#include "settings/registry_store.h"

#include "platform/atomic_file.h"

#include <vector>

CInstallation::CInstallation(std::string programPath, ResourceFinder findResource)
    : m_strProgramPath(std::move(programPath)),
      m_strAppDir(CInstallPaths::AppDirOf(m_strProgramPath)),
      m_strProgramFolder(CInstallPaths::ProgramFolderOf(m_strProgramPath)),
      m_findResource(std::move(findResource))
{
    const CInstallLayout layout(m_strProgramPath);
    m_kind = layout.Kind();
    m_strUninstallerPath = layout.UninstallerPath();
}

std::string CInstallation::UninstallerPath() const
{
    return m_strUninstallerPath;
}

bool CInstallation::WriteResource(int nResourceId, const std::string& path, unsigned mode,
                                  bool bReplace)
{
    if (!m_findResource)
        return false;
    const CPayloadResource resource = m_findResource(nResourceId);
    if (!resource.Found())
        return false;
    return bReplace ? CInstallFile::Write(path, resource.pData, resource.nSize, mode)
                    : CInstallFile::WriteIfMissing(path, resource.pData, resource.nSize, mode);
}

void CInstallation::WriteUninstaller()
{
    // Only a folder of the program's own is written into.
    if (m_kind != EInstallKind::OwnFolder)
        return;
    const std::string path = UninstallerPath();
    if (CInstallFile::Exists(path))
        return;
    (void)WriteResource(kUninstallerResource, path, 0755, false);
}

void CInstallation::WriteHelpFiles()
{
    if (m_kind != EInstallKind::OwnFolder)
        return;
    const std::string helpPath = m_strAppDir + CInstallPaths::kHelpFileName;
    if (CInstallFile::Exists(helpPath))
        return;
    if (!WriteResource(kHelpResource, helpPath, 0644, false))
        return;
    // The contents file belongs to the help file just written, so it replaces any old one.
    (void)WriteResource(kContentsResource, m_strAppDir + CInstallPaths::kContentsFileName, 0644,
                        true);
}

void CInstallation::WriteIcons()
{
    if (m_kind == EInstallKind::Installed)
        return;
    struct SIcon
    {
        int nResourceId;
        std::string strSizeFolder;
        const char* pszExtension;
    };
    std::vector<SIcon> icons{{kIconSvgResource, "scalable", "svg"}};
    int nResourceId = kIconPngResource;
    for (const int nSize : kIconSizes)
        icons.push_back(
            {nResourceId++, std::to_string(nSize) + "x" + std::to_string(nSize), "png"});
    for (const SIcon& icon : icons)
    {
        const std::string path = CInstallPaths::IconPath(icon.strSizeFolder, icon.pszExtension);
        if (path.empty())
            return;
        if (CInstallFile::Exists(path) || !CInstallFile::MakeFolders(FolderOf(path), 0700))
            continue;
        (void)WriteResource(icon.nResourceId, path, 0644, false);
    }
}

void CInstallation::CreateStartMenuShortcut()
{
    // An installation brings its own desktop entry.
    if (m_kind == EInstallKind::Installed)
        return;
    WriteIcons();
    const std::string folder = CInstallPaths::ApplicationsFolder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + CInstallPaths::kDesktopEntryName;
    if (CInstallFile::Exists(path))
        return;
    // A new account may have no applications folder yet; the base-directory rules create
    // missing data folders with mode 0700.
    if (!CInstallFile::MakeFolders(folder, 0700))
        return;
    const std::string text = CDesktopEntry::Compose(m_strProgramPath, UninstallerPath());
    if (!CInstallFile::WriteIfMissing(path, text.data(), text.size(), 0644))
        return;
    // Lets file managers find the editor for its document type at once.
    (void)CSystemTool::RunIfPresent("update-desktop-database", {folder});
}

void CInstallation::RegisterUninstaller()
{
    // A store that could not be opened (no right to write below the local machine) fails
    // each write silently; start-up goes on.
    CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                         CRegistryStore::kAccessReadWrite);
    store.Write("UninstallString", UninstallerPath());
    store.Write("DisplayName", std::string(CInstallPaths::kAppName));
    store.Write("App", m_strProgramPath);
}
