// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/install_test_helpers.h"

#include "install/document_type_registration.h"
#include "install/install_payload.h"
#include "install/installation.h"

#include <cstdint>
#include <sstream>
#include <vector>

std::optional<std::string> ReadRegString(RegHandle hRoot, const std::string& strPath,
                                         const std::string& strName)
{
    CRegKey key;
    // The key is opened only for queries, so a missing key gives nullopt instead of being created.
    if (RegOpenKey(hRoot, strPath, kKeyQueryValue, key.Receive()) != kErrorSuccess)
        return std::nullopt;
    std::uint32_t nType = 0;
    std::uint32_t nSize = 0;
    // The first query passes no buffer and only learns the type and size; anything but a string
    // type gives nullopt.
    if (RegQueryValue(key.Get(), strName, &nType, nullptr, &nSize) != kErrorSuccess ||
        nType != kRegSz)
        return std::nullopt;
    std::vector<std::uint8_t> data(nSize);
    if (RegQueryValue(key.Get(), strName, &nType, data.data(), &nSize) != kErrorSuccess)
        return std::nullopt;
    std::string text(data.begin(), data.end());
    // Stored strings carry their terminator, and every trailing NUL is dropped, e.g. "abc\0" of
    // size 4 gives "abc".
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool RegKeyExists(RegHandle hRoot, const std::string& strPath)
{
    CRegKey key;
    // Opened for query only, so checking a key never creates it.
    return RegOpenKey(hRoot, strPath, kKeyQueryValue, key.Receive()) == kErrorSuccess;
}

std::filesystem::path TestProgramFolder(const std::filesystem::path& work)
{
    // The blank in the name makes tests cover paths that need quoting.
    return work / "Scrivel App";
}

std::filesystem::path BuiltUninstaller()
{
    return SCRIVEL_BUILT_UNINSTALLER;
}
std::filesystem::path SourceHelpFile()
{
    return SCRIVEL_SOURCE_HELP_DIR "/Scrivel.hlp";
}
std::filesystem::path SourceContentsFile()
{
    return SCRIVEL_SOURCE_HELP_DIR "/Scrivel.cnt";
}

void RunInstallationSteps(const std::string& programPath)
{
    // The steps run in this order, with FindInstallPayload handed in as the way to find the
    // payload.
    CInstallation installation(programPath, &FindInstallPayload);
    installation.RegisterUninstaller();
    installation.CreateStartMenuShortcut();
    installation.WriteUninstaller();
    installation.WriteHelpFiles();
    CDocumentTypeRegistration(programPath).Register();
}

std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& group,
                                             const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    // Lines before the first group header match no group.
    bool bInGroup = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.front() == '[')
        {
            // Any header line ends the previous group, so a key is found only under its own
            // header.
            bInGroup = line == "[" + group + "]";
            continue;
        }
        // The key must start the line and be followed directly by '=', and the first match wins,
        // e.g. "Exec=a b" gives "a b".
        if (bInGroup && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

// The string-value escapes first, then the Exec quoting, as the desktop-entry rules read them.
std::optional<std::vector<std::string>> SplitExecValue(const std::string& value)
{
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i)
    {
        // A lone backslash at the end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size())
        {
            unescaped += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next)
        {
        case 's':
            unescaped += ' ';
            break;
        case 'n':
            unescaped += '\n';
            break;
        case 't':
            unescaped += '\t';
            break;
        case 'r':
            unescaped += '\r';
            break;
        case '\\':
            unescaped += '\\';
            break;
        // An unknown escape keeps its backslash for the quoting pass, so \" reaches the quote
        // handling intact.
        default:
            unescaped += '\\';
            unescaped += next;
            break;
        }
    }

    std::vector<std::string> arguments;
    // Arguments are split on spaces only; e.g. "/opt/Scrivel\sApp/scrivel" %f becomes the two
    // arguments "/opt/Scrivel App/scrivel" and "%f".
    size_t i = 0;
    while (i < unescaped.size())
    {
        if (unescaped[i] == ' ')
        {
            ++i;
            continue;
        }
        std::string argument;
        if (unescaped[i] == '"')
        {
            ++i;
            bool bClosed = false;
            while (i < unescaped.size())
            {
                const char c = unescaped[i++];
                if (c == '"')
                {
                    bClosed = true;
                    break;
                }
                // Inside quotes a backslash may escape only ", `, $ or \, and any other escaped
                // character rejects the value.
                if (c == '\\' && i < unescaped.size())
                {
                    const char escaped = unescaped[i++];
                    if (escaped != '"' && escaped != '`' && escaped != '$' && escaped != '\\')
                        return std::nullopt;
                    argument += escaped;
                    continue;
                }
                if (c == '%')
                {
                    // Inside quotes "%%" gives one '%' and a lone '%' rejects the value; unquoted,
                    // a '%' is kept as typed.
                    if (i >= unescaped.size() || unescaped[i] != '%')
                        return std::nullopt;
                    ++i;
                }
                argument += c;
            }
            // An unclosed quote rejects the whole value, including a backslash that ends it.
            if (!bClosed)
                return std::nullopt;
        }
        else
        {
            // An unquoted word runs to the next space, and a quote inside it is kept as a plain
            // character.
            while (i < unescaped.size() && unescaped[i] != ' ')
                argument += unescaped[i++];
        }
        arguments.push_back(argument);
    }
    return arguments;
}
