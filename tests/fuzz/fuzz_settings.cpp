// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: any bytes as the database file. Checked: opened read-only, any file is left
// byte for byte as it was, with nothing beside it; opened as the editor does, a file that is
// refused is left so too; one that is taken can be read key by key.
#include "settings/registry_database.h"
#include "tests/fuzz/fuzz_support.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Fails unless the work folder holds the input alone, byte for byte as it was given.
void CheckUntouched(const std::string& path, const uint8_t* data, size_t size, const char* pszWhat)
{
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (now != std::string(reinterpret_cast<const char*>(data), size))
        FuzzFail(std::string(pszWhat) + " settings file was changed");
    if (NamesIn(FuzzWork()) != std::vector<std::string>{"registry.sqlite3"})
        FuzzFail(std::string(pszWhat) + " settings file got files beside it");
    CheckNothingOutside();
}

// Every root key can be listed.
void ReadRoots(CRegistryDatabase& db)
{
    for (RegHandle root = kHKeyClassesRoot; root <= kHKeyUsers; ++root)
    {
        CRegistryDatabase::KeyId id = 0;
        if (db.RootKey(root, &id) != kErrorSuccess)
            FuzzFail("a taken file has no root key");
        CRegKeyInfo info;
        (void)db.Info(id, &info);
        std::string name;
        for (std::uint32_t i = 0; i < 64 && db.SubKeyAt(id, i, &name) == kErrorSuccess; ++i)
        {
        }
        CRegistryDatabase::CValue value;
        for (std::uint32_t i = 0; i < 64 && db.ValueAt(id, i, &value) == kErrorSuccess; ++i)
        {
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = PutInput("registry.sqlite3", data, size);
    std::shared_ptr<CRegistryDatabase> db;
    RegStatus status = CRegistryDatabase::Open(path, &db, CRegistryDatabase::EOpenMode::ReadOnly);
    if (status != kErrorSuccess && db)
        FuzzFail("a refused file gave a database");
    if (db)
        ReadRoots(*db);
    db.reset();
    CheckUntouched(path, data, size, "a looked-at");

    status = CRegistryDatabase::Open(path, &db);
    if (status != kErrorSuccess)
    {
        if (db)
            FuzzFail("a refused file gave a database");
        CheckUntouched(path, data, size, "a refused");
        return 0;
    }
    ReadRoots(*db);
    db.reset();
    CheckNothingOutside();
    return 0;
}
