// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/document_type_registration.h"

#include "install/install_file.h"
#include "install/install_layout.h"
#include "install/install_paths.h"
#include "install/mime_package.h"
#include "install/system_tool.h"
#include "platform/atomic_file.h"
#include "settings/registry.h"

#include <cstdint>
#include <fstream>
#include <iterator>

static void SetDefaultValue(RegHandle hRoot, const std::string& strPath,
                            const std::string& strValue, const std::string& strName = std::string())
{
    CRegKey key;
    // A failure to create or open the key is ignored, as every registry write here is.
    if (RegCreateKey(hRoot, strPath, kKeyWrite, key.Receive()) != kErrorSuccess)
        return;
    (void)RegSetValue(key.Get(), strName, kRegSz,
                      reinterpret_cast<const std::uint8_t*>(strValue.c_str()),
                      static_cast<std::uint32_t>(strValue.size() + 1));
}

// The default value of a key as a string; empty when there is none.
static std::string ReadDefaultValue(RegHandle hRoot, const std::string& strPath)
{
    CRegKey key;
    if (RegOpenKey(hRoot, strPath, kKeyQueryValue, key.Receive()) != kErrorSuccess)
        return {};
    std::uint32_t nType = 0;
    std::uint32_t nSize = 0;
    // The first query passes no buffer and only learns the type and byte size. Values that are not
    // strings, or are empty, read as empty.
    if (RegQueryValue(key.Get(), "", &nType, nullptr, &nSize) != kErrorSuccess || nType != kRegSz ||
        nSize == 0)
        return {};
    std::string buffer(nSize, '\0');
    if (RegQueryValue(key.Get(), "", &nType, reinterpret_cast<std::uint8_t*>(buffer.data()),
                      &nSize) != kErrorSuccess)
        return {};
    // The size stored includes the terminating zero byte(s), which are stripped so the comparison
    // with the type name works.
    buffer.resize(nSize);
    while (!buffer.empty() && buffer.back() == '\0')
        buffer.pop_back();
    return buffer;
}

CDocumentTypeRegistration::CDocumentTypeRegistration(std::string programPath)
    : m_strProgramPath(std::move(programPath))
{
}

void CDocumentTypeRegistration::Register()
{
    // Keys come first; WriteMimePackage may return early and leaves the keys in place.
    WriteRegistryKeys();
    WriteMimePackage();
}

std::string CDocumentTypeRegistration::VerbCommand() const
{
    // There are no short names here; a path with blanks is quoted instead so that the command
    // line still splits at the right place.
    const bool bQuote = m_strProgramPath.find(' ') != std::string::npos;
    // For example, "/opt/my app/scrivel" becomes "\"/opt/my app/scrivel\" /dde".
    return (bQuote ? "\"" + m_strProgramPath + "\"" : m_strProgramPath) + " /dde";
}

void CDocumentTypeRegistration::WriteRegistryKeys()
{
    const std::string type = CInstallPaths::kDocumentTypeKey;
    SetDefaultValue(kHKeyClassesRoot, type, "Scrivel Document");
    SetDefaultValue(kHKeyClassesRoot, type + "\\DefaultIcon", m_strProgramPath + ",0");
    struct SVerb
    {
        const char* pszVerb;
        const char* pszExchange;
    };
    // DDE commands the shell sends to the running editor; %1 to %4 are filled in by the shell with
    // the file and the printer arguments.
    static const SVerb s_verbs[] = {
        {"open", "[open(\"%1\")]"},
        {"print", "[print(\"%1\")]"},
        {"printto", "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]"},
    };
    for (const SVerb& verb : s_verbs)
    {
        const std::string shell = type + "\\shell\\" + verb.pszVerb;
        SetDefaultValue(kHKeyClassesRoot, shell + "\\command", VerbCommand());
        SetDefaultValue(kHKeyClassesRoot, shell + "\\ddeexec", verb.pszExchange);
    }

    // An extension already given to another program's type stays with it.
    const std::string ext = CInstallPaths::kExtensionKey;
    const std::string current = ReadDefaultValue(kHKeyClassesRoot, ext);
    // Written when unset or already ours, so running at every start rewrites only our own value.
    // ShellNew's empty NullFile value lets the New menu make an empty file.
    if (current.empty() || current == type)
    {
        SetDefaultValue(kHKeyClassesRoot, ext, type);
        SetDefaultValue(kHKeyClassesRoot, ext + "\\ShellNew", "", "NullFile");
    }
}

void CDocumentTypeRegistration::WriteMimePackage()
{
    // An installation brings the MIME package into the system's database.
    if (CInstallLayout(m_strProgramPath).Kind() == EInstallKind::Installed)
        return;
    const std::string mimeFolder = CInstallPaths::MimeFolder();
    if (mimeFolder.empty())
        return;
    const std::string path = CInstallPaths::MimePackagePath();
    const std::string text = CMimePackage::Compose();

    std::ifstream in(path, std::ios::binary);
    // A missing package reads as empty, which differs from `text` and so gets written.
    const std::string present(std::istreambuf_iterator<char>(in), {});
    in.close();
    // The refresh tool may have been missing when the package was written: run it until the
    // database knows the type.
    const std::string typeFile = mimeFolder + "/" + CInstallPaths::kMimeType + ".xml";
    // Nothing to do only when the file is current and the database already holds the type file.
    if (present == text && CInstallFile::Exists(typeFile))
        return;
    if (present != text)
    {
        // The folders are private to the user (0700) and the package is readable by all (0644). On
        // a failure the refresh tool is not run.
        if (!CInstallFile::MakeFolders(FolderOf(path), 0700) ||
            !CInstallFile::Write(path, text.data(), text.size(), 0644))
            return;
    }
    (void)CSystemTool::RunIfPresent("update-mime-database", {mimeFolder});
}
