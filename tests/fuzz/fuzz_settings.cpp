// The settings file: any bytes as the database file. Checked: a file that is refused is left
// byte for byte as it was, with no -wal, -shm or journal beside it; one that is taken can be
// read key by key.
#include "fuzz_support.h"
#include "registry_database.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = PutInput("registry.sqlite3", data, size);
    std::shared_ptr<CRegistryDatabase> db;
    const RegStatus status = CRegistryDatabase::Open(path, &db);
    if (status != kErrorSuccess)
    {
        if (db)
            FuzzFail("a refused file gave a database");
        std::ifstream in(path, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        if (now != std::string(reinterpret_cast<const char*>(data), size))
            FuzzFail("a refused settings file was changed");
        if (NamesIn(FuzzWork()) != std::vector<std::string>{"registry.sqlite3"})
            FuzzFail("a refused settings file got files beside it");
        CheckNothingOutside();
        return 0;
    }
    // Taken: every root key can be listed.
    for (RegHandle root = kHKeyClassesRoot; root <= kHKeyUsers; ++root)
    {
        CRegistryDatabase::KeyId id = 0;
        if (db->RootKey(root, &id) != kErrorSuccess)
            FuzzFail("a taken file has no root key");
        CRegKeyInfo info;
        (void)db->Info(id, &info);
        std::string name;
        for (std::uint32_t i = 0; i < 64 && db->SubKeyAt(id, i, &name) == kErrorSuccess; ++i)
        {
        }
        CRegistryDatabase::CValue value;
        for (std::uint32_t i = 0; i < 64 && db->ValueAt(id, i, &value) == kErrorSuccess; ++i)
        {
        }
    }
    db.reset();
    CheckNothingOutside();
    return 0;
}
