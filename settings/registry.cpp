// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry.h"

#include "settings/registry_database.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
// Rights that imply changing something; OpenOrCreate refuses a handle that asks for any of them on
// a read-only database. kKeyRead (0x20019) shares no bit with this mask, so it still opens;
// kKeyWrite (0x20006) carries kKeySetValue and kKeyCreateSubKey, so it is refused.
constexpr std::uint32_t kWriteRights =
    kKeySetValue | kKeyCreateSubKey | kKeyCreateLink | kDelete | kWriteDac | kWriteOwner;

// What a handle stands for: the database it was opened on, the key's row id there, and the rights
// granted at open. The shared_ptr keeps that database alive for the handle even after g_default
// drops it.
struct COpenKey
{
    std::shared_ptr<CRegistryDatabase> pDb;
    CRegistryDatabase::KeyId nKey = 0;
    std::uint32_t nAccess = 0;
};

// The database of the current environment, kept open while its file stays the same file with
// the same write bit and the same mode is asked for; a change of any (another settings folder,
// a file made read-only, a CRegReadOnlyScope begun or ended) opens it afresh. Handles keep the
// database they were opened on.
struct CDefaultDatabase
{
    // Identity of the cached file at the time it was opened; DefaultDatabase compares it with a
    // fresh stat on each call.
    std::filesystem::path file;
    dev_t nDevice = 0;
    ino_t nInode = 0;
    // Holds st_mode & S_IWUSR, so either 0 or the owner-write bit itself.
    mode_t nWriteBit = 0;
    bool bReadOnlyMode = false;
    std::shared_ptr<CRegistryDatabase> pDb;
};

// Guards g_openKeys, g_nextHandle, g_default and g_nReadOnlyScopes; every function here that reads
// or changes them takes it first.
std::mutex g_mutex;
std::unordered_map<RegHandle, COpenKey> g_openKeys;
// Starts at 1 because 0 is the null handle.
RegHandle g_nextHandle = 1;
CDefaultDatabase g_default;
// Number of live CRegReadOnlyScope objects; above zero, DefaultDatabase opens in read-only mode.
int g_nReadOnlyScopes = 0;

bool IsRoot(RegHandle h)
{
    // The four roots are the consecutive values 0x80000000 to 0x80000003, so a range test covers
    // them.
    return h >= kHKeyClassesRoot && h <= kHKeyUsers;
}

// Caller must hold g_mutex. It returns the cached database when path, mode, device, inode and
// write bit all match. Otherwise it clears the cache and opens the file again.
RegStatus DefaultDatabase(std::shared_ptr<CRegistryDatabase>* result)
{
    const std::filesystem::path file = RegistryDatabasePath();
    const bool bReadOnlyMode = g_nReadOnlyScopes > 0;
    struct stat st
    {
    };
    // stat runs only when a database is cached. A file deleted and recreated gets a new inode, so
    // it is reopened rather than served from a connection to the old one.
    if (g_default.pDb && g_default.file == file && g_default.bReadOnlyMode == bReadOnlyMode &&
        stat(file.c_str(), &st) == 0 && st.st_dev == g_default.nDevice &&
        st.st_ino == g_default.nInode && (st.st_mode & S_IWUSR) == g_default.nWriteBit)
    {
        *result = g_default.pDb;
        return kErrorSuccess;
    }
    // Cleared before opening, so a failed open leaves nothing stale in the cache.
    g_default = CDefaultDatabase();
    std::shared_ptr<CRegistryDatabase> pDb;
    const RegStatus status =
        CRegistryDatabase::Open(file, &pDb,
                                bReadOnlyMode ? CRegistryDatabase::EOpenMode::ReadOnly
                                              : CRegistryDatabase::EOpenMode::ReadWrite);
    if (status != kErrorSuccess)
        return status;
    // Cached only when stat succeeds after the open; otherwise the database is still returned but
    // not kept, and the next call opens again.
    if (stat(file.c_str(), &st) == 0)
    {
        g_default.file = file;
        g_default.nDevice = st.st_dev;
        g_default.nInode = st.st_ino;
        g_default.nWriteBit = st.st_mode & S_IWUSR;
        g_default.bReadOnlyMode = bReadOnlyMode;
        g_default.pDb = pDb;
    }
    *result = std::move(pDb);
    return kErrorSuccess;
}

// The key behind a handle; a root stands for its key in the current database, with every right.
RegStatus Resolve(RegHandle h, COpenKey* key)
{
    if (IsRoot(h))
    {
        RegStatus status = DefaultDatabase(&key->pDb);
        if (status == kErrorSuccess)
            status = key->pDb->RootKey(h, &key->nKey);
        // Roots get every right even on a read-only database; writes there are still refused by
        // the database's own read-only checks.
        key->nAccess = kKeyAllAccess;
        return status;
    }
    const auto it = g_openKeys.find(h);
    // kNullRegHandle always lands here, since AddHandle never stores 0.
    if (it == g_openKeys.end())
        return kErrorInvalidHandle;
    *key = it->second;
    return kErrorSuccess;
}

// Splits a key path into names: one trailing separator is tolerated, an empty name is not.
RegStatus SplitPath(std::string_view path, std::vector<std::string_view>* names)
{
    // Examples: "Software\Scrivel\" gives Software and Scrivel; "A\\B" and "\X" give
    // kErrorBadPathname; "" gives no names, which addresses the parent key itself. The views point
    // into the caller's string.
    names->clear();
    if (path.find('\0') != std::string_view::npos)
        return kErrorInvalidParameter;
    if (path.empty())
        return kErrorSuccess;
    if (path.front() == '\\')
        return kErrorBadPathname;
    if (path.back() == '\\')
        path.remove_suffix(1);
    while (true)
    {
        const std::size_t cut = path.find('\\');
        const std::string_view name = path.substr(0, cut);
        if (name.empty())
            return kErrorBadPathname;
        // A 256-byte name is refused; 255 is the most a name may have.
        if (name.size() > kMaxKeyNameLength)
            return kErrorInvalidParameter;
        names->push_back(name);
        if (cut == std::string_view::npos)
            return kErrorSuccess;
        path.remove_prefix(cut + 1);
    }
}

// Caller must hold g_mutex.
RegHandle AddHandle(COpenKey key)
{
    // Handle values are not reused: a stale handle stays invalid instead of reaching a newer key.
    RegHandle h = kNullRegHandle;
    do
    {
        h = g_nextHandle;
        // Wraps back to 1 when the next value would reach 0x80000000, so handles stay in 1 to
        // 0x7FFFFFFF and never equal a root. After a wrap, the loop skips values still open.
        g_nextHandle = g_nextHandle + 1 < kHKeyClassesRoot ? g_nextHandle + 1 : 1;
    } while (g_openKeys.count(h) != 0);
    g_openKeys.emplace(h, std::move(key));
    return h;
}

// Runs `call` on the key behind `h`, under the lock, when the handle was opened with every right
// in `rights`; kErrorAccessDenied when it was not.
template <class FCall> RegStatus WithKey(RegHandle h, std::uint32_t rights, FCall call)
{
    // The call runs under the lock, so all database work of this process through these functions
    // is serialized.
    std::lock_guard<std::mutex> lock(g_mutex);
    COpenKey open;
    const RegStatus status = Resolve(h, &open);
    if (status != kErrorSuccess)
        return status;
    // A rights mask of 0 always passes; RegDeleteKey and RegFlushKey ask for none.
    if ((open.nAccess & rights) != rights)
        return kErrorAccessDenied;
    return call(open);
}

RegStatus OpenOrCreate(RegHandle parent, std::string_view subKey, std::uint32_t access,
                       RegHandle* result, std::uint32_t* disposition, bool bCreate)
{
    // The path is split before the lock is taken, and *result is nulled first so every failure
    // leaves the null handle.
    if (result == nullptr)
        return kErrorInvalidParameter;
    *result = kNullRegHandle;
    std::vector<std::string_view> names;
    RegStatus status = SplitPath(subKey, &names);
    if (status != kErrorSuccess)
        return status;
    std::lock_guard<std::mutex> lock(g_mutex);
    COpenKey base;
    status = Resolve(parent, &base);
    if (status != kErrorSuccess)
        return status;

    // The new handle gets `access` as asked; the parent handle's own rights are not consulted.
    COpenKey key{base.pDb, 0, access};
    bool created = false;
    // On a read-only database a create falls back to a plain lookup.
    if (bCreate && !base.pDb->IsReadOnly())
        status = base.pDb->CreatePath(base.nKey, names, &key.nKey, &created);
    else
    {
        status = base.pDb->FindPath(base.nKey, names, &key.nKey);
        // A key that would have to be made in a read-only database cannot be.
        if (bCreate && status == kErrorFileNotFound)
            status = kErrorAccessDenied;
    }
    // Applies to keys that exist as well: on a read-only database, asking for any right in
    // kWriteRights is denied.
    if (status == kErrorSuccess && base.pDb->IsReadOnly() && (access & kWriteRights) != 0)
        status = kErrorAccessDenied;
    if (status != kErrorSuccess)
        return status;
    *result = AddHandle(std::move(key));
    if (disposition != nullptr)
        *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
    return kErrorSuccess;
}

// Copies `bytes` to a caller's buffer following the size protocol of the query calls.
RegStatus CopyOut(const std::string& bytes, std::uint8_t* data, std::uint32_t* size)
{
    // A null `size` means the caller wanted only the type, so nothing is copied.
    if (size == nullptr)
        return kErrorSuccess;
    const std::uint32_t needed = static_cast<std::uint32_t>(bytes.size());
    // A null `data` with a size is the probing call: it gets the needed size and success. For a
    // 10-byte value with *size 4, the result is kErrorMoreData and *size becomes 10.
    if (data != nullptr && *size < needed)
    {
        *size = needed;
        return kErrorMoreData;
    }
    // A value's bytes exactly as stored, as the query calls promise: nothing is added.
    if (data != nullptr && needed > 0)
        std::memcpy(data, bytes.data(), needed); // NOLINT(bugprone-not-null-terminated-result)
    *size = needed;
    return kErrorSuccess;
}

RegStatus CopyName(const std::string& name, char* buffer, std::uint32_t* length)
{
    // Needs room for the terminating zero: the name "Font" needs *length of at least 5 and gets 4
    // back. On kErrorMoreData, *length is left unchanged.
    if (*length < name.size() + 1)
        return kErrorMoreData;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *length = static_cast<std::uint32_t>(name.size());
    return kErrorSuccess;
}

std::string HomeFolder()
{
    // HOME first, then the password entry. With neither, the result is empty and the database path
    // becomes relative to the working folder.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}
} // namespace

CRegReadOnlyScope::CRegReadOnlyScope()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_nReadOnlyScopes;
}

CRegReadOnlyScope::~CRegReadOnlyScope()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A database read as it lay on disk is not kept for later: it would not see later changes.
    if (--g_nReadOnlyScopes == 0 && g_default.bReadOnlyMode)
        g_default = CDefaultDatabase();
}

std::filesystem::path RegistryDatabasePath()
{
    // SCRIVEL_REGISTRY_DIR wins over XDG_CONFIG_HOME, which wins over HOME. For example,
    // XDG_CONFIG_HOME=/cfg gives /cfg/Scrivel/registry.sqlite3.
    const char* dir = std::getenv("SCRIVEL_REGISTRY_DIR");
    if (dir != nullptr && *dir != '\0')
        return std::filesystem::path(dir) / "registry.sqlite3";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "Scrivel" / "registry.sqlite3";
    return std::filesystem::path(HomeFolder()) / ".config" / "Scrivel" / "registry.sqlite3";
}

RegStatus RegRemoveDatabaseIfEmpty()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::filesystem::path file = RegistryDatabasePath();
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link still counts as present and is
    // handled below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return kErrorSuccess;
    // Any open handle of this process, or a live read-only scope, keeps the file.
    if (!g_openKeys.empty() || g_nReadOnlyScopes > 0)
        return kErrorAccessDenied;
    {
        std::shared_ptr<CRegistryDatabase> pDb;
        RegStatus status = DefaultDatabase(&pDb);
        if (status != kErrorSuccess)
            return status;
        // A file whose write bit is clear is opened read-only and is left in place.
        if (pDb->IsReadOnly())
            return kErrorAccessDenied;
        std::int64_t nValues = 0;
        // Counts values under every key of every root; empty keys do not count.
        status = pDb->CountValues(&nValues);
        if (status != kErrorSuccess)
            return status;
        if (nValues != 0)
            return kErrorAccessDenied;
        // Closed here: the last connection to close folds the write-ahead log into the file
        // and deletes it.
        g_default = CDefaultDatabase();
    }
    // A log still there belongs to a connection of another process (a running editor), which
    // would go on writing into a file that no longer has a name.
    std::filesystem::path wal = file;
    wal += "-wal";
    if (std::filesystem::exists(std::filesystem::symlink_status(wal, error)))
        return kErrorAccessDenied;
    // A file already gone (ENOENT) counts as removed.
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
        return kErrorAccessDenied;
    for (const char* suffix : {"-shm", "-journal"})
    {
        std::filesystem::path beside = file;
        beside += suffix;
        (void)unlink(beside.c_str());
    }
    // Only an empty folder goes: anything else in it is not ours to remove.
    (void)rmdir(file.parent_path().c_str());
    return kErrorSuccess;
}

RegStatus RegCreateKey(RegHandle parent, std::string_view subKey, std::uint32_t access,
                       RegHandle* result, std::uint32_t* disposition)
{
    // Identical to RegOpenKey except that missing keys are created and the disposition is
    // reported.
    return OpenOrCreate(parent, subKey, access, result, disposition, true);
}

RegStatus RegOpenKey(RegHandle parent, std::string_view subKey, std::uint32_t access,
                     RegHandle* result)
{
    return OpenOrCreate(parent, subKey, access, result, nullptr, false);
}

RegStatus RegCloseKey(RegHandle key)
{
    // Roots are never in the map, so closing one succeeds without the lock.
    if (IsRoot(key))
        return kErrorSuccess;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A second close of the same handle gives kErrorInvalidHandle.
    return g_openKeys.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

RegStatus RegQueryValue(RegHandle key, std::string_view name, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* size)
{
    if (data != nullptr && size == nullptr)
        return kErrorInvalidParameter;
    const auto query = [&](const COpenKey& open)
    {
        // Checked inside the call, so a bad handle or missing right is reported before a bad name.
        if (name.find('\0') != std::string_view::npos)
            return kErrorInvalidParameter;
        CRegistryDatabase::CValue value;
        const RegStatus status = open.pDb->GetValue(open.nKey, name, &value);
        if (status != kErrorSuccess)
            return status;
        if (type != nullptr)
            *type = value.nType;
        return CopyOut(value.data, data, size);
    };
    return WithKey(key, kKeyQueryValue, query);
}

RegStatus RegSetValue(RegHandle key, std::string_view name, std::uint32_t type,
                      const std::uint8_t* data, std::uint32_t size)
{
    // A null `data` with size 0 stores an empty value.
    if (data == nullptr && size != 0)
        return kErrorInvalidParameter;
    // The length limit is enforced only on writes; a longer name passed to RegQueryValue simply
    // finds no value.
    if (name.size() > kMaxValueNameLength || name.find('\0') != std::string_view::npos)
        return kErrorInvalidParameter;
    const std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    const auto set = [&](const COpenKey& open)
    { return open.pDb->SetValue(open.nKey, name, type, bytes); };
    // Setting and deleting values both need kKeySetValue.
    return WithKey(key, kKeySetValue, set);
}

RegStatus RegDeleteValue(RegHandle key, std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        return kErrorInvalidParameter;
    const auto remove = [&](const COpenKey& open)
    { return open.pDb->DeleteValue(open.nKey, name); };
    return WithKey(key, kKeySetValue, remove);
}

RegStatus RegEnumValue(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLen,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* size)
{
    // Both name buffers are required, unlike the data buffer.
    if (name == nullptr || nameLen == nullptr || (data != nullptr && size == nullptr))
        return kErrorInvalidParameter;
    const auto read = [&](const COpenKey& open)
    {
        CRegistryDatabase::CValue value;
        RegStatus status = open.pDb->ValueAt(open.nKey, index, &value);
        if (status == kErrorSuccess)
            status = CopyName(value.strName, name, nameLen);
        if (status != kErrorSuccess)
            return status;
        if (type != nullptr)
            *type = value.nType;
        return CopyOut(value.data, data, size);
    };
    return WithKey(key, kKeyQueryValue, read);
}

RegStatus RegEnumKey(RegHandle key, std::uint32_t index, char* name, std::uint32_t* nameLen)
{
    if (name == nullptr || nameLen == nullptr)
        return kErrorInvalidParameter;
    const auto read = [&](const COpenKey& open)
    {
        std::string subKey;
        const RegStatus status = open.pDb->SubKeyAt(open.nKey, index, &subKey);
        return status == kErrorSuccess ? CopyName(subKey, name, nameLen) : status;
    };
    return WithKey(key, kKeyEnumerateSubKeys, read);
}

RegStatus RegQueryInfoKey(RegHandle key, CRegKeyInfo* info)
{
    if (info == nullptr)
        return kErrorInvalidParameter;
    const auto query = [&](const COpenKey& open) { return open.pDb->Info(open.nKey, info); };
    // Needs only kKeyQueryValue, even though it also counts sub-keys.
    return WithKey(key, kKeyQueryValue, query);
}

RegStatus RegDeleteKey(RegHandle parent, std::string_view subKey)
{
    std::vector<std::string_view> names;
    const RegStatus status = SplitPath(subKey, &names);
    if (status != kErrorSuccess)
        return status;
    const auto remove = [&](const COpenKey& open) { return open.pDb->DeleteKey(open.nKey, names); };
    // No right is asked of `parent`, so any open handle or a root can delete keys below it.
    return WithKey(parent, 0, remove);
}

RegStatus RegFlushKey(RegHandle key)
{
    const auto flush = [](const COpenKey& open) { return open.pDb->Checkpoint(); };
    return WithKey(key, 0, flush);
}

RegStatus RegCheckKeyPath(std::string_view path)
{
    std::vector<std::string_view> names;
    // Uses the same splitting as the key calls but takes no lock and touches no database.
    return SplitPath(path, &names);
}

std::size_t RegOpenHandleCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_openKeys.size();
}

std::string_view RegRootName(RegHandle root)
{
    switch (root)
    {
    case kHKeyClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case kHKeyCurrentUser:
        return "HKEY_CURRENT_USER";
    case kHKeyLocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case kHKeyUsers:
        return "HKEY_USERS";
    default:
        return {};
    }
}

RegHandle RegRootFromName(std::string_view name)
{
    static const struct
    {
        const char* pszShort;
        RegHandle hRoot;
    } kRoots[] = {{"HKCR", kHKeyClassesRoot},
                  {"HKCU", kHKeyCurrentUser},
                  {"HKLM", kHKeyLocalMachine},
                  {"HKU", kHKeyUsers}};
    // ASCII-only case folding: a lowercase letter is shifted by 32, so "hkcu" matches "HKCU".
    // Other bytes must match exactly.
    const auto same = [](std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](char x, char y) {
                                                      return (x >= 'a' && x <= 'z' ? x - 32 : x) ==
                                                             (y >= 'a' && y <= 'z' ? y - 32 : y);
                                                  });
    };
    for (const auto& root : kRoots)
    {
        // Each root is tried by its short form and by its full name from RegRootName.
        if (same(name, root.pszShort) || same(name, RegRootName(root.hRoot)))
            return root.hRoot;
    }
    return kNullRegHandle;
}
