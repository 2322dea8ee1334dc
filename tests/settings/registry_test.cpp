// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Exercises the settings registry API from end to end. It covers key creation and opening with
// dispositions, handle validity, value round trips through the two-call size protocol, names
// compared without case, enumeration order, access rights, key deletion, path limits, root names,
// where the database file lives, refusal of unsound or unopenable files, read-only files, and
// writer processes that race or are killed. The fixture's TearDown fails a test that leaves any
// registry handle open, so handles are kept in CRegKey or closed by hand. SetString, GetString,
// SubKeys and ValueNames wrap the raw calls. CWriterProcess spawns the writer binary with the
// test's environment (hence environ), holds it at a start signal sent over a pipe, and parses its
// progress lines.
extern char** environ;

namespace
{
// Views a string's bytes as the pointer type the registry calls take. The pointer is only good
// while that string lives, so Bytes("abcd") works only within the same full expression as its
// temporary.
const std::uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}
// Narrows the byte count to the 32-bit size the API uses. The strings in these tests are small, so
// their lengths come through unchanged.
std::uint32_t Size(const std::string& s)
{
    return static_cast<std::uint32_t>(s.size());
}

// Fixture for every test below. It gives each test its own home through m_home and checks for
// leaked handles when the test ends.
class RegistryTest : public ::testing::Test
{
protected:
    // A nonzero count means some handle from RegCreateKey or RegOpenKey was never closed. This
    // runs after the test body and before members such as m_home are destroyed.
    void TearDown() override { EXPECT_EQ(RegOpenHandleCount(), 0u) << "a handle was leaked"; }

    // Builds the path from SCRIVEL_REGISTRY_DIR, so it names the live database only while that
    // variable points at the registry folder, as it does in the tests that call it.
    static std::filesystem::path DatabaseFile()
    {
        return std::filesystem::path(std::getenv("SCRIVEL_REGISTRY_DIR")) / "registry.sqlite3";
    }

    // Creates `path` below the current user and sets a string value in it.
    static void SetString(const std::string& path, const std::string& name, const std::string& text)
    {
        // CRegKey closes the handle when it leaves scope, so an ASSERT that returns early still
        // leaves TearDown's count at zero.
        CRegKey key;
        ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, path, kKeyAllAccess, key.Receive()),
                  kErrorSuccess);
        // Stores the terminating zero as part of the string value, and GetString strips it again.
        // For "kept" the stored size is 5.
        const std::string data = text + '\0';
        ASSERT_EQ(RegSetValue(key.Get(), name, kRegSz, Bytes(data), Size(data)), kErrorSuccess);
    }

    // Reads a string value in two calls: a query with a null buffer learns the size, then a buffer
    // of that size is filled. It returns the first failing status and leaves *text unchanged in
    // that case.
    static RegStatus GetString(const std::string& path, const std::string& name, std::string* text)
    {
        CRegKey key;
        RegStatus status = RegOpenKey(kHKeyCurrentUser, path, kKeyRead, key.Receive());
        if (status != kErrorSuccess)
            return status;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        status = RegQueryValue(key.Get(), name, &type, nullptr, &size);
        if (status != kErrorSuccess)
            return status;
        // For a value set with SetString("x"), size is 2 and data is "x\0" before the cut at the
        // first zero.
        std::string data(size, '\0');
        status = RegQueryValue(key.Get(), name, &type, reinterpret_cast<std::uint8_t*>(data.data()),
                               &size);
        if (status == kErrorSuccess)
            *text = data.substr(0, data.find('\0'));
        return status;
    }

    // Lists the subkey names under parent\path by index until RegEnumKey stops succeeding. Because
    // an open failure also gives an empty list, a missing key and a key with no children look the
    // same here.
    static std::vector<std::string> SubKeys(RegHandle parent, const std::string& path)
    {
        std::vector<std::string> names;
        CRegKey key;
        if (RegOpenKey(parent, path, kKeyRead, key.Receive()) != kErrorSuccess)
            return names;
        // One byte beyond the longest allowed name leaves room for the terminating zero. A buffer
        // of exactly the name's length gives kErrorMoreData, as the enumeration test checks.
        char name[kMaxKeyNameLength + 1];
        for (std::uint32_t i = 0;; ++i)
        {
            // length is in and out: it is reset to the buffer size on each round, and on success
            // it holds the name's byte count without the zero.
            std::uint32_t length = sizeof name;
            if (RegEnumKey(key.Get(), i, name, &length) != kErrorSuccess)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }

    // Same enumeration pattern for value names on an already open handle. Null pointers skip the
    // type and data, and any non-success status, including access denied, ends the list.
    static std::vector<std::string> ValueNames(RegHandle h)
    {
        std::vector<std::string> names;
        std::vector<char> name(kMaxValueNameLength + 1);
        for (std::uint32_t i = 0;; ++i)
        {
            std::uint32_t length = static_cast<std::uint32_t>(name.size());
            if (RegEnumValue(h, i, name.data(), &length, nullptr, nullptr, nullptr) !=
                kErrorSuccess)
                break;
            names.emplace_back(name.data(), length);
        }
        return names;
    }

    // The per-test home whose Root() the location, file and process tests build their paths under.
    CTestHome m_home;
};
} // namespace

TEST_F(RegistryTest, CreatesOpensAndReportsDisposition)
{
    CRegKey key;
    std::uint32_t disposition = 0;
    // The trailing disposition argument is optional, as the other calls that leave it out show;
    // here it tells a new key from an existing one.
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Orvanne\\Scrivel", kKeyAllAccess,
                           key.Receive(), &disposition),
              kErrorSuccess);
    EXPECT_EQ(disposition, kRegCreatedNewKey);
    EXPECT_NE(key.Get(), kNullRegHandle);

    CRegKey again;
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Orvanne\\Scrivel", kKeyRead,
                           again.Receive(), &disposition),
              kErrorSuccess);
    EXPECT_EQ(disposition, kRegOpenedExistingKey);
    // Each open yields its own handle, even for the same key, so each one must be closed on its
    // own.
    EXPECT_NE(again.Get(), key.Get());

    // Relative to a handle, and the empty path opens the same key again.
    CRegKey child;
    ASSERT_EQ(RegCreateKey(key.Get(), "Settings", kKeyAllAccess, child.Receive()), kErrorSuccess);
    CRegKey same;
    // An empty path opens the handle's own key again, so a value set through `same` lands in
    // Settings.
    ASSERT_EQ(RegOpenKey(child.Get(), "", kKeyAllAccess, same.Receive()), kErrorSuccess);
    const std::string data = std::string("v") + '\0';
    ASSERT_EQ(RegSetValue(same.Get(), "n", kRegSz, Bytes(data), Size(data)), kErrorSuccess);
    std::string text;
    EXPECT_EQ(GetString("Software\\Orvanne\\Scrivel\\Settings", "n", &text), kErrorSuccess);
    EXPECT_EQ(text, "v");

    CRegKey missing;
    EXPECT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Nowhere", kKeyRead, missing.Receive()),
              kErrorFileNotFound);
    EXPECT_EQ(missing.Get(), kNullRegHandle);
    // Software holds only the key created above, so the failed open left no Nowhere key behind.
    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "Software"), (std::vector<std::string>{"Orvanne"}))
        << "opening a missing key must not create it";
}

// The null handle, a handle already closed and a number never handed out must all be refused with
// kErrorInvalidHandle by every call that takes a handle.
TEST_F(RegistryTest, NullStaleAndClosedHandlesAreInvalid)
{
    RegHandle h = kNullRegHandle;
    // A raw RegHandle is used instead of CRegKey so that it can be closed by hand and then reused
    // as a stale value.
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\T", kKeyAllAccess, &h), kErrorSuccess);
    EXPECT_EQ(RegCloseKey(h), kErrorSuccess);

    CRegKeyInfo info;
    std::uint32_t type = 0;
    char name[16];
    std::uint32_t length = sizeof name;
    for (const RegHandle bad : {kNullRegHandle, h, RegHandle{12345}})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RegCloseKey(bad), kErrorInvalidHandle);
        EXPECT_EQ(RegQueryValue(bad, "x", &type, nullptr, nullptr), kErrorInvalidHandle);
        EXPECT_EQ(RegSetValue(bad, "x", kRegDword, Bytes("abcd"), 4), kErrorInvalidHandle);
        EXPECT_EQ(RegEnumKey(bad, 0, name, &length), kErrorInvalidHandle);
        EXPECT_EQ(RegQueryInfoKey(bad, &info), kErrorInvalidHandle);
        CRegKey sub;
        EXPECT_EQ(RegCreateKey(bad, "a", kKeyAllAccess, sub.Receive()), kErrorInvalidHandle);
        EXPECT_EQ(RegDeleteKey(bad, "a"), kErrorInvalidHandle);
    }
    // Roots need no opening and closing them does nothing.
    EXPECT_EQ(RegCloseKey(kHKeyCurrentUser), kErrorSuccess);
    EXPECT_EQ(RegQueryInfoKey(kHKeyCurrentUser, &info), kErrorSuccess);
    // Only Software\T was created under the current user, so the root reports exactly one subkey.
    EXPECT_EQ(info.nSubKeys, 1u);
}

// Each type stores its bytes unchanged. The size query reports exactly the stored length, and a
// buffer of that size or larger receives the data with nothing written past it. A buffer one byte
// short gives kErrorMoreData, reports the needed size and leaves the buffer as it was.
TEST_F(RegistryTest, ValueTypesRoundTripWithTheSizeProtocol)
{
    struct CCase
    {
        const char* pszName;
        std::uint32_t nType;
        std::string data;
    };
    // The empty name is the key's default value and is stored like any other. The empty binary
    // case checks that zero-length data round-trips.
    const CCase cases[] = {
        {"text", kRegSz, std::string("hello") + '\0'},
        {"expand", kRegExpandSz, std::string("$HOME/x") + '\0'},
        {"dword", kRegDword, std::string("\x78\x56\x34\x12", 4)},
        {"binary", kRegBinary, std::string("\x00\xff\x00\x01\x80", 5)},
        {"empty", kRegBinary, std::string()},
        {"", kRegSz, std::string("default") + '\0'},
    };
    CRegKey key;
    ASSERT_EQ(RegCreateKey(kHKeyLocalMachine, "SOFTWARE\\Types", kKeyAllAccess, key.Receive()),
              kErrorSuccess);
    for (const CCase& c : cases)
        ASSERT_EQ(RegSetValue(key.Get(), c.pszName, c.nType, Bytes(c.data), Size(c.data)),
                  kErrorSuccess);

    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // type starts at 99 so that the check shows the query really wrote it.
        std::uint32_t type = 99;
        std::uint32_t size = 0;
        ASSERT_EQ(RegQueryValue(key.Get(), c.pszName, &type, nullptr, &size), kErrorSuccess);
        EXPECT_EQ(type, c.nType);
        EXPECT_EQ(size, c.data.size());

        // Three spare '#' bytes catch any write past the data. For "hello\0" the buffer is 9
        // bytes, size comes back as 6, and the last three bytes stay "###".
        std::string buffer(c.data.size() + 3, '#');
        size = Size(buffer);
        ASSERT_EQ(RegQueryValue(key.Get(), c.pszName, nullptr,
                                reinterpret_cast<std::uint8_t*>(buffer.data()), &size),
                  kErrorSuccess);
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(buffer.substr(0, size), c.data);
        EXPECT_EQ(buffer.substr(size), "###") << "nothing is written past the data";

        // Empty data is skipped because a buffer one byte smaller than zero bytes cannot exist;
        // size() - 1 would wrap.
        if (!c.data.empty())
        {
            // Too small: "more data", the size needed, and the buffer as it was.
            std::string small(c.data.size() - 1, '#');
            size = Size(small);
            EXPECT_EQ(RegQueryValue(key.Get(), c.pszName, &type,
                                    reinterpret_cast<std::uint8_t*>(small.data()), &size),
                      kErrorMoreData);
            EXPECT_EQ(size, c.data.size());
            EXPECT_EQ(small, std::string(c.data.size() - 1, '#'));
        }
    }

    std::uint8_t byte = 0;
    // A data buffer without a size pointer is refused. With all outputs null, the call only
    // reports whether the value exists.
    EXPECT_EQ(RegQueryValue(key.Get(), "text", nullptr, &byte, nullptr), kErrorInvalidParameter);
    EXPECT_EQ(RegQueryValue(key.Get(), "missing", nullptr, nullptr, nullptr), kErrorFileNotFound);
    EXPECT_EQ(RegQueryValue(key.Get(), "text", nullptr, nullptr, nullptr), kErrorSuccess);
    // Null data with a nonzero length is refused rather than read.
    EXPECT_EQ(RegSetValue(key.Get(), "x", kRegBinary, nullptr, 3), kErrorInvalidParameter);

    // Replacing changes type and data.
    ASSERT_EQ(RegSetValue(key.Get(), "TEXT", kRegDword, Bytes("\1\0\0\0"), 4), kErrorSuccess);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    ASSERT_EQ(RegQueryValue(key.Get(), "text", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(size, 4u);

    // Deletion matches names without case too, and a second delete of the same value reports it
    // not found.
    EXPECT_EQ(RegDeleteValue(key.Get(), "Text"), kErrorSuccess);
    EXPECT_EQ(RegQueryValue(key.Get(), "text", nullptr, nullptr, nullptr), kErrorFileNotFound);
    EXPECT_EQ(RegDeleteValue(key.Get(), "text"), kErrorFileNotFound);
}

// The second SetString reaches the same key and value through paths and names cased another way.
// It replaces the data, while every name keeps the case it was first made with.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase)
{
    SetString("Software\\MixedCase\\Inner", "BinPath", "/first");
    SetString("SOFTWARE\\mixedcase\\INNER", "binpath", "/second");

    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "software"), (std::vector<std::string>{"MixedCase"}));
    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "software\\MIXEDCASE"),
              (std::vector<std::string>{"Inner"}));
    CRegKey key;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "sOfTwArE\\mIxEdCaSe\\iNnEr", kKeyRead, key.Receive()),
              kErrorSuccess);
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::string>{"BinPath"}));
    std::string text;
    EXPECT_EQ(GetString("Software\\MixedCase\\Inner", "BINPATH", &text), kErrorSuccess);
    EXPECT_EQ(text, "/second");

    // Folding is ASCII only: other letters are distinct bytes.
    SetString("Software\\\xC3\xA9t\xC3\xA9", "v", "1");
    CRegKey upper;
    // This path differs from the stored one only in non-ASCII bytes, so it names a different key,
    // and that key does not exist.
    EXPECT_EQ(
        RegOpenKey(kHKeyCurrentUser, "Software\\\xC3\x89T\xC3\x89", kKeyRead, upper.Receive()),
        kErrorFileNotFound);
}

// Values are listed in the order they were made, while subkeys come back sorted without case
// ("Alpha", "mid", "zeta"). Key info reports counts and maximum lengths in bytes.
TEST_F(RegistryTest, EnumerationKeepsValueOrderAndSortsSubKeys)
{
    CRegKey key;
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Enum", kKeyAllAccess, key.Receive()),
              kErrorSuccess);
    for (const char* name : {"zeta", "Alpha", "mid"})
    {
        ASSERT_EQ(RegSetValue(key.Get(), name, kRegBinary, Bytes("ab"), 2), kErrorSuccess);
        CRegKey sub;
        ASSERT_EQ(RegCreateKey(key.Get(), name, kKeyRead, sub.Receive()), kErrorSuccess);
    }
    // Setting "ZETA" replaces zeta's data with 7 bytes, which makes the longest data 7. As the
    // next check shows, zeta keeps its first place.
    ASSERT_EQ(RegSetValue(key.Get(), "ZETA", kRegBinary, Bytes("abcdefg"), 7), kErrorSuccess);

    // Values in the order they were made (a replacement keeps its place), names as first made.
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(SubKeys(key.Get(), ""), (std::vector<std::string>{"Alpha", "mid", "zeta"}));

    CRegKeyInfo info;
    ASSERT_EQ(RegQueryInfoKey(key.Get(), &info), kErrorSuccess);
    EXPECT_EQ(info.nSubKeys, 3u);
    // The longest names, "Alpha" and "zeta"/"mid", give a maximum of 5 bytes, counted without the
    // terminator.
    EXPECT_EQ(info.nMaxSubKeyNameLength, 5u);
    EXPECT_EQ(info.nValues, 3u);
    EXPECT_EQ(info.nMaxValueNameLength, 5u);
    EXPECT_EQ(info.nMaxValueDataSize, 7u);

    // Eight bytes hold the 5-byte names plus their zero.
    char name[8];
    std::uint32_t length = sizeof name;
    std::uint32_t type = 0;
    std::uint8_t data[8];
    std::uint32_t size = sizeof data;
    ASSERT_EQ(RegEnumValue(key.Get(), 0, name, &length, &type, data, &size), kErrorSuccess);
    EXPECT_EQ(std::string(name, length), "zeta");
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "abcdefg");
    // A name buffer without room for the zero gives "more data".
    length = 5;
    // Value index 1 is "Alpha", 5 bytes long, so a length of 5 leaves no room for its zero.
    EXPECT_EQ(RegEnumValue(key.Get(), 1, name, &length, nullptr, nullptr, nullptr), kErrorMoreData);
    length = 5;
    // Subkeys are sorted, so index 0 is also "Alpha" and fails the same way.
    EXPECT_EQ(RegEnumKey(key.Get(), 0, name, &length), kErrorMoreData);
    // length was changed by the failed calls and is reset before the next call. Index 3 is one
    // past the three entries.
    length = sizeof name;
    EXPECT_EQ(RegEnumValue(key.Get(), 3, name, &length, nullptr, nullptr, nullptr),
              kErrorNoMoreItems);
    EXPECT_EQ(RegEnumKey(key.Get(), 3, name, &length), kErrorNoMoreItems);
    // A null name buffer is refused even when a length is given.
    EXPECT_EQ(RegEnumKey(key.Get(), 0, nullptr, &length), kErrorInvalidParameter);

    // Lengths count bytes.
    CRegKey wide;
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Wide", kKeyAllAccess, wide.Receive()),
              kErrorSuccess);
    ASSERT_EQ(RegSetValue(wide.Get(), "\xC3\xA9\xC3\xA9", kRegBinary, Bytes("x"), 1),
              kErrorSuccess);
    ASSERT_EQ(RegQueryInfoKey(wide.Get(), &info), kErrorSuccess);
    // The value name is four bytes long, so the reported maximum is 4, whatever characters those
    // bytes spell.
    EXPECT_EQ(info.nMaxValueNameLength, 4u);
    EXPECT_EQ(info.nSubKeys, 0u);
}

// Rights come from the mode the handle was opened with. kKeyRead allows queries but not changes, 0
// allows nothing, and kKeyWrite allows setting but not querying.
TEST_F(RegistryTest, AccessRightsOfTheHandleAreEnforced)
{
    SetString("Software\\Rights", "v", "x");
    CRegKey readOnly;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Rights", kKeyRead, readOnly.Receive()),
              kErrorSuccess);
    EXPECT_EQ(RegSetValue(readOnly.Get(), "v", kRegDword, Bytes("abcd"), 4), kErrorAccessDenied);
    EXPECT_EQ(RegDeleteValue(readOnly.Get(), "v"), kErrorAccessDenied);
    EXPECT_EQ(RegQueryValue(readOnly.Get(), "v", nullptr, nullptr, nullptr), kErrorSuccess);

    CRegKey noRights;
    // Opening with no rights still succeeds. Each call is refused later, once it needs a right the
    // handle lacks.
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Rights", 0, noRights.Receive()),
              kErrorSuccess);
    CRegKeyInfo info;
    char name[8];
    std::uint32_t length = sizeof name;
    EXPECT_EQ(RegQueryValue(noRights.Get(), "v", nullptr, nullptr, nullptr), kErrorAccessDenied);
    EXPECT_EQ(RegQueryInfoKey(noRights.Get(), &info), kErrorAccessDenied);
    EXPECT_EQ(RegEnumKey(noRights.Get(), 0, name, &length), kErrorAccessDenied);
    EXPECT_EQ(RegEnumValue(noRights.Get(), 0, name, &length, nullptr, nullptr, nullptr),
              kErrorAccessDenied);

    CRegKey writeOnly;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Rights", kKeyWrite, writeOnly.Receive()),
              kErrorSuccess);
    EXPECT_EQ(RegSetValue(writeOnly.Get(), "v", kRegDword, Bytes("abcd"), 4), kErrorSuccess);
    EXPECT_EQ(RegQueryValue(writeOnly.Get(), "v", nullptr, nullptr, nullptr), kErrorAccessDenied);
}

// RegDeleteKey removes only a key with no subkeys, reports a missing path as not found and refuses
// a root. A deleted key's values go with it, and handles opened on it report kErrorKeyDeleted from
// then on.
TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubKeys)
{
    SetString("Software\\Del\\Leaf", "v", "x");
    CRegKey leaf;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Del\\Leaf", kKeyAllAccess, leaf.Receive()),
              kErrorSuccess);

    // Del still holds Leaf, so the delete is refused rather than done recursively.
    EXPECT_EQ(RegDeleteKey(kHKeyCurrentUser, "Software\\Del"), kErrorAccessDenied);
    EXPECT_EQ(RegDeleteKey(kHKeyCurrentUser, "Software\\Del\\Missing"), kErrorFileNotFound);
    EXPECT_EQ(RegDeleteKey(kHKeyCurrentUser, ""), kErrorAccessDenied) << "a root cannot be deleted";
    // A path cased another way still names the key.
    EXPECT_EQ(RegDeleteKey(kHKeyCurrentUser, "software\\DEL\\leaf"), kErrorSuccess);
    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "Software\\Del"), std::vector<std::string>{});

    // The handle on the deleted key stays deleted, also once the path exists again.
    SetString("Software\\Del\\Leaf", "w", "new");
    std::uint32_t size = 0;
    // The recreated Leaf is a different key, and `leaf` still refers to the deleted one.
    EXPECT_EQ(RegQueryValue(leaf.Get(), "w", nullptr, nullptr, &size), kErrorKeyDeleted);
    EXPECT_EQ(RegSetValue(leaf.Get(), "v", kRegBinary, Bytes("a"), 1), kErrorKeyDeleted);
    CRegKey below;
    EXPECT_EQ(RegCreateKey(leaf.Get(), "x", kKeyAllAccess, below.Receive()), kErrorKeyDeleted);
    std::string text;
    // The recreated Leaf holds only w, so v is not found.
    EXPECT_EQ(GetString("Software\\Del\\Leaf", "v", &text), kErrorFileNotFound)
        << "values went with the key";

    // An empty sub-key deletes the handle's own key.
    CRegKey again;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Del\\Leaf", kKeyAllAccess, again.Receive()),
              kErrorSuccess);
    // After the delete, `again` is still a handle that its CRegKey closes, which keeps TearDown's
    // count at zero.
    EXPECT_EQ(RegDeleteKey(again.Get(), ""), kErrorSuccess);
    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "Software\\Del"), std::vector<std::string>{});
}

// Each bad path fails with the same status for create, open and delete, and it leaves the out
// handle null. A single trailing separator is allowed. A component of exactly kMaxKeyNameLength
// bytes is accepted, and one byte more is refused.
TEST_F(RegistryTest, BadPathsAndNamesGiveStatusCodesAndNoStrayKeys)
{
    struct CCase
    {
        std::string path;
        RegStatus nCreate;
    };
    const std::string longest(kMaxKeyNameLength, 'k');
    // Leading, doubled and lone separators give kErrorBadPathname. An overlong component or an
    // embedded zero gives kErrorInvalidParameter.
    const CCase cases[] = {
        {"\\Lead", kErrorBadPathname},
        {"A\\\\B", kErrorBadPathname},
        {"A\\B\\\\", kErrorBadPathname},
        {"\\", kErrorBadPathname},
        {"A\\" + longest + "x", kErrorInvalidParameter},
        {std::string("A\0B", 3), kErrorInvalidParameter},
        {"Trailing\\", kErrorSuccess},
        {"A\\" + longest, kErrorSuccess},
    };
    CRegKey base;
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Paths", kKeyAllAccess, base.Receive()),
              kErrorSuccess);
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        CRegKey key;
        EXPECT_EQ(RegCreateKey(base.Get(), c.path, kKeyAllAccess, key.Receive()), c.nCreate);
        // The handle is non-null exactly when the create succeeded.
        EXPECT_EQ(key.Get() != kNullRegHandle, c.nCreate == kErrorSuccess);
        CRegKey opened;
        EXPECT_EQ(RegOpenKey(base.Get(), c.path, kKeyRead, opened.Receive()), c.nCreate);
        // Delete is checked only for the failing paths; the two good keys are kept for the listing
        // below.
        if (c.nCreate != kErrorSuccess)
        {
            EXPECT_EQ(RegDeleteKey(base.Get(), c.path), c.nCreate);
        }
    }
    // Only the two good paths made keys, and the trailing separator made no empty name.
    EXPECT_EQ(SubKeys(base.Get(), ""), (std::vector<std::string>{"A", "Trailing"}));
    EXPECT_EQ(SubKeys(base.Get(), "A"), (std::vector<std::string>{longest}));
    EXPECT_EQ(SubKeys(base.Get(), "Trailing"), std::vector<std::string>{});

    // Value names follow the same limits: the longest allowed name is stored, while one byte more
    // or an embedded zero is refused without storing anything.
    const std::string longestValue(kMaxValueNameLength, 'v');
    EXPECT_EQ(RegSetValue(base.Get(), longestValue, kRegBinary, Bytes("a"), 1), kErrorSuccess);
    EXPECT_EQ(RegSetValue(base.Get(), longestValue + "v", kRegBinary, Bytes("a"), 1),
              kErrorInvalidParameter);
    EXPECT_EQ(RegSetValue(base.Get(), std::string("a\0b", 3), kRegBinary, Bytes("a"), 1),
              kErrorInvalidParameter);
    EXPECT_EQ(ValueNames(base.Get()), (std::vector<std::string>{longestValue}));
}

// Each root is a tree of its own: the same path under each root holds that root's own name as
// data. RegRootFromName takes long and short forms in any case, and gives kNullRegHandle for
// partial, empty or extended names.
TEST_F(RegistryTest, RootsAreSeparateTreesAndNamedBothWays)
{
    const RegHandle roots[] = {kHKeyClassesRoot, kHKeyCurrentUser, kHKeyLocalMachine, kHKeyUsers};
    for (const RegHandle root : roots)
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKey(root, "Shared\\Name", kKeyAllAccess, key.Receive()), kErrorSuccess);
        // Written without a terminating zero, so the read-back below compares by the returned
        // size.
        const std::string data(RegRootName(root));
        ASSERT_EQ(RegSetValue(key.Get(), "root", kRegBinary, Bytes(data), Size(data)),
                  kErrorSuccess);
    }
    for (const RegHandle root : roots)
    {
        CRegKey key;
        ASSERT_EQ(RegOpenKey(root, "Shared\\Name", kKeyRead, key.Receive()), kErrorSuccess);
        char data[32] = {};
        std::uint32_t size = sizeof data;
        ASSERT_EQ(
            RegQueryValue(key.Get(), "root", nullptr, reinterpret_cast<std::uint8_t*>(data), &size),
            kErrorSuccess);
        EXPECT_EQ(std::string(data, size), RegRootName(root));
    }

    const struct
    {
        const char* pszName;
        RegHandle hRoot;
    } names[] = {{"HKEY_CURRENT_USER", kHKeyCurrentUser},
                 {"hkcu", kHKeyCurrentUser},
                 {"HKU", kHKeyUsers},
                 {"hkey_users", kHKeyUsers},
                 {"HKLM", kHKeyLocalMachine},
                 {"HKEY_CLASSES_ROOT", kHKeyClassesRoot},
                 {"HKCR", kHKeyClassesRoot},
                 {"HKEY_CURRENT", kNullRegHandle},
                 {"", kNullRegHandle},
                 {"HKCUX", kNullRegHandle}};
    for (const auto& n : names)
        EXPECT_EQ(RegRootFromName(n.pszName), n.hRoot) << n.pszName;
    // A handle value that is not one of the roots gets an empty name.
    EXPECT_EQ(RegRootName(12), "");
}

// The database path comes from SCRIVEL_REGISTRY_DIR when it is set and non-empty, else from
// XDG_CONFIG_HOME/Scrivel, else from .config/Scrivel under the home directory (root/home here).
// The file is created with mode 0600 inside a folder with mode 0700.
TEST_F(RegistryTest, DatabaseLivesWhereTheEnvironmentSays)
{
    const std::filesystem::path root = m_home.Root();
    struct CCase
    {
        const char* pszRegistryDir;
        const char* pszConfig;
        std::filesystem::path expected;
    };
    const CCase cases[] = {
        {"reg", "cfg", root / "reg" / "registry.sqlite3"},
        {nullptr, "cfg", root / "cfg" / "Scrivel" / "registry.sqlite3"},
        {"", "cfg", root / "cfg" / "Scrivel" / "registry.sqlite3"},
        {nullptr, nullptr, root / "home" / ".config" / "Scrivel" / "registry.sqlite3"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        if (c.pszRegistryDir != nullptr)
            setenv("SCRIVEL_REGISTRY_DIR",
                   (*c.pszRegistryDir != '\0' ? (root / c.pszRegistryDir).c_str() : ""), 1);
        else
            unsetenv("SCRIVEL_REGISTRY_DIR");
        if (c.pszConfig != nullptr)
            setenv("XDG_CONFIG_HOME", (root / c.pszConfig).c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(RegistryDatabasePath(), c.expected);

        // The first write creates the file and its folders. Storing the expected path makes the
        // read below show which store answered.
        SetString("Software\\Where", "v", c.expected.string());
        ASSERT_TRUE(std::filesystem::is_regular_file(c.expected));
        struct stat st
        {
        };
        ASSERT_EQ(stat(c.expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings are the user's own";
        ASSERT_EQ(stat(c.expected.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::string text;
        EXPECT_EQ(GetString("Software\\Where", "v", &text), kErrorSuccess);
        EXPECT_EQ(text, c.expected.string()) << "each file is a store of its own";
    }
    // The relative XDG_CONFIG_HOME is ignored.
    unsetenv("SCRIVEL_REGISTRY_DIR");
    // A relative XDG_CONFIG_HOME falls back to the home directory, even while SCRIVEL_REGISTRY_DIR
    // is unset.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(RegistryDatabasePath(), root / "home" / ".config" / "Scrivel" / "registry.sqlite3");
}

// A file that is not a sound database of this registry makes every call fail with kErrorBadDb. The
// file stays byte for byte as it was, and no other file appears beside it.
TEST_F(RegistryTest, UnsoundDatabaseFilesAreLeftUntouchedAndRefused)
{
    // A sound database with one value, checkpointed into its main file.
    SetString("Software\\Sound", "v", "x");
    {
        CRegKey key;
        ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Sound", kKeyRead, key.Receive()),
                  kErrorSuccess);
        ASSERT_EQ(RegFlushKey(key.Get()), kErrorSuccess);
    }
    std::string sound = ReadFileBytes(DatabaseFile());
    // The file must be longer than 4096 bytes so that scribbling from that offset leaves the
    // leading bytes intact and damages only the rest.
    ASSERT_GT(sound.size(), 4096u);
    std::string brokenPages = sound;
    // Every byte from offset 4096 on is overwritten with a pattern that varies by position.
    for (std::size_t i = 4096; i < brokenPages.size(); ++i)
        brokenPages[i] = static_cast<char>(0xA5 ^ i);
    // Drops the last 1000 bytes, so the file ends in the middle of its content.
    std::string truncated = sound.substr(0, sound.size() - 1000);
    // Sound databases of another program: quick_check passes, they are just not ours.
    const auto foreign = [this](const char* pszName, bool bWal)
    {
        const std::filesystem::path file = m_home.Root() / pszName;
        // Each call writes a new file under the home root with a table not used by the registry,
        // then returns that file's bytes.
        sqlite3* pDb = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &pDb), SQLITE_OK);
        if (bWal)
        {
            EXPECT_EQ(sqlite3_exec(pDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        EXPECT_EQ(sqlite3_exec(pDb, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pDb);
        return ReadFileBytes(file);
    };
    // Ours in its tables' names, but without the root keys.
    std::string noRoots;
    {
        const std::filesystem::path file = m_home.Root() / "noroots.sqlite3";
        sqlite3* pDb = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &pDb), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(pDb,
                               "CREATE TABLE reg_key(id INTEGER PRIMARY KEY, parent, name);"
                               "CREATE TABLE reg_value(key, name, type, data)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pDb);
        noRoots = ReadFileBytes(file);
    }

    struct CCase
    {
        const char* pszName;
        std::string bytes;
    };
    const CCase cases[] = {
        {"text", "These are not the settings you are looking for.\n"},
        {"broken pages", brokenPages},
        {"truncated", truncated},
        {"another program's database", foreign("other.sqlite3", false)},
        {"another program's database in WAL mode", foreign("other-wal.sqlite3", true)},
        {"tables without root keys", noRoots},
        // Found by the fuzz target: quick_check passes, but the index cannot find a root key.
        {"a root key its index cannot find",
         ReadFileBytes(TestDataDir() / "fuzz" / "settings" / "broken_index.sqlite3")},
        // Found by the fuzz target too: the key table's "id" column has another name.
        {"a column renamed",
         ReadFileBytes(TestDataDir() / "fuzz" / "settings" / "renamed_column.sqlite3")},
    };
    // Each case gets its own folder (bad0, bad1, ...) so that no case sees another case's file.
    int nCase = 0;
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::filesystem::path dir = m_home.Root() / ("bad" + std::to_string(nCase++));
        std::filesystem::create_directories(dir);
        WriteFileBytes(dir / "registry.sqlite3", c.bytes);
        // Points the registry at this case's folder. As the location test shows, the path follows
        // the variable.
        setenv("SCRIVEL_REGISTRY_DIR", dir.c_str(), 1);

        CRegKey key;
        const RegStatus status =
            RegCreateKey(kHKeyCurrentUser, "Software\\Sound", kKeyAllAccess, key.Receive());
        EXPECT_EQ(status, kErrorBadDb);
        EXPECT_EQ(key.Get(), kNullRegHandle);
        // Even a call on a root handle needs the database, so it is refused too.
        EXPECT_EQ(RegSetValue(kHKeyCurrentUser, "v", kRegBinary, Bytes("a"), 1), kErrorBadDb);
        EXPECT_EQ(ReadFileBytes(dir / "registry.sqlite3"), c.bytes) << "the file is never written";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()),
                  1)
            << "no -wal, -shm or journal beside it";
    }
}

// Opening fails with kErrorCantOpen when a folder sits where the database file should be, or when
// the settings folder would have to be made below a regular file. The regular file stays
// unchanged.
TEST_F(RegistryTest, DatabaseThatCannotBeOpenedRefusesEveryOpen)
{
    // A folder where the file should be, and a settings folder below a regular file.
    std::filesystem::create_directories(DatabaseFile());
    CRegKey key;
    EXPECT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\X", kKeyAllAccess, key.Receive()),
              kErrorCantOpen);

    WriteFileBytes(m_home.Root() / "plain", "file");
    setenv("SCRIVEL_REGISTRY_DIR", (m_home.Root() / "plain" / "sub").c_str(), 1);
    EXPECT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\X", kKeyAllAccess, key.Receive()),
              kErrorCantOpen);
    EXPECT_EQ(ReadFileBytes(m_home.Root() / "plain"), "file");
}

// With the database file at mode 0400, reads and read-only opens of existing keys still work.
// Every write, every open asking for write rights, and creating a missing key, even with read
// rights, is refused with kErrorAccessDenied.
TEST_F(RegistryTest, ReadOnlyFileAllowsReadingAndRefusesEveryWrite)
{
    SetString("Software\\Locked", "v", "kept");
    const std::filesystem::path file = DatabaseFile();
    ASSERT_EQ(chmod(file.c_str(), 0400), 0);

    std::string text;
    EXPECT_EQ(GetString("Software\\Locked", "v", &text), kErrorSuccess);
    EXPECT_EQ(text, "kept");

    CRegKey key;
    EXPECT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Locked", kKeyAllAccess, key.Receive()),
              kErrorAccessDenied);
    // Creating a missing key is a write, so it is refused even though only read rights are asked
    // for.
    EXPECT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\New", kKeyRead, key.Receive()),
              kErrorAccessDenied);
    EXPECT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Locked", kKeySetValue, key.Receive()),
              kErrorAccessDenied);
    // The failed opens leave the handle null, so the later Receive() reuses `key` with nothing to
    // close.
    EXPECT_EQ(key.Get(), kNullRegHandle);
    EXPECT_EQ(RegSetValue(kHKeyCurrentUser, "v", kRegBinary, Bytes("a"), 1), kErrorAccessDenied);
    EXPECT_EQ(RegDeleteKey(kHKeyCurrentUser, "Software\\Locked"), kErrorAccessDenied);
    ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, "Software\\Locked", kKeyRead, key.Receive()),
              kErrorSuccess)
        << "an existing key opens for reading";
    // Flushing a key opened only for reading succeeds on the read-only file.
    EXPECT_EQ(RegFlushKey(key.Get()), kErrorSuccess);
    // Closes the handle before the listing and TearDown's count.
    key.Reset();
    // The refused create of Software\New left nothing behind.
    EXPECT_EQ(SubKeys(kHKeyCurrentUser, "Software"), (std::vector<std::string>{"Locked"}));

    // Writable again: writes work again.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    SetString("Software\\Locked", "v", "changed");
    EXPECT_EQ(GetString("Software\\Locked", "v", &text), kErrorSuccess);
    EXPECT_EQ(text, "changed");
}

namespace
{
// A writer process (registry_writer) with pipes for its start signal and its progress lines.
class CWriterProcess
{
public:
    // Spawns SCRIVEL_REGISTRY_WRITER with the tag and count as arguments and the test's
    // environment. The child's stdin reads the start pipe and its stdout feeds the output pipe. If
    // pipe2 fails, the object keeps pid -1 and descriptors -1; if the spawn fails, the pid is -1.
    // Either way Ready returns false.
    CWriterProcess(const std::string& tag, long count)
    {
        int in[2];
        int out[2];
        // O_CLOEXEC keeps the original pipe ends out of the child; only the dup2 copies on stdin
        // and stdout reach it.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string countText = std::to_string(count);
        char* argv[] = {const_cast<char*>(SCRIVEL_REGISTRY_WRITER), const_cast<char*>(tag.c_str()),
                        const_cast<char*>(countText.c_str()), nullptr};
        if (posix_spawn(&m_pid, SCRIVEL_REGISTRY_WRITER, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its copies of the child's ends. Without this, reading the output would
        // never see end-of-file after the child exits.
        close(in[0]);
        close(out[1]);
        m_nStart = in[1];
        m_nOutput = out[0];
    }
    // Kills and reaps a writer still running so that it never outlives the test. Descriptors left
    // at -1 make close fail with EBADF, which changes nothing.
    ~CWriterProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            Wait();
        }
        close(m_nStart);
        close(m_nOutput);
    }
    CWriterProcess(const CWriterProcess&) = delete;
    CWriterProcess& operator=(const CWriterProcess&) = delete;

    // True once the writer has its key open and waits for the start.
    bool Ready()
    {
        // Reads until the "ready" line arrives or the output ends.
        while (m_pid > 0 && !m_bReady && ReadMore())
        {
        }
        return m_bReady;
    }
    // Sends the single start byte. The write's result is discarded on purpose, and `(void)!`
    // silences the unused-result warning.
    void Go() const { (void)!write(m_nStart, "g", 1); }
    // The indexes of the writes reported done, read until `lines` were seen or the output ends.
    std::vector<long> ReadLines(std::size_t lines)
    {
        // Asking for more lines than the writer prints reads on to end-of-file, which comes once
        // the child has exited and its stdout is closed.
        while (m_lines.size() < lines && ReadMore())
        {
        }
        return m_lines;
    }
    // Does not reap the child, so Wait must follow to collect the status.
    void Kill() const { kill(m_pid, SIGKILL); }
    // The raw wait status.
    int Wait()
    {
        int status = -1;
        // After a successful reap, m_pid becomes -1, so the destructor neither kills nor waits
        // again, and a second Wait returns -1.
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return status;
    }

private:
    // Reads what the writer printed; whole lines only. False at the end of its output.
    bool ReadMore()
    {
        char buffer[256];
        const ssize_t n = read(m_nOutput, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n; ++i)
        {
            if (buffer[i] != '\n')
                m_strPartial += buffer[i];
            else if (m_strPartial == "ready")
                m_bReady = true;
            else
                m_lines.push_back(std::stol(m_strPartial));
            if (buffer[i] == '\n')
                m_strPartial.clear();
        }
        return true;
    }

    // -1 when not started, failed or already reaped. Kill, Wait and the destructor act only on a
    // positive pid.
    pid_t m_pid = -1;
    bool m_bReady = false;
    int m_nStart = -1;
    int m_nOutput = -1;
    // Bytes after the last newline, waiting for the rest of their line.
    std::string m_strPartial;
    // Every write index reported so far, in the order printed. ReadLines returns the whole list,
    // not only new lines.
    std::vector<long> m_lines;
};
} // namespace

// Two writers each open the key and wait for the start signal, then are released together. Both
// must exit with 0, all 400 values must hold their own data, and the order the values were made in
// must switch between tags more than once.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceBothSucceed)
{
    constexpr long kWrites = 200;
    CWriterProcess first("a", kWrites);
    CWriterProcess second("b", kWrites);
    // Waiting for both ready lines before either Go makes sure both have the key open before any
    // write starts.
    ASSERT_TRUE(first.Ready() && second.Ready());
    first.Go();
    second.Go();
    const int firstStatus = first.Wait();
    const int secondStatus = second.Wait();
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
    // Reading for one line more than there are writes runs to end-of-output, so a count of exactly
    // kWrites shows that the first writer reported each write once.
    EXPECT_EQ(first.ReadLines(kWrites + 1).size(), std::size_t(kWrites));

    CRegKey key;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Race", kKeyRead, key.Receive()),
              kErrorSuccess);
    const std::vector<std::string> names = ValueNames(key.Get());
    EXPECT_EQ(names.size(), std::size_t(2 * kWrites));
    // Both wrote at once: their values interleave somewhere.
    std::size_t switches = 0;
    for (std::size_t i = 1; i < names.size(); ++i)
        switches += names[i][0] != names[i - 1][0];
    EXPECT_GT(switches, 1u) << "the writers did not overlap";
    for (const char* tag : {"a", "b"})
    {
        for (long i = 0; i < kWrites; ++i)
        {
            std::string text;
            const std::string name = tag + std::to_string(i);
            ASSERT_EQ(GetString("Software\\Race", name, &text), kErrorSuccess) << name;
            EXPECT_EQ(text, std::string(tag) + ":" + std::to_string(i));
        }
    }
}

TEST_F(RegistryTest, WriterKilledMidWayLeavesEveryCommittedValue)
{
    // The count is large so that the writer is still writing when it is killed.
    CWriterProcess writer("k", 1000000);
    ASSERT_TRUE(writer.Ready());
    writer.Go();
    // Waits until at least 200 writes have been reported before the kill.
    ASSERT_GE(writer.ReadLines(200).size(), 200u);
    writer.Kill();
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Lines still in the pipe were printed after their write had been committed, too.
    const std::vector<long> committed = writer.ReadLines(SIZE_MAX);
    ASSERT_GE(committed.size(), 200u);

    // A fresh open checks the whole file before using it.
    CRegKey key;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software\\Race", kKeyRead, key.Receive()),
              kErrorSuccess);
    CRegKeyInfo info;
    ASSERT_EQ(RegQueryInfoKey(key.Get(), &info), kErrorSuccess);
    EXPECT_GE(info.nValues, committed.size());
    EXPECT_LE(info.nValues, committed.size() + 1) << "at most the write under way when killed";
    for (const long i : committed)
    {
        std::string text;
        ASSERT_EQ(GetString("Software\\Race", "k" + std::to_string(i), &text), kErrorSuccess) << i;
        EXPECT_EQ(text, "k:" + std::to_string(i));
    }
    // And it takes writes again.
    SetString("Software\\Race", "after", "yes");
}
