// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/registry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The SQLite file behind the registry calls: keys as rows with a parent, values as rows of a key.
// Keys are identified by row ids that are never reused, so a handle on a deleted key cannot come
// to point at a newer one. Every change runs in one write transaction taken up front (BEGIN
// IMMEDIATE), so writers wait for each other within the busy timeout instead of failing.
class CRegistryDatabase
{
public:
    using KeyId = std::int64_t;

    struct CValue
    {
        std::string strName;
        std::uint32_t nType = kRegNone;
        std::string data;
    };

    enum class EOpenMode
    {
        ReadWrite,
        ReadOnly
    };

    // Opens the database at `file`, creating the file (mode 0600) and its folders (0700) when it
    // is missing. A file whose owner write bit is clear is opened read-only. A file that is not
    // a sound database of this program (its tables and root keys, checked read-only first)
    // gives kErrorBadDb and is left untouched, byte for byte, with nothing created beside it.
    //
    // EOpenMode::ReadOnly only reads, whatever the file: it is never written (no journal mode
    // switched, no tables made), nothing is created beside it (a database in WAL mode that no
    // one has open is read as it lies on disk), and a missing or empty file gives
    // kErrorFileNotFound instead of being made.
    [[nodiscard]] static RegStatus Open(const std::filesystem::path& file,
                                        std::shared_ptr<CRegistryDatabase>* result,
                                        EOpenMode mode = EOpenMode::ReadWrite);

    ~CRegistryDatabase();
    CRegistryDatabase(const CRegistryDatabase&) = delete;
    CRegistryDatabase& operator=(const CRegistryDatabase&) = delete;

    [[nodiscard]] bool IsReadOnly() const { return m_bReadOnly; }

    [[nodiscard]] RegStatus RootKey(RegHandle root, KeyId* id);
    // Follows `names` below `parent`; kErrorFileNotFound when one is missing, kErrorKeyDeleted
    // when `parent` itself is gone.
    [[nodiscard]] RegStatus FindPath(KeyId parent, const std::vector<std::string_view>& names,
                                     KeyId* id);
    [[nodiscard]] RegStatus CreatePath(KeyId parent, const std::vector<std::string_view>& names,
                                       KeyId* id, bool* created);
    [[nodiscard]] RegStatus GetValue(KeyId key, std::string_view name, CValue* value);
    [[nodiscard]] RegStatus SetValue(KeyId key, std::string_view name, std::uint32_t type,
                                     std::string_view data);
    [[nodiscard]] RegStatus DeleteValue(KeyId key, std::string_view name);
    // kErrorNoMoreItems past the end.
    [[nodiscard]] RegStatus ValueAt(KeyId key, std::uint32_t index, CValue* value);
    [[nodiscard]] RegStatus SubKeyAt(KeyId key, std::uint32_t index, std::string* name);
    [[nodiscard]] RegStatus Info(KeyId key, CRegKeyInfo* info);
    // Deletes the key at `names` below `parent` (`parent` itself when `names` is empty).
    [[nodiscard]] RegStatus DeleteKey(KeyId parent, const std::vector<std::string_view>& names);
    [[nodiscard]] RegStatus Checkpoint();
    // Number of values in the whole database, under every root.
    [[nodiscard]] RegStatus CountValues(std::int64_t* count);

private:
    CRegistryDatabase(sqlite3* pDb, bool bReadOnly);
    [[nodiscard]] static RegStatus OpenReadOnly(const std::filesystem::path& file,
                                                std::shared_ptr<CRegistryDatabase>* result);
    [[nodiscard]] RegStatus Prepare();
    [[nodiscard]] RegStatus CreateSchema();
    [[nodiscard]] RegStatus Exec(const char* pszSql);
    [[nodiscard]] RegStatus CheckKey(KeyId key);
    [[nodiscard]] RegStatus Child(KeyId parent, std::string_view name, KeyId* id);
    [[nodiscard]] RegStatus Walk(KeyId parent, const std::vector<std::string_view>& names,
                                 KeyId* id);
    // Runs `body` in a transaction once `key` is found to exist; a write transaction is taken up
    // front (refused on a read-only file) and committed when `body` succeeds.
    template <class FBody> [[nodiscard]] RegStatus OnKey(KeyId key, bool bWrite, FBody body);
    [[nodiscard]] RegStatus Status(int rc) const;

    sqlite3* m_pDb = nullptr;
    bool m_bReadOnly = false;
    std::chrono::steady_clock::time_point m_busyStart;
    KeyId m_rootIds[4] = {0, 0, 0, 0};
};
