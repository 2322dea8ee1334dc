// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "platform/text_bytes.h"
#include "settings/registry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <vector>

namespace
{
// Command name given to ReportUsageError.
constexpr const char* kCommand = "registry";

// Earlier versions kept the remembered password in this value, enciphered with a key every copy
// of the program has, so a settings file they wrote may still hold it: it is shown as hidden,
// never as its bytes. The editor itself keeps the password in the desktop's secret store.
constexpr const char* kSettingsKey = "Software\\Orvanne\\Scrivel\\Settings";
// Its data is never printed: PrintKey shows only its size, and only under kSettingsKey in
// HKEY_CURRENT_USER, both names matched without ASCII case.
constexpr const char* kPasswordValue = "usr";

// Printed in this order when no key path is given.
constexpr RegHandle kRoots[] = {kHKeyClassesRoot, kHKeyCurrentUser, kHKeyLocalMachine, kHKeyUsers};

// Equal length and equal bytes after folding A to Z to lowercase; non-ASCII bytes must match
// exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Valid UTF-8 without control characters (C0, DEL, C1): safe to put on a terminal as it is.
bool IsPrintable(std::string_view text)
{
    // Invalid UTF-8 is refused first, so the byte checks below see well-formed sequences only.
    if (!IsValidUtf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // A C1 control U+0080..U+009F is 0xC2 then 0x80..0x9F: U+0085 (C2 85) is refused, U+00A0
        // (C2 A0) passes.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

// Key and value names as shown: anything that is not printable becomes '?'.
std::string ShownName(std::string_view name)
{
    if (IsPrintable(name))
        return std::string(name);
    std::string shown;
    for (const char c : name)
        shown +=
            static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F ? '?' : c;
    return shown;
}

// Backslashes and double quotes inside get a backslash: a"b becomes "a\"b".
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// "hex:01,02,..." broken into lines of at most 80 characters, as the registry editor writes it.
std::string HexData(const std::string& prefix, std::string_view bytes, std::size_t column)
{
    // `column` counts from the start of the current line, prefix included, so the first line obeys
    // the limit too.
    std::string out = prefix;
    column += prefix.size();
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        out += hex;
        column += 2;
        if (i + 1 == bytes.size())
            break;
        out += ',';
        ++column;
        // Breaks come only after a comma: at most 76 before a byte, plus two digits and a comma,
        // is 79, and the backslash makes 80; the next line's two-space indent sets column to 2.
        if (column > 76)
        {
            out += "\\\n  ";
            column = 2;
        }
    }
    return out;
}

// The text of a string value, without its terminating zero; false when it is not printable.
bool TextOf(std::string_view data, std::string_view* text)
{
    // Only one trailing zero is dropped; a second one fails the check below, so such data goes out
    // as hex.
    if (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    *text = data;
    return IsPrintable(data);
}

std::string ValueLine(std::string_view name, std::uint32_t type, std::string_view data)
{
    // An empty name is the key's default value, written @.
    std::string line = name.empty() ? "@" : Quoted(ShownName(name));
    line += '=';
    std::string_view text;
    char prefix[16];
    // An unprintable string falls through to the hex form below, tagged with its type.
    if (type == kRegSz && TextOf(data, &text))
        return line + Quoted(text);
    if (type == kRegExpandSz && TextOf(data, &text))
        return line + "str(2):" + Quoted(text);
    // Exactly four bytes, little-endian: 01 02 00 00 gives dword:00000201; any other size goes out
    // as hex.
    if (type == kRegDword && data.size() == 4)
    {
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < 4; ++i)
            n |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
        std::snprintf(prefix, sizeof prefix, "dword:%08x", n);
        return line + prefix;
    }
    // Every other type, unprintable strings included, gets hex(type): with the type in hex; the
    // 16-byte buffer fits the longest, hex(ffffffff):.
    if (type == kRegBinary)
        std::snprintf(prefix, sizeof prefix, "hex:");
    else
        std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    return HexData(line + prefix, data, 0);
}

// Prints one key: its header and its values.
RegStatus PrintKey(RegHandle root, const std::string& path, RegHandle key, std::ostream& out)
{
    out << '[' << RegRootName(root);
    if (!path.empty())
        out << '\\' << ShownName(path);
    out << "]\n";

    CRegKeyInfo info;
    // The largest name and data sizes size the buffers below, so one buffer serves every value.
    RegStatus status = RegQueryInfoKey(key, &info);
    if (status != kErrorSuccess)
        return status;
    const bool bSettings = root == kHKeyCurrentUser && SameName(path, kSettingsKey);
    std::vector<char> name(std::size_t(info.nMaxValueNameLength) + 1);
    std::vector<std::uint8_t> data(info.nMaxValueDataSize);
    for (std::uint32_t i = 0;; ++i)
    {
        // Name and data lengths go in as the buffer sizes and come back as this value's lengths.
        std::uint32_t nameLength = static_cast<std::uint32_t>(name.size());
        std::uint32_t type = 0;
        std::uint32_t size = static_cast<std::uint32_t>(data.size());
        status = RegEnumValue(key, i, name.data(), &nameLength, &type, data.data(), &size);
        // Running out of values is the normal end; any other failure stops and is returned.
        if (status == kErrorNoMoreItems)
            break;
        if (status != kErrorSuccess)
            return status;
        const std::string_view valueName(name.data(), nameLength);
        if (bSettings && SameName(valueName, kPasswordValue))
        {
            out << "; " << Quoted(valueName) << " holds the remembered password (" << size
                << " bytes, not shown)\n";
            continue;
        }
        out << ValueLine(valueName, type,
                         std::string_view(reinterpret_cast<const char*>(data.data()), size))
            << '\n';
    }
    out << '\n';
    return kErrorSuccess;
}

// Direct sub-key names in enumeration order; empty when the key cannot be queried, and cut at the
// first status other than success.
std::vector<std::string> SubKeyNames(RegHandle key)
{
    std::vector<std::string> names;
    CRegKeyInfo info;
    if (RegQueryInfoKey(key, &info) != kErrorSuccess)
        return names;
    std::vector<char> name(std::size_t(info.nMaxSubKeyNameLength) + 1);
    for (std::uint32_t i = 0;; ++i)
    {
        std::uint32_t length = static_cast<std::uint32_t>(name.size());
        if (RegEnumKey(key, i, name.data(), &length) != kErrorSuccess)
            break;
        names.emplace_back(name.data(), length);
    }
    return names;
}

// `path` with each name as it is stored (the user may type any case), without a trailing
// separator.
std::string StoredPath(RegHandle root, const std::string& path)
{
    std::string stored;
    std::size_t begin = 0;
    while (begin < path.size())
    {
        // A segment runs to the next backslash or the end; a trailing backslash adds no empty
        // name.
        const std::size_t end = std::min(path.find('\\', begin), path.size());
        const std::string typed = path.substr(begin, end - begin);
        std::string name = typed;
        CRegKey parent;
        if (RegOpenKey(root, stored, kKeyRead, parent.Receive()) == kErrorSuccess)
        {
            for (const std::string& child : SubKeyNames(parent.Get()))
            {
                // A case-insensitive match takes the stored spelling, so software\orvanne becomes
                // Software\Orvanne; with no match, or no parent, the typed name stays.
                if (SameName(child, typed))
                    name = child;
            }
        }
        stored += stored.empty() ? name : '\\' + name;
        begin = end + 1;
    }
    return stored;
}

// Prints `path` below `root` and every key below it, depth first, sub-keys in name order.
RegStatus PrintTree(RegHandle root, const std::string& path, std::ostream& out)
{
    // An explicit stack, seeded with the starting key, instead of recursion.
    std::vector<std::string> pending = {path};
    bool bFirst = true;
    while (!pending.empty())
    {
        const std::string current = pending.back();
        pending.pop_back();
        CRegKey key;
        const RegStatus status = RegOpenKey(root, current, kKeyRead, key.Receive());
        // A sub-key that went away since it was listed is no error; the starting key is.
        if (status != kErrorSuccess && (bFirst || status != kErrorFileNotFound))
            return status;
        bFirst = false;
        if (status != kErrorSuccess)
            continue;
        const RegStatus printed = PrintKey(root, current, key.Get(), out);
        if (printed != kErrorSuccess)
            return printed;
        // Pushed in reverse, so the first listed child is popped next and its whole subtree
        // printed before its siblings.
        const std::vector<std::string> children = SubKeyNames(key.Get());
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(current.empty() ? *it : current + '\\' + *it);
    }
    return kErrorSuccess;
}
} // namespace

// Prints all four roots, or one key given as ROOT\path, with everything below it, in .reg form.
int RunRegistry(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, {}, error))
        return ReportUsageError(io, kCommand, error);
    if (parsed.Positional().size() > 1)
        return ReportUsageError(io, kCommand, "give at most one key path");

    std::vector<std::pair<RegHandle, std::string>> starts;
    if (parsed.Positional().empty())
    {
        for (const RegHandle root : kRoots)
            starts.emplace_back(root, std::string());
    }
    else
    {
        const std::string& full = parsed.Positional().front();
        // Only the first backslash splits: HKCU\Software\X gives HKCU and Software\X; HKCU alone
        // gives an empty path, the whole root.
        const std::size_t cut = full.find('\\');
        const RegHandle root = RegRootFromName(full.substr(0, cut));
        const std::string path = cut == std::string::npos ? std::string() : full.substr(cut + 1);
        if (root == kNullRegHandle)
            return ReportUsageError(io, kCommand,
                                    "a key path begins with HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, "
                                    "HKEY_LOCAL_MACHINE or HKEY_USERS (or HKCR, HKCU, HKLM, HKU)");
        // A malformed path is a usage error before any key is opened.
        if (RegCheckKeyPath(path) != kErrorSuccess)
            return ReportUsageError(io, kCommand, "not a valid key path: " + full);
        starts.emplace_back(root, path);
    }

    // Looking never writes the settings file nor creates anything, the file itself included.
    const CRegReadOnlyScope readOnly;
    const std::filesystem::path file = RegistryDatabasePath();
    std::error_code ec;
    // A missing or zero-length database is reported as a notice and not opened.
    const bool bMissing = !std::filesystem::exists(file, ec);
    // file_size sets ec on failure, so !ec keeps an unreadable size from counting as empty.
    if (bMissing || (std::filesystem::is_regular_file(file, ec) &&
                     std::filesystem::file_size(file, ec) == 0 && !ec))
    {
        PrintNotice(io, "No settings stored yet: " + file.string() +
                            (bMissing ? " does not exist." : " is empty."));
        // A named sub-key cannot exist in an empty store; a bare root or no argument still prints
        // empty headers.
        if (!starts.front().second.empty())
        {
            PrintError(io, "no such key: " + parsed.Positional().front());
            return kExitSomeFailed;
        }
        for (const auto& start : starts)
            io.out << '[' << RegRootName(start.first) << "]\n\n";
        return kExitOk;
    }

    for (const auto& [root, path] : starts)
    {
        const RegStatus status = PrintTree(root, StoredPath(root, path), io.out);
        // PrintTree passes on not-found from opening the starting key and skips sub-keys that
        // vanish later.
        if (status == kErrorFileNotFound)
        {
            PrintError(io, "no such key: " + parsed.Positional().front());
            return kExitSomeFailed;
        }
        if (status != kErrorSuccess)
        {
            PrintError(io, "cannot read the settings in " + file.string() + " (status " +
                               std::to_string(RegStatusNumber(status)) + ")");
            return kExitSomeFailed;
        }
    }
    // Flushing and testing the stream turns a failed write to standard output into a failure exit.
    io.out.flush();
    return io.out ? kExitOk : kExitSomeFailed;
}
