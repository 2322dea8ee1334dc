// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

// The settings store that stands in for the system registry: a tree of keys below four roots,
// each key holding named, typed values. Everything lives in one SQLite database,
// $SCRIVEL_REGISTRY_DIR/registry.sqlite3, by default $XDG_CONFIG_HOME/Scrivel/
// (~/.config/Scrivel/).
//
// The calls keep the shapes and status codes of the registry interface the program was written
// against, so the code above it keeps its algorithms: a null or stale handle fails with
// kErrorInvalidHandle, a missing key or value with kErrorFileNotFound, a buffer that is too small
// with kErrorMoreData, an index past the end with kErrorNoMoreItems.
//
// Names: key and value names compare case-insensitively (ASCII) and keep the case they were
// created with. A key path is a list of names joined by '\'; one trailing '\' is tolerated, a
// leading '\' or an empty name inside the path gives kErrorBadPathname, a key name longer than
// kMaxKeyNameLength bytes or a value name longer than kMaxValueNameLength bytes gives
// kErrorInvalidParameter. Lengths are counted in bytes; names are UTF-8 and hold no zero byte.
//
// Every change is one transaction; several processes may use the database at once. When the
// database file's owner write bit is clear it is opened read-only: keys open for reading only,
// every write gives kErrorAccessDenied. A file that cannot be opened or is not a sound database
// is never written to; every open below a root then fails.

// Status codes. They keep the numbers of the registry interface they stand for: `scrivel-cli
// registry` prints them, and what a script compares stays as it was.
enum class [[nodiscard]] ERegStatus : long{
    Success = 0,
    FileNotFound = 2,
    AccessDenied = 5,
    InvalidHandle = 6,
    OutOfMemory = 14,
    InvalidParameter = 87,
    DiskFull = 112,
    BadPathname = 161,
    MoreData = 234,
    NoMoreItems = 259,
    BadDb = 1009,    // the database file is not a sound database
    CantOpen = 1011, // the database file cannot be opened
    RegistryIoFailed = 1016,
    KeyDeleted = 1018, // the handle's key was deleted meanwhile
};
using RegStatus = ERegStatus;
using RegHandle = std::uint32_t; // 0 is the null handle

// The number of a status, as the registry interface gives it.
constexpr long RegStatusNumber(RegStatus status)
{
    return static_cast<long>(status);
}

// The codes under the names the calls' comments use.
inline constexpr RegStatus kErrorSuccess = ERegStatus::Success;
inline constexpr RegStatus kErrorFileNotFound = ERegStatus::FileNotFound;
inline constexpr RegStatus kErrorAccessDenied = ERegStatus::AccessDenied;
inline constexpr RegStatus kErrorInvalidHandle = ERegStatus::InvalidHandle;
inline constexpr RegStatus kErrorOutOfMemory = ERegStatus::OutOfMemory;
inline constexpr RegStatus kErrorInvalidParameter = ERegStatus::InvalidParameter;
inline constexpr RegStatus kErrorDiskFull = ERegStatus::DiskFull;
inline constexpr RegStatus kErrorBadPathname = ERegStatus::BadPathname;
inline constexpr RegStatus kErrorMoreData = ERegStatus::MoreData;
inline constexpr RegStatus kErrorNoMoreItems = ERegStatus::NoMoreItems;
inline constexpr RegStatus kErrorBadDb = ERegStatus::BadDb;
inline constexpr RegStatus kErrorCantOpen = ERegStatus::CantOpen;
inline constexpr RegStatus kErrorRegistryIoFailed = ERegStatus::RegistryIoFailed;
inline constexpr RegStatus kErrorKeyDeleted = ERegStatus::KeyDeleted;

// Predefined roots; valid in every process without being opened, closing them does nothing.
inline constexpr RegHandle kNullRegHandle = 0;
inline constexpr RegHandle kHKeyClassesRoot = 0x80000000u;
inline constexpr RegHandle kHKeyCurrentUser = 0x80000001u;
inline constexpr RegHandle kHKeyLocalMachine = 0x80000002u;
inline constexpr RegHandle kHKeyUsers = 0x80000003u;

// Value types.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;       // text with its terminating zero
inline constexpr std::uint32_t kRegExpandSz = 2; // text that names environment variables
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4; // 4 bytes, little-endian

// Access rights.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyNotify = 0x0010;
inline constexpr std::uint32_t kKeyCreateLink = 0x0020;
inline constexpr std::uint32_t kDelete = 0x00010000;
inline constexpr std::uint32_t kReadControl = 0x00020000;
inline constexpr std::uint32_t kWriteDac = 0x00040000;
inline constexpr std::uint32_t kWriteOwner = 0x00080000;
inline constexpr std::uint32_t kKeyRead = 0x00020019;
inline constexpr std::uint32_t kKeyWrite = 0x00020006;
inline constexpr std::uint32_t kKeyAllAccess = 0x000F003F;

// Dispositions reported by RegCreateKey.
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// Limits, in bytes, without the terminating zero.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// Opens `subKey` below `parent`, creating it and any missing parents. An empty `subKey` opens
// `parent` again. Creating needs a writable database; `access` is what the handle may do.
[[nodiscard]] RegStatus RegCreateKey(RegHandle parent, std::string_view subKey,
                                     std::uint32_t access, RegHandle* result,
                                     std::uint32_t* disposition = nullptr);
// Opens an existing key; never creates one.
[[nodiscard]] RegStatus RegOpenKey(RegHandle parent, std::string_view subKey, std::uint32_t access,
                                   RegHandle* result);
RegStatus RegCloseKey(RegHandle key);

// Type and data of a value (needs kKeyQueryValue). Each pointer may be null, except that `size`
// must be given with `data` (else kErrorInvalidParameter). `*size` is the buffer's size on entry
// and the value's size on return; a buffer that is too small gives kErrorMoreData and is left
// as it was.
[[nodiscard]] RegStatus RegQueryValue(RegHandle key, std::string_view name, std::uint32_t* type,
                                      std::uint8_t* data, std::uint32_t* size);
// Creates or replaces a value (needs kKeySetValue). The empty name is the key's default value.
[[nodiscard]] RegStatus RegSetValue(RegHandle key, std::string_view name, std::uint32_t type,
                                    const std::uint8_t* data, std::uint32_t size);
[[nodiscard]] RegStatus RegDeleteValue(RegHandle key, std::string_view name);

// The value at `index`, in the order the values were created (needs kKeyQueryValue). `*nameLen`
// is the name buffer's size on entry (room for the zero included) and the name's length without
// it on return; a name buffer that is too small gives kErrorMoreData. `type`, `data` and `size`
// behave as in RegQueryValue and may be null.
[[nodiscard]] RegStatus RegEnumValue(RegHandle key, std::uint32_t index, char* name,
                                     std::uint32_t* nameLen, std::uint32_t* type,
                                     std::uint8_t* data, std::uint32_t* size);
// The sub-key at `index`, ordered by name without regard to case (needs kKeyEnumerateSubKeys).
[[nodiscard]] RegStatus RegEnumKey(RegHandle key, std::uint32_t index, char* name,
                                   std::uint32_t* nameLen);

struct CRegKeyInfo
{
    std::uint32_t nSubKeys = 0;
    std::uint32_t nMaxSubKeyNameLength = 0; // bytes, without the terminating zero
    std::uint32_t nValues = 0;
    std::uint32_t nMaxValueNameLength = 0; // bytes, without the terminating zero
    std::uint32_t nMaxValueDataSize = 0;
};
// Counts and longest lengths of a key (needs kKeyQueryValue).
[[nodiscard]] RegStatus RegQueryInfoKey(RegHandle key, CRegKeyInfo* info);

// Deletes `subKey` below `parent` with its values. A key that has sub-keys is not deleted
// (kErrorAccessDenied); nor is a root. Handles still open on the deleted key then give
// kErrorKeyDeleted.
[[nodiscard]] RegStatus RegDeleteKey(RegHandle parent, std::string_view subKey);

// Writes everything committed so far into the main database file.
RegStatus RegFlushKey(RegHandle key);

// Whether `path` is a key path the calls above accept: kErrorSuccess, or the status they give.
[[nodiscard]] RegStatus RegCheckKeyPath(std::string_view path);

// Number of handles open in this process (for leak checks).
std::size_t RegOpenHandleCount();

// Where the settings database lives for the current environment.
std::filesystem::path RegistryDatabasePath();

// Removes the settings database of the current environment once nothing of the user's is left
// in it (no value under any root; empty keys do not count): the file, what SQLite keeps beside
// it, and its folder when that is then empty. kErrorSuccess when the file is gone or was never
// there; kErrorAccessDenied, with the file kept, while values are left, a handle of this process
// is open, the file is read-only (the user keeps it as it is) or another process has it open.
[[nodiscard]] RegStatus RegRemoveDatabaseIfEmpty();

// While one of these lives, the calls of this process open the settings database read-only, for
// looking at it: it is never written to and nothing is created beside it, whatever the file
// holds; a missing or empty file gives kErrorFileNotFound at every open below a root instead of
// being made. Handles opened meanwhile stay read-only; once the last one is gone, the database
// is opened for writing again as usual.
class CRegReadOnlyScope
{
public:
    CRegReadOnlyScope();
    ~CRegReadOnlyScope();
    CRegReadOnlyScope(const CRegReadOnlyScope&) = delete;
    CRegReadOnlyScope& operator=(const CRegReadOnlyScope&) = delete;
};

// "HKEY_CURRENT_USER" and the like; empty for a handle that is not a root.
std::string_view RegRootName(RegHandle root);
// A root from its full name or its short form (HKCU, HKU, HKLM, HKCR), any case; kNullRegHandle
// for anything else.
RegHandle RegRootFromName(std::string_view name);

// Closes its handle when it goes out of scope.
class CRegKey
{
public:
    CRegKey() = default;
    explicit CRegKey(RegHandle handle) : m_hKey(handle) {}
    ~CRegKey() { Reset(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    CRegKey(CRegKey&& other) noexcept : m_hKey(other.Release()) {}
    CRegKey& operator=(CRegKey&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_hKey = other.Release();
        }
        return *this;
    }

    [[nodiscard]] RegHandle Get() const { return m_hKey; }
    // For the out-parameter of RegCreateKey and RegOpenKey; closes what was held.
    RegHandle* Receive()
    {
        Reset();
        return &m_hKey;
    }
    RegHandle Release()
    {
        const RegHandle h = m_hKey;
        m_hKey = kNullRegHandle;
        return h;
    }
    void Reset()
    {
        if (m_hKey != kNullRegHandle)
            (void)RegCloseKey(m_hKey); // fails only for a handle that is not open
        m_hKey = kNullRegHandle;
    }

private:
    RegHandle m_hKey = kNullRegHandle;
};
