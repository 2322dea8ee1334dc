// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry_database.h"

#include "platform/file_system.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Long enough for another copy of the program to finish any single change.
constexpr auto kBusyTimeout = std::chrono::seconds(10);

// Waits a little over a millisecond between tries: the lock is free only for moments between
// another writer's transactions, and long back-off sleeps would let that writer keep it.
int RetryWhileBusy(void* pStart, int nTries)
{
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(pStart);
    const auto now = std::chrono::steady_clock::now();
    if (nTries == 0)
        start = now;
    if (now - start >= kBusyTimeout)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + (nTries * 7919) % 1000));
    return 1;
}
constexpr int kSchemaVersion = 1;

constexpr const char* kRootNames[4] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                       "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

RegStatus StatusOf(int rc)
{
    switch (rc & 0xFF)
    {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return kErrorSuccess;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return kErrorAccessDenied;
    case SQLITE_NOMEM:
        return kErrorOutOfMemory;
    case SQLITE_FULL:
        return kErrorDiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return kErrorBadDb;
    case SQLITE_CANTOPEN:
        return kErrorCantOpen;
    default:
        return kErrorRegistryIoFailed;
    }
}

// One prepared statement; every outside name and value reaches SQL only as a bound parameter.
class CStatement
{
public:
    CStatement(sqlite3* pDb, const char* pszSql)
    {
        m_rc = sqlite3_prepare_v2(pDb, pszSql, -1, &m_pStmt, nullptr);
    }
    ~CStatement() { sqlite3_finalize(m_pStmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    void Bind(int index, std::int64_t n)
    {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_int64(m_pStmt, index, n);
    }
    void BindText(int index, std::string_view text)
    {
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(m_pStmt, index, text.empty() ? "" : text.data(),
                                     static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, std::string_view bytes)
    {
        // A null pointer would bind NULL instead of an empty blob.
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_blob(m_pStmt, index, bytes.empty() ? "" : bytes.data(),
                                     static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step()
    {
        if (m_rc != SQLITE_OK && m_rc != SQLITE_ROW)
            return m_rc;
        m_rc = sqlite3_step(m_pStmt);
        return m_rc;
    }
    [[nodiscard]] std::int64_t Int(int col) const { return sqlite3_column_int64(m_pStmt, col); }
    [[nodiscard]] std::string Text(int col) const
    {
        return Bytes(col, sqlite3_column_text(m_pStmt, col));
    }
    [[nodiscard]] std::string Blob(int col) const
    {
        return Bytes(col, sqlite3_column_blob(m_pStmt, col));
    }

private:
    std::string Bytes(int col, const void* p) const
    {
        const int n = sqlite3_column_bytes(m_pStmt, col);
        return p != nullptr && n > 0 ? std::string(static_cast<const char*>(p), n) : std::string();
    }

    sqlite3_stmt* m_pStmt = nullptr;
    int m_rc = SQLITE_OK;
};

// A transaction rolled back unless committed.
class CTransaction
{
public:
    CTransaction(sqlite3* pDb, bool bWrite) : m_pDb(pDb)
    {
        m_rc = sqlite3_exec(pDb, bWrite ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
        m_bOpen = m_rc == SQLITE_OK;
    }
    ~CTransaction()
    {
        if (m_bOpen)
            sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    [[nodiscard]] int Begun() const { return m_rc; }
    int Commit()
    {
        const int rc = sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            m_bOpen = false;
        return rc;
    }

private:
    sqlite3* m_pDb;
    int m_rc;
    bool m_bOpen;
};

// What a step that looks for one row gives: `missing` when there is none.
RegStatus RowStatus(int rc, RegStatus missing)
{
    return rc == SQLITE_DONE ? missing : StatusOf(rc);
}

// Steps a statement that looks for one value's row (name, type, data) and reads it.
RegStatus ReadValue(CStatement& find, RegStatus missing, CRegistryDatabase::CValue* value)
{
    const RegStatus status = RowStatus(find.Step(), missing);
    if (status != kErrorSuccess)
        return status;
    value->strName = find.Text(0);
    value->nType = static_cast<std::uint32_t>(find.Int(1));
    value->data = find.Blob(2);
    return kErrorSuccess;
}

// Creates the missing folders of `dir` with mode 0700: settings are the user's own.
bool MakeSettingsFolders(const std::filesystem::path& dir)
{
    return dir.empty() || MakeFolders(dir.string(), 0700).Ok();
}

// What the file's attributes say: missing, read-only, writable, or not a file at all.
enum class EFileState
{
    Missing,
    ReadOnly,
    Writable,
    Unusable
};

// "file:" URI of a path, for the URI parameters of sqlite3_open_v2.
std::string FileUri(const std::filesystem::path& file)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char ch : std::filesystem::absolute(file).string())
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7E)
        {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
        else
            uri += ch;
    }
    return uri;
}

// Opens `file` for reading only, so that nothing is written to it and nothing is created beside
// it. `*pbEmpty` tells of an empty file (one this program has just created), which is not opened.
RegStatus OpenForReading(const std::filesystem::path& file, sqlite3** ppDb, bool* pbEmpty)
{
    *ppDb = nullptr;
    *pbEmpty = false;
    std::array<uint8_t, 100> header{};
    const auto read = ReadFileStart(file.string(), header);
    if (!read)
        return read.Error() == EFileAccess::Missing ? kErrorFileNotFound : kErrorCantOpen;
    if (*read == 0)
    {
        *pbEmpty = true;
        return kErrorSuccess;
    }
    if (*read < header.size() || std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        return kErrorBadDb;
    // A database in WAL mode opened normally, even read-only, creates its -wal and -shm files.
    // Unless they are there already (the file is in use), it is read as a file nobody changes.
    const bool bWal = header[18] == 2 || header[19] == 2;
    const bool bInUse = FileExists(file.string() + "-wal") && FileExists(file.string() + "-shm");
    std::string uri = FileUri(file);
    if (bWal && !bInUse)
        uri += "?immutable=1";
    const int rc = sqlite3_open_v2(
        uri.c_str(), ppDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        return kErrorSuccess;
    sqlite3_close_v2(*ppDb);
    *ppDb = nullptr;
    return kErrorCantOpen;
}

// Whether the database open on `pDb` is a sound database with this program's tables and root
// keys; only reads.
RegStatus CheckIsRegistry(sqlite3* pDb)
{
    std::chrono::steady_clock::time_point busyStart;
    sqlite3_busy_handler(pDb, RetryWhileBusy, &busyStart);
    // Sound (indexes included: a lookup goes through them), then ours: every column the store
    // uses, and the four root keys found by the very query that Prepare runs.
    std::vector<std::pair<std::string, std::string>> checks = {
        {"PRAGMA integrity_check(1)", "ok"},
        {"SELECT count(*) FROM (SELECT id, parent, name FROM reg_key LIMIT 0)", "0"},
        {"SELECT count(*) FROM (SELECT key, name, type, data FROM reg_value LIMIT 0)", "0"},
    };
    for (const char* pszRoot : kRootNames)
        checks.push_back(
            {std::string("SELECT count(*) FROM (SELECT id FROM reg_key WHERE parent = 0 AND "
                         "name = '") +
                 pszRoot + "')",
             "1"});
    RegStatus status = kErrorSuccess;
    for (const auto& [sql, expected] : checks)
    {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, sql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
        {
            sqlite3_finalize(pStmt);
            status = kErrorBadDb;
            break;
        }
        const int step = sqlite3_step(pStmt);
        const unsigned char* text = step == SQLITE_ROW ? sqlite3_column_text(pStmt, 0) : nullptr;
        if (step != SQLITE_ROW)
            status = StatusOf(step) == kErrorSuccess ? kErrorBadDb : StatusOf(step);
        else if (text == nullptr || expected != reinterpret_cast<const char*>(text))
            status = kErrorBadDb;
        sqlite3_finalize(pStmt);
        if (status != kErrorSuccess)
            break;
    }
    // The busy handler's state lives on this stack frame only.
    sqlite3_busy_handler(pDb, nullptr, nullptr);
    return status;
}

// True when the file is empty (one this program has just created) or a sound database with this
// program's tables and root keys. Looked at read-only, so that a file that is not is never
// written: no journal mode switched, no -wal or -shm file left beside it.
RegStatus CheckFileIsRegistry(const std::filesystem::path& file)
{
    sqlite3* pDb = nullptr;
    bool bEmpty = false;
    RegStatus status = OpenForReading(file, &pDb, &bEmpty);
    if (status == kErrorFileNotFound)
        status = kErrorCantOpen;
    if (status == kErrorSuccess && !bEmpty)
        status = CheckIsRegistry(pDb);
    sqlite3_close_v2(pDb);
    return status;
}

EFileState StateOf(const std::filesystem::path& file)
{
    // A link is unusable: the file is only ever opened without following one.
    CFileStatus status;
    const ELook look = LookAtName(file.string(), status);
    if (look != ELook::Found)
        return look == ELook::Nothing ? EFileState::Missing : EFileState::Unusable;
    if (status.m_bDirectory || status.m_bSystem)
        return EFileState::Unusable;
    return status.m_bReadOnly ? EFileState::ReadOnly : EFileState::Writable;
}
} // namespace

CRegistryDatabase::CRegistryDatabase(sqlite3* pDb, bool bReadOnly)
    : m_pDb(pDb), m_bReadOnly(bReadOnly)
{
}

CRegistryDatabase::~CRegistryDatabase()
{
    sqlite3_close_v2(m_pDb);
}

RegStatus CRegistryDatabase::Open(const std::filesystem::path& file,
                                  std::shared_ptr<CRegistryDatabase>* result, EOpenMode mode)
{
    result->reset();
    if (mode == EOpenMode::ReadOnly)
        return OpenReadOnly(file, result);
    EFileState state = StateOf(file);
    if (state == EFileState::Missing)
    {
        if (!MakeSettingsFolders(file.parent_path()))
            return kErrorCantOpen;
        // Created here rather than by SQLite so that it gets the user's own mode.
        const auto created = CreateNewFile(file.string(), 0600);
        if (!created && created.Error() != EFileAccess::Exists)
            return kErrorCantOpen;
        state = StateOf(file);
    }
    if (state != EFileState::ReadOnly && state != EFileState::Writable)
        return kErrorCantOpen;
    {
        const RegStatus status = CheckFileIsRegistry(file);
        if (status != kErrorSuccess)
            return status;
    }

    // The write bit decides, for every user: root could otherwise write a read-only file.
    const bool bReadOnly = state == EFileState::ReadOnly;
    sqlite3* pDb = nullptr;
    const int flags = (bReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file.c_str(), &pDb, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        sqlite3_close_v2(pDb);
        return kErrorCantOpen;
    }
    std::shared_ptr<CRegistryDatabase> pDatabase(new CRegistryDatabase(pDb, bReadOnly));
    const RegStatus status = pDatabase->Prepare();
    if (status != kErrorSuccess)
        return status;
    *result = std::move(pDatabase);
    return kErrorSuccess;
}

RegStatus CRegistryDatabase::OpenReadOnly(const std::filesystem::path& file,
                                          std::shared_ptr<CRegistryDatabase>* result)
{
    const EFileState state = StateOf(file);
    if (state == EFileState::Missing)
        return kErrorFileNotFound;
    if (state == EFileState::Unusable)
        return kErrorCantOpen;
    sqlite3* pDb = nullptr;
    bool bEmpty = false;
    RegStatus status = OpenForReading(file, &pDb, &bEmpty);
    if (status == kErrorSuccess && bEmpty)
        status = kErrorFileNotFound;
    if (status == kErrorSuccess)
        status = CheckIsRegistry(pDb);
    if (status != kErrorSuccess)
    {
        sqlite3_close_v2(pDb);
        return status;
    }
    std::shared_ptr<CRegistryDatabase> pDatabase(new CRegistryDatabase(pDb, true));
    status = pDatabase->Prepare();
    if (status != kErrorSuccess)
        return status;
    *result = std::move(pDatabase);
    return kErrorSuccess;
}

RegStatus CRegistryDatabase::Prepare()
{
    sqlite3_busy_handler(m_pDb, RetryWhileBusy, &m_busyStart);
    sqlite3_extended_result_codes(m_pDb, 1);

    // Nothing is written before the file has shown itself a sound database.
    {
        CStatement check(m_pDb, "PRAGMA quick_check(1)");
        const int rc = check.Step();
        if (rc != SQLITE_ROW)
            return StatusOf(rc) == kErrorSuccess ? kErrorBadDb : StatusOf(rc);
        if (check.Text(0) != "ok")
            return kErrorBadDb;
    }
    if (!m_bReadOnly && sqlite3_db_readonly(m_pDb, "main") == 1)
        m_bReadOnly = true;

    if (!m_bReadOnly)
    {
        std::string strMode;
        {
            CStatement mode(m_pDb, "PRAGMA journal_mode");
            if (mode.Step() == SQLITE_ROW)
                strMode = mode.Text(0);
        }
        // The tables first, in one transaction of the rollback journal, so that a killed first
        // run leaves an empty file or a whole one; the switch to WAL after.
        RegStatus status = Exec("PRAGMA synchronous=FULL");
        if (status == kErrorSuccess)
            status = CreateSchema();
        if (status == kErrorSuccess && strMode != "wal")
            status = Exec("PRAGMA journal_mode=WAL");
        if (status == kErrorSuccess)
            status = Exec("PRAGMA synchronous=FULL");
        if (status != kErrorSuccess)
            return status;
    }

    for (int i = 0; i < 4; ++i)
    {
        CStatement find(m_pDb, "SELECT id FROM reg_key WHERE parent = 0 AND name = ?1");
        find.BindText(1, kRootNames[i]);
        const RegStatus status = RowStatus(find.Step(), kErrorBadDb);
        if (status != kErrorSuccess)
            return status;
        m_rootIds[i] = find.Int(0);
    }
    return kErrorSuccess;
}

RegStatus CRegistryDatabase::CreateSchema()
{
    std::int64_t nVersion = 0;
    {
        CStatement version(m_pDb, "PRAGMA user_version");
        if (version.Step() == SQLITE_ROW)
            nVersion = version.Int(0);
    }
    if (nVersion >= kSchemaVersion)
        return kErrorSuccess;
    CTransaction tx(m_pDb, true);
    if (tx.Begun() != SQLITE_OK)
        return Status(tx.Begun());
    // Row ids of keys are never reused (AUTOINCREMENT): handles hold them.
    static const char* const kSchema[] = {
        "CREATE TABLE IF NOT EXISTS reg_key("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE,"
        " UNIQUE(parent, name))",
        "CREATE TABLE IF NOT EXISTS reg_value("
        " key INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE,"
        " type INTEGER NOT NULL,"
        " data BLOB NOT NULL,"
        " UNIQUE(key, name))",
        "INSERT OR IGNORE INTO reg_key(parent, name) VALUES"
        " (0, 'HKEY_CLASSES_ROOT'), (0, 'HKEY_CURRENT_USER'),"
        " (0, 'HKEY_LOCAL_MACHINE'), (0, 'HKEY_USERS')",
        "PRAGMA user_version = 1",
    };
    for (const char* pszSql : kSchema)
    {
        const RegStatus status = Exec(pszSql);
        if (status != kErrorSuccess)
            return status;
    }
    return Status(tx.Commit());
}

RegStatus CRegistryDatabase::Exec(const char* pszSql)
{
    return Status(sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, nullptr));
}

RegStatus CRegistryDatabase::Status(int rc) const
{
    return StatusOf(rc);
}

RegStatus CRegistryDatabase::RootKey(RegHandle root, KeyId* id)
{
    if (root < kHKeyClassesRoot || root > kHKeyUsers)
        return kErrorInvalidHandle;
    *id = m_rootIds[root - kHKeyClassesRoot];
    return kErrorSuccess;
}

RegStatus CRegistryDatabase::CheckKey(KeyId key)
{
    CStatement find(m_pDb, "SELECT 1 FROM reg_key WHERE id = ?1");
    find.Bind(1, key);
    return RowStatus(find.Step(), kErrorKeyDeleted);
}

RegStatus CRegistryDatabase::Child(KeyId parent, std::string_view name, KeyId* id)
{
    CStatement find(m_pDb, "SELECT id FROM reg_key WHERE parent = ?1 AND name = ?2");
    find.Bind(1, parent);
    find.BindText(2, name);
    const RegStatus status = RowStatus(find.Step(), kErrorFileNotFound);
    if (status == kErrorSuccess)
        *id = find.Int(0);
    return status;
}

template <class FBody> RegStatus CRegistryDatabase::OnKey(KeyId key, bool bWrite, FBody body)
{
    if (bWrite && m_bReadOnly)
        return kErrorAccessDenied;
    CTransaction tx(m_pDb, bWrite);
    if (tx.Begun() != SQLITE_OK)
        return Status(tx.Begun());
    RegStatus status = CheckKey(key);
    if (status == kErrorSuccess)
        status = body();
    if (status == kErrorSuccess && bWrite)
        status = Status(tx.Commit());
    return status;
}

RegStatus CRegistryDatabase::Walk(KeyId parent, const std::vector<std::string_view>& names,
                                  KeyId* id)
{
    RegStatus status = CheckKey(parent);
    KeyId current = parent;
    for (std::size_t i = 0; status == kErrorSuccess && i < names.size(); ++i)
        status = Child(current, names[i], &current);
    if (status == kErrorSuccess)
        *id = current;
    return status;
}

RegStatus CRegistryDatabase::FindPath(KeyId parent, const std::vector<std::string_view>& names,
                                      KeyId* id)
{
    CTransaction tx(m_pDb, false);
    if (tx.Begun() != SQLITE_OK)
        return Status(tx.Begun());
    return Walk(parent, names, id);
}

RegStatus CRegistryDatabase::CreatePath(KeyId parent, const std::vector<std::string_view>& names,
                                        KeyId* id, bool* created)
{
    *created = false;
    // Most opens find their key: no write lock for them.
    const RegStatus found = FindPath(parent, names, id);
    if (found != kErrorFileNotFound)
        return found;
    if (m_bReadOnly)
        return kErrorAccessDenied;

    CTransaction tx(m_pDb, true);
    if (tx.Begun() != SQLITE_OK)
        return Status(tx.Begun());
    RegStatus status = CheckKey(parent);
    KeyId current = parent;
    for (std::size_t i = 0; status == kErrorSuccess && i < names.size(); ++i)
    {
        status = Child(current, names[i], &current);
        if (status != kErrorFileNotFound)
            continue;
        CStatement insert(m_pDb, "INSERT INTO reg_key(parent, name) VALUES (?1, ?2)");
        insert.Bind(1, current);
        insert.BindText(2, names[i]);
        status = Status(insert.Step());
        current = sqlite3_last_insert_rowid(m_pDb);
        *created = true;
    }
    if (status == kErrorSuccess)
        status = Status(tx.Commit());
    if (status != kErrorSuccess)
    {
        *created = false;
        return status;
    }
    *id = current;
    return kErrorSuccess;
}

RegStatus CRegistryDatabase::GetValue(KeyId key, std::string_view name, CValue* value)
{
    const auto read = [&]
    {
        CStatement find(m_pDb,
                        "SELECT name, type, data FROM reg_value WHERE key = ?1 AND name = ?2");
        find.Bind(1, key);
        find.BindText(2, name);
        return ReadValue(find, kErrorFileNotFound, value);
    };
    return OnKey(key, false, read);
}

RegStatus CRegistryDatabase::SetValue(KeyId key, std::string_view name, std::uint32_t type,
                                      std::string_view data)
{
    const auto write = [&]
    {
        // An update keeps the row, and so the value's place in the enumeration.
        CStatement upsert(m_pDb,
                          "INSERT INTO reg_value(key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                          " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type,"
                          " data = excluded.data");
        upsert.Bind(1, key);
        upsert.BindText(2, name);
        upsert.Bind(3, type);
        upsert.BindBlob(4, data);
        return Status(upsert.Step());
    };
    return OnKey(key, true, write);
}

RegStatus CRegistryDatabase::DeleteValue(KeyId key, std::string_view name)
{
    const auto remove = [&]
    {
        CStatement erase(m_pDb, "DELETE FROM reg_value WHERE key = ?1 AND name = ?2");
        erase.Bind(1, key);
        erase.BindText(2, name);
        const RegStatus status = Status(erase.Step());
        if (status == kErrorSuccess && sqlite3_changes(m_pDb) == 0)
            return kErrorFileNotFound;
        return status;
    };
    return OnKey(key, true, remove);
}

RegStatus CRegistryDatabase::ValueAt(KeyId key, std::uint32_t index, CValue* value)
{
    const auto read = [&]
    {
        CStatement find(m_pDb, "SELECT name, type, data FROM reg_value WHERE key = ?1"
                               " ORDER BY rowid LIMIT 1 OFFSET ?2");
        find.Bind(1, key);
        find.Bind(2, index);
        return ReadValue(find, kErrorNoMoreItems, value);
    };
    return OnKey(key, false, read);
}

RegStatus CRegistryDatabase::SubKeyAt(KeyId key, std::uint32_t index, std::string* name)
{
    const auto read = [&]
    {
        CStatement find(m_pDb, "SELECT name FROM reg_key WHERE parent = ?1"
                               " ORDER BY name LIMIT 1 OFFSET ?2");
        find.Bind(1, key);
        find.Bind(2, index);
        const RegStatus status = RowStatus(find.Step(), kErrorNoMoreItems);
        if (status == kErrorSuccess)
            *name = find.Text(0);
        return status;
    };
    return OnKey(key, false, read);
}

RegStatus CRegistryDatabase::Info(KeyId key, CRegKeyInfo* info)
{
    const auto count = [&]
    {
        CStatement keys(m_pDb, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0)"
                               " FROM reg_key WHERE parent = ?1");
        keys.Bind(1, key);
        int rc = keys.Step();
        if (rc != SQLITE_ROW)
            return Status(rc);
        CStatement values(m_pDb, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0),"
                                 " coalesce(max(length(data)), 0) FROM reg_value WHERE key = ?1");
        values.Bind(1, key);
        rc = values.Step();
        if (rc != SQLITE_ROW)
            return Status(rc);
        info->nSubKeys = static_cast<std::uint32_t>(keys.Int(0));
        info->nMaxSubKeyNameLength = static_cast<std::uint32_t>(keys.Int(1));
        info->nValues = static_cast<std::uint32_t>(values.Int(0));
        info->nMaxValueNameLength = static_cast<std::uint32_t>(values.Int(1));
        info->nMaxValueDataSize = static_cast<std::uint32_t>(values.Int(2));
        return kErrorSuccess;
    };
    return OnKey(key, false, count);
}

RegStatus CRegistryDatabase::DeleteKey(KeyId parent, const std::vector<std::string_view>& names)
{
    if (m_bReadOnly)
        return kErrorAccessDenied;
    CTransaction tx(m_pDb, true);
    if (tx.Begun() != SQLITE_OK)
        return Status(tx.Begun());
    KeyId id = 0;
    RegStatus status = Walk(parent, names, &id);
    if (status != kErrorSuccess)
        return status;
    for (const KeyId root : m_rootIds)
    {
        if (id == root)
            return kErrorAccessDenied;
    }
    // As on the system this stands in for: only a key without sub-keys can go.
    {
        CStatement children(m_pDb, "SELECT 1 FROM reg_key WHERE parent = ?1 LIMIT 1");
        children.Bind(1, id);
        const int rc = children.Step();
        if (rc == SQLITE_ROW)
            return kErrorAccessDenied;
        if (rc != SQLITE_DONE)
            return Status(rc);
    }
    CStatement values(m_pDb, "DELETE FROM reg_value WHERE key = ?1");
    values.Bind(1, id);
    status = Status(values.Step());
    if (status != kErrorSuccess)
        return status;
    CStatement key(m_pDb, "DELETE FROM reg_key WHERE id = ?1");
    key.Bind(1, id);
    status = Status(key.Step());
    if (status != kErrorSuccess)
        return status;
    return Status(tx.Commit());
}

RegStatus CRegistryDatabase::CountValues(std::int64_t* count)
{
    CStatement countValues(m_pDb, "SELECT COUNT(*) FROM reg_value");
    const RegStatus status = RowStatus(countValues.Step(), kErrorBadDb);
    if (status == kErrorSuccess)
        *count = countValues.Int(0);
    return status;
}

RegStatus CRegistryDatabase::Checkpoint()
{
    if (m_bReadOnly)
        return kErrorSuccess;
    const int rc =
        sqlite3_wal_checkpoint_v2(m_pDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Another process reading at the moment is no failure: its pages follow later.
    return (rc & 0xFF) == SQLITE_BUSY ? kErrorSuccess : Status(rc);
}
