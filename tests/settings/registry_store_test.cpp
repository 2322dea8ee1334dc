// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry_store.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace
{
// Installed through SetAllocator so that every buffer the store asks for comes back null.
char* FailingAllocator(std::size_t)
{
    return nullptr;
}

const std::string kProduct = "Orvanne\\Scrivel\\Settings";
// The path the current-user selector opens, as the hive test checks for kHiveCurrentUser.
const std::string kSettingsPath = "Software\\" + kProduct;

class RegistryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts each report of running short of memory. Tests compare the count to the number of
        // allocations that failed.
        CRegistryStore::SetMemoryFailureHandler([this] { ++m_nMemoryFailures; });
    }
    void TearDown() override
    {
        // Resets the handler and allocator so they do not carry into the next test. The stores in
        // a test body are destroyed by now, so every handle they opened must be closed.
        CRegistryStore::SetMemoryFailureHandler({});
        CRegistryStore::SetAllocator(nullptr);
        EXPECT_EQ(RegOpenHandleCount(), 0u) << "a handle was leaked";
    }

    // Type and bytes of a value, read past the store.
    static RegStatus Raw(RegHandle root, const std::string& path, const std::string& name,
                         std::uint32_t* type, std::string* data)
    {
        // Queries twice: once with a null buffer to learn the size, then with a buffer of that
        // size. The first failing status is returned. On success, data holds exactly the stored
        // bytes, including any terminating zero.
        CRegKey key;
        RegStatus status = RegOpenKey(root, path, kKeyRead, key.Receive());
        std::uint32_t size = 0;
        if (status == kErrorSuccess)
            status = RegQueryValue(key.Get(), name, type, nullptr, &size);
        if (status != kErrorSuccess)
            return status;
        data->assign(size, '\0');
        return RegQueryValue(key.Get(), name, type, reinterpret_cast<std::uint8_t*>(data->data()),
                             &size);
    }

    // Writes bytes of any type straight to the key, creating its path. This puts values the store
    // would not write itself, such as a two-byte DWORD, in place for the tests.
    static void SetRaw(const std::string& path, const std::string& name, std::uint32_t type,
                       const std::string& data)
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKey(kHKeyCurrentUser, path, kKeyAllAccess, key.Receive()),
                  kErrorSuccess);
        ASSERT_EQ(RegSetValue(key.Get(), name, type,
                              reinterpret_cast<const std::uint8_t*>(data.data()),
                              static_cast<std::uint32_t>(data.size())),
                  kErrorSuccess);
    }

    // Opens for reading only, so checking a path never creates it.
    static bool KeyExists(RegHandle root, const std::string& path)
    {
        CRegKey key;
        return RegOpenKey(root, path, kKeyRead, key.Receive()) == kErrorSuccess;
    }

    // Decodes little-endian: byte i goes to bits 8*i. For example, bytes 81 56 34 12 give
    // 0x12345681. The bound of 4 keeps a value of the wrong size from being read past four bytes.
    static std::uint32_t RawDword(const std::string& name)
    {
        std::uint32_t type = 0;
        std::string data;
        EXPECT_EQ(Raw(kHKeyCurrentUser, kSettingsPath, name, &type, &data), kErrorSuccess) << name;
        EXPECT_EQ(type, kRegDword) << name;
        EXPECT_EQ(data.size(), 4u) << name;
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < data.size() && i < 4; ++i)
            n |= std::uint32_t(static_cast<std::uint8_t>(data[i])) << (8 * i);
        return n;
    }

    // HasValues/HasSubKeys give 1 when there is a first entry and 0 when there is none. Each
    // GetNext call returns the name at the position and advances it, ending with 0 after the last.
    // The cap of 100 stops a walk that never reaches 0.
    static std::vector<std::string> Walk(const CRegistryStore& store, bool bValues)
    {
        std::vector<std::string> names;
        int position = bValues ? store.HasValues() : store.HasSubKeys();
        while (position != 0 && names.size() < 100)
            names.push_back(bValues ? store.GetNextValueName(position)
                                    : store.GetNextSubKeyName(position));
        return names;
    }

    CTestHome m_home;
    // How many times the store said it ran short of memory.
    int m_nMemoryFailures = 0;
};
} // namespace

TEST_F(RegistryStoreTest, HiveSelectorsFormRootAndPath)
{
    const struct
    {
        int nHive;
        RegHandle hRoot;
        const char* pszPath;
    } cases[] = {
        {CRegistryStore::kHiveCurrentUser, kHKeyCurrentUser,
         "Software\\Orvanne\\Scrivel\\Settings"},
        {CRegistryStore::kHiveUsers, kHKeyUsers, ".DEFAULT\\Software\\Orvanne\\Scrivel\\Settings"},
        {CRegistryStore::kHiveLocalMachine, kHKeyLocalMachine,
         "SOFTWARE\\Orvanne\\Scrivel\\Settings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszPath);
        {
            // The store lives in an inner scope so that its write is done and its handle closed
            // before Raw reads the value directly.
            CRegistryStore store(kProduct, c.nHive, CRegistryStore::kAccessReadWrite);
            ASSERT_TRUE(store.IsOpen());
            EXPECT_EQ(store.Root(), c.hRoot);
            EXPECT_EQ(store.BasePath(), c.pszPath);
            EXPECT_EQ(store.CurrentPath(), c.pszPath);
            // 3 is the read-write mode; read-only shows as 1.
            EXPECT_EQ(store.Access(), 3u);
            store.Write("hive", c.pszPath);
        }
        std::uint32_t type = 0;
        std::string data;
        ASSERT_EQ(Raw(c.hRoot, c.pszPath, "hive", &type, &data), kErrorSuccess);
        EXPECT_EQ(type, kRegSz);
        // Text is stored as REG_SZ including its terminating zero, so the size is the length plus
        // one.
        EXPECT_EQ(data, std::string(c.pszPath) + '\0') << "the text with its terminating zero";
    }

    // The same selectors through OpenProductKey, keeping the mode.
    CRegistryStore store(kHKeyCurrentUser, "Software\\Other", CRegistryStore::kAccessRead);
    // Moves a read-only store to another hive: the mode stays 1. The value written there by the
    // loop's last case is visible.
    store.OpenProductKey(kProduct, CRegistryStore::kHiveLocalMachine);
    EXPECT_EQ(store.Root(), kHKeyLocalMachine);
    EXPECT_EQ(store.BasePath(), "SOFTWARE\\Orvanne\\Scrivel\\Settings");
    EXPECT_EQ(store.Access(), 1u);
    EXPECT_TRUE(store.ValueExists("hive"));
}

TEST_F(RegistryStoreTest, InvalidSelectorLeavesTheStoreClosed)
{
    {
        CRegistryStore writer(kProduct, CRegistryStore::kHiveCurrentUser,
                              CRegistryStore::kAccessReadWrite);
        // Values exist under the current-user path, so a closed store that finds nothing shows it
        // falls back to no hive.
        writer.Write("usr", "secret");
        EXPECT_EQ(writer.Write("n", 7), kErrorSuccess);
    }
    // None of these values is a selector the store accepts.
    for (const int hive : {3, -1, 100})
    {
        SCOPED_TRACE(hive);
        CRegistryStore store(kProduct, hive, CRegistryStore::kAccessReadWrite);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.Root(), kNullRegHandle);
        EXPECT_EQ(store.BasePath(), "");
        EXPECT_EQ(store.CurrentPath(), "");
        EXPECT_EQ(store.Access(), 0u);
        for (const char* name : {"usr", "n", "", "anything"})
            EXPECT_FALSE(store.ValueExists(name)) << name;
        EXPECT_FALSE(store.SubKeyExists(""));

        std::string text = "default";
        // Text reads return no status; a closed store leaves the default untouched.
        store.Read("usr", text);
        EXPECT_EQ(text, "default");
        int n = 42;
        EXPECT_EQ(store.Read("n", n), kErrorInvalidHandle);
        EXPECT_EQ(n, 42);
        EXPECT_EQ(store.Write("n", 1), kErrorInvalidHandle);
        EXPECT_EQ(store.HasValues(), 0);
        EXPECT_EQ(store.HasSubKeys(), 0);
        // A closed store returns an empty name and sets the position to 0, which ends a walk.
        int position = 1;
        EXPECT_EQ(store.GetNextValueName(position), "");
        EXPECT_EQ(position, 0);
    }
    // An open store that is pointed at selector 3 closes.
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    // Pointing an open store at a bad selector closes it instead of keeping the old key.
    store.OpenProductKey(kProduct, 3);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.ValueExists("usr"));
}

// Each integer is stored as a 4-byte DWORD. Signed types sign-extend (-1 as int8_t becomes
// 0xFFFFFFFF), unsigned types zero-extend, and unsigned long keeps its low 32 bits: 0x100000005
// becomes 5.
TEST_F(RegistryStoreTest, IntegerWritesWidenToADword)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    EXPECT_EQ(store.Write("s8", std::int8_t(-1)), kErrorSuccess);
    EXPECT_EQ(store.Write("u8", std::uint8_t(255)), kErrorSuccess);
    EXPECT_EQ(store.Write("s16", std::int16_t(-2)), kErrorSuccess);
    EXPECT_EQ(store.Write("u16", std::uint16_t(0xFFFE)), kErrorSuccess);
    EXPECT_EQ(store.Write("int", -3), kErrorSuccess);
    EXPECT_EQ(store.Write("unsigned", 0x80000001u), kErrorSuccess);
    EXPECT_EQ(store.Write("long", -4L), kErrorSuccess);
    EXPECT_EQ(store.Write("ulong", 0x100000005UL), kErrorSuccess);

    const struct
    {
        const char* pszName;
        std::uint32_t nDword;
    } expected[] = {
        {"s8", 0xFFFFFFFFu},   {"u8", 255u},         {"s16", 0xFFFFFFFEu},
        {"u16", 0xFFFEu},      {"int", 0xFFFFFFFDu}, {"unsigned", 0x80000001u},
        {"long", 0xFFFFFFFCu}, {"ulong", 5u},
    };
    for (const auto& e : expected)
        EXPECT_EQ(RawDword(e.pszName), e.nDword) << e.pszName;
}

// Reads keep the low bytes of the DWORD. Take 0x12345681: u8 gets 0x81, which as int8_t is -127.
// Both 16-bit types get 0x5681, which stays positive because its top bit is clear.
TEST_F(RegistryStoreTest, IntegerReadsNarrowAndKeepTheVariableOnOtherTypes)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    ASSERT_EQ(store.Write("d", 0x12345681u), kErrorSuccess);
    ASSERT_EQ(store.Write("neg", -2), kErrorSuccess);
    store.Write("text", "17");
    SetRaw(kSettingsPath, "expand", kRegExpandSz, std::string("5") + '\0');
    SetRaw(kSettingsPath, "binary", kRegBinary, "\x01\x02\x03\x04");

    std::uint8_t u8 = 0;
    std::int8_t s8 = 0;
    std::uint16_t u16 = 0;
    std::int16_t s16 = 0;
    int n = 0;
    unsigned int u = 0;
    long l = 0;
    unsigned long ul = 0;
    EXPECT_EQ(store.Read("d", u8), kErrorSuccess);
    EXPECT_EQ(u8, 0x81) << "the lowest byte, higher bytes dropped";
    EXPECT_EQ(store.Read("d", s8), kErrorSuccess);
    EXPECT_EQ(s8, std::int8_t(-127));
    EXPECT_EQ(store.Read("d", u16), kErrorSuccess);
    EXPECT_EQ(u16, 0x5681);
    EXPECT_EQ(store.Read("d", s16), kErrorSuccess);
    EXPECT_EQ(s16, 0x5681);
    EXPECT_EQ(store.Read("d", n), kErrorSuccess);
    EXPECT_EQ(n, 0x12345681);
    EXPECT_EQ(store.Read("neg", u), kErrorSuccess);
    EXPECT_EQ(u, 0xFFFFFFFEu);
    EXPECT_EQ(store.Read("neg", l), kErrorSuccess);
    // A long sign-extends the 32 bits, so 0xFFFFFFFE reads as -2, while unsigned long keeps
    // 0xFFFFFFFE.
    EXPECT_EQ(l, -2L) << "a long reads the DWORD as a signed 32-bit number";
    EXPECT_EQ(store.Read("neg", ul), kErrorSuccess);
    EXPECT_EQ(ul, 0xFFFFFFFEUL);

    // Another type: success and the variable as it was. Missing: not found, unchanged.
    for (const char* name : {"text", "expand", "binary"})
    {
        SCOPED_TRACE(name);
        std::uint8_t keep8 = 9;
        int keep = 1234;
        long keepLong = 0x123456789AL;
        // A value of a non-DWORD type still reports success but leaves the variable as it was, so
        // the status alone does not tell whether anything was read.
        EXPECT_EQ(store.Read(name, keep8), kErrorSuccess);
        EXPECT_EQ(store.Read(name, keep), kErrorSuccess);
        EXPECT_EQ(store.Read(name, keepLong), kErrorSuccess);
        EXPECT_EQ(keep8, 9);
        EXPECT_EQ(keep, 1234);
        EXPECT_EQ(keepLong, 0x123456789AL);
    }
    std::int16_t missing = -77;
    long missingLong = 0x123456789AL;
    // A missing value reports kErrorFileNotFound and changes nothing, for narrow and wide types
    // alike.
    EXPECT_EQ(store.Read("missing", missing), kErrorFileNotFound);
    EXPECT_EQ(store.Read("missing", missingLong), kErrorFileNotFound);
    EXPECT_EQ(missing, -77);
    EXPECT_EQ(missingLong, 0x123456789AL);

    // A DWORD stored short fills only its own bytes; the rest are the variable's.
    SetRaw(kSettingsPath, "short", kRegDword, "\xAA\xBB");
    unsigned int partial = 0x11223344u;
    EXPECT_EQ(store.Read("short", partial), kErrorSuccess);
    // Only the two stored bytes replace the low half of the variable: 0x11223344 with bytes AA BB
    // becomes 0x1122BBAA.
    EXPECT_EQ(partial, 0x1122BBAAu);
}

TEST_F(RegistryStoreTest, TextReadsTakeOnlyPlainStrings)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write("BinPath", std::string("/home/user/My Files"));
    store.Write("empty", "");
    ASSERT_EQ(store.Write("dword", 5), kErrorSuccess);
    SetRaw(kSettingsPath, "expand", kRegExpandSz, std::string("$HOME") + '\0');
    SetRaw(kSettingsPath, "unterminated", kRegSz, "abc");
    SetRaw(kSettingsPath, "zero-size", kRegSz, "");

    std::string text = "old";
    // Names are looked up without regard to case: "binpath" finds "BinPath".
    store.Read("binpath", text);
    EXPECT_EQ(text, "/home/user/My Files");
    store.Read("empty", text);
    EXPECT_EQ(text, "");
    // A REG_SZ with no terminating zero still reads whole.
    store.Read("unterminated", text);
    EXPECT_EQ(text, "abc");
    text = "old";
    // A zero-size REG_SZ reads as empty text, replacing "old".
    store.Read("zero-size", text);
    EXPECT_EQ(text, "");

    // A missing value, a DWORD, and a REG_EXPAND_SZ all leave the string as it was.
    for (const char* name : {"missing", "dword", "expand"})
    {
        std::string kept = "kept";
        store.Read(name, kept);
        EXPECT_EQ(kept, "kept") << name;
    }
    EXPECT_EQ(m_nMemoryFailures, 0);
}

TEST_F(RegistryStoreTest, FloatsPassThroughSixDecimalsAndDoublesRoundTrip)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write("f", 0.1234567f);
    store.Write("d", 0.1);
    std::uint32_t type = 0;
    std::string data;
    ASSERT_EQ(Raw(kHKeyCurrentUser, kSettingsPath, "f", &type, &data), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    // The float is written as text with six decimals, so 0.1234567f is stored as "0.123457". The
    // double keeps enough digits for the exact round trips below.
    EXPECT_EQ(data, std::string("0.123457") + '\0');
    ASSERT_EQ(Raw(kHKeyCurrentUser, kSettingsPath, "d", &type, &data), kErrorSuccess);
    EXPECT_EQ(data, std::string("1.00000000000000006e-01") + '\0');

    float f = 0;
    store.Read("f", f);
    // Reading back gives the rounded 0.123457f, not the value first written.
    EXPECT_EQ(f, 0.123457f);

    // These include a subnormal (DBL_MIN / 4) and negative zero. signbit is checked separately
    // because -0.0 compares equal to 0.0.
    const double doubles[] = {0.1,  -123.456789012345678, 1e-300, DBL_MAX, DBL_MIN / 4,
                              -0.0, 6.02214076e23};
    for (const double d : doubles)
    {
        store.Write("d", d);
        double back = 99;
        store.Read("d", back);
        EXPECT_EQ(back, d) << d;
        EXPECT_EQ(std::signbit(back), std::signbit(d));
    }
    const float floats[] = {-2.5f, 1048576.25f, 3.0e38f};
    for (const float value : floats)
    {
        store.Write("f", value);
        float back = 0;
        store.Read("f", back);
        EXPECT_EQ(back, value) << value;
    }

    // A missing value: the variable's own value goes through the same formatting.
    float missing = 0.1234567f;
    // With the value missing, the float still goes through the six-decimal formatting and comes
    // back as 0.123457f. The double comes back unchanged.
    store.Read("missing", missing);
    EXPECT_EQ(missing, 0.123457f);
    double missingDouble = 0.1234567890123;
    store.Read("missing", missingDouble);
    EXPECT_EQ(missingDouble, 0.1234567890123);
    // Text that is no number reads as 0, the leading number of other text counts.
    store.Write("words", "abc");
    store.Write("lead", "2.5 apples");
    double words = 5;
    // Text with no leading number reads as 0, replacing the 5. "2.5 apples" reads as 2.5.
    store.Read("words", words);
    EXPECT_EQ(words, 0.0);
    float lead = 0;
    store.Read("lead", lead);
    EXPECT_EQ(lead, 2.5f);
}

TEST_F(RegistryStoreTest, DescendAndAscendMoveBelowTheBasePath)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    // At the base path, Ascend keeps the store open and unchanged.
    store.Ascend();
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.CurrentPath(), kSettingsPath) << "Ascend at the base path does nothing";

    // A path of several components is opened, and created, in one step; KeyExists below confirms
    // a\b was made.
    store.Descend("a\\b");
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.CurrentPath(), kSettingsPath + "\\a\\b");
    EXPECT_EQ(store.BasePath(), kSettingsPath);
    EXPECT_EQ(store.Write("deep", 1), kErrorSuccess);
    // Ascend drops one component of the current path.
    store.Ascend();
    EXPECT_EQ(store.CurrentPath(), kSettingsPath + "\\a");
    // Subkey names also match without regard to case.
    EXPECT_TRUE(store.SubKeyExists("B"));
    EXPECT_FALSE(store.ValueExists("deep"));
    store.Ascend();
    EXPECT_EQ(store.CurrentPath(), kSettingsPath);
    store.Ascend();
    EXPECT_EQ(store.CurrentPath(), kSettingsPath);
    EXPECT_TRUE(KeyExists(kHKeyCurrentUser, kSettingsPath + "\\a\\b"));

    // A descent that cannot open closes the store but keeps the base path.
    store.Descend("\\bad");
    // The failed descent clears the root and current path but keeps the base path.
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.BasePath(), kSettingsPath);
    EXPECT_EQ(store.CurrentPath(), "");
    EXPECT_EQ(store.Root(), kNullRegHandle);
}

TEST_F(RegistryStoreTest, ExistenceTestsNeverCreate)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write("usr", "x");
    store.Descend("Child");
    store.Ascend();
    EXPECT_TRUE(store.ValueExists("USR"));
    EXPECT_FALSE(store.ValueExists("other"));
    EXPECT_TRUE(store.SubKeyExists("child"));
    EXPECT_FALSE(store.SubKeyExists("Missing"));
    // A nested missing path is also only checked; the next line confirms that no part of it was
    // created.
    EXPECT_FALSE(store.SubKeyExists("Missing\\Deeper"));
    EXPECT_FALSE(KeyExists(kHKeyCurrentUser, kSettingsPath + "\\Missing"));
}

TEST_F(RegistryStoreTest, EnumerationWalksEveryNameWithOneBasedPositions)
{
    // A freshly created key has neither values nor subkeys, so both report 0.
    CRegistryStore store(kHKeyCurrentUser, "Software\\Walk", CRegistryStore::kAccessReadWrite);
    EXPECT_EQ(store.HasValues(), 0);
    EXPECT_EQ(store.HasSubKeys(), 0);

    // Lengths that go down and up again: the probe with the last name's length as its size
    // answers "more data" for a longer name, which still counts as a further entry.
    const std::vector<std::string> values = {"longest_name", "x", "yy", "", "zzz"};
    for (const std::string& name : values)
        ASSERT_EQ(store.Write(name, 1), kErrorSuccess);
    EXPECT_EQ(store.HasValues(), 1);
    // Values come back in the order they were written, the empty name included.
    EXPECT_EQ(Walk(store, true), values);

    // Positions are one-based: 2 gives the second name and advances to 3. The last position, 5,
    // gives "zzz" and sets 0.
    int position = 2;
    EXPECT_EQ(store.GetNextValueName(position), "x");
    EXPECT_EQ(position, 3);
    position = 5;
    EXPECT_EQ(store.GetNextValueName(position), "zzz");
    EXPECT_EQ(position, 0);

    for (const char* name : {"beta", "Alpha", "gamma\\inner"})
    {
        // Descend creates the subkey, then OpenKey returns to the parent. "gamma\\inner" makes
        // gamma with inner below it.
        store.Descend(name);
        store.OpenKey(kHKeyCurrentUser, "Software\\Walk");
    }
    EXPECT_EQ(store.HasSubKeys(), 1);
    // Only direct children are listed, in case-insensitive order, and inner does not appear.
    EXPECT_EQ(Walk(store, false), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST_F(RegistryStoreTest, FailedAllocationsAreToldOnceEach)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write("BinPath", "/data");
    store.Descend("sub");
    store.Ascend();
    // Installed only after the setup, so the writes and descents above still succeed.
    CRegistryStore::SetAllocator(FailingAllocator);

    std::string text = "kept";
    // The text read, both Has checks, and the subkey name each need a buffer, and each reports its
    // failure once, four in all. On failure the position stays where it was, unlike on a closed
    // store, which sets it to 0.
    store.Read("BinPath", text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(store.HasValues(), 0);
    EXPECT_EQ(store.HasSubKeys(), 0);
    int position = 1;
    EXPECT_EQ(store.GetNextSubKeyName(position), "");
    EXPECT_EQ(position, 1) << "the position does not move";
    EXPECT_EQ(m_nMemoryFailures, 4);

    // Integers need no buffer of their own.
    int n = 3;
    // Integer reads use no allocated buffer, so even a missing value adds no report.
    EXPECT_EQ(store.Read("missing", n), kErrorFileNotFound);
    EXPECT_EQ(m_nMemoryFailures, 4);
}

TEST_F(RegistryStoreTest, DeleteTreeRemovesEveryLevelAndReopensTheCurrentKey)
{
    const std::string tree = "Software\\Orvanne\\Tree";
    {
        // Builds 3×2×3 = 18 leaf keys, each with "leaf", and 6 middle keys, each with "mid". The
        // names mix case.
        CRegistryStore builder(kHKeyCurrentUser, tree, CRegistryStore::kAccessReadWrite);
        for (const char* a : {"A1", "a2", "A3"})
        {
            for (const char* b : {"B1", "b2"})
            {
                for (const char* c : {"C1", "c2", "C3"})
                {
                    builder.OpenKey(kHKeyCurrentUser, tree + "\\" + a + "\\" + b + "\\" + c);
                    EXPECT_EQ(builder.Write("leaf", 1), kErrorSuccess);
                }
                builder.OpenKey(kHKeyCurrentUser, tree + "\\" + a + "\\" + b);
                builder.Write("mid", "m");
            }
        }
    }
    // A sibling of the tree that must survive the deletion.
    SetRaw("Software\\Orvanne\\Keep", "v", kRegSz, std::string("k") + '\0');

    // The current key lies inside the tree, below a Descend.
    CRegistryStore store(kHKeyCurrentUser, tree + "\\a2", CRegistryStore::kAccessReadWrite);
    store.Descend("B1");
    ASSERT_TRUE(store.ValueExists("mid"));
    // DeleteTree returns 0 when the whole tree is gone.
    EXPECT_EQ(store.DeleteTree(kHKeyCurrentUser, tree), 0);

    // Because the current key lay inside the tree, it is created again, empty, and becomes the new
    // base path. That is why the checks below still find Tree, then a2, then B1.
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.Root(), kHKeyCurrentUser);
    EXPECT_EQ(store.BasePath(), tree + "\\a2\\B1")
        << "the previously current key is the base path now";
    EXPECT_EQ(store.CurrentPath(), tree + "\\a2\\B1");
    EXPECT_EQ(store.Access(), 3u);
    EXPECT_FALSE(store.ValueExists("mid")) << "created again, empty";
    EXPECT_EQ(store.HasSubKeys(), 0);
    EXPECT_EQ(store.HasValues(), 0);

    CRegistryStore check(kHKeyCurrentUser, "Software\\Orvanne", CRegistryStore::kAccessRead);
    EXPECT_EQ(Walk(check, false), (std::vector<std::string>{"Keep", "Tree"}));
    check.Descend("Tree");
    EXPECT_EQ(Walk(check, false), std::vector<std::string>{"a2"});
    check.Descend("a2");
    EXPECT_EQ(Walk(check, false), std::vector<std::string>{"B1"});
    EXPECT_TRUE(KeyExists(kHKeyCurrentUser, "Software\\Orvanne\\Keep"));

    // With the current key outside the tree, it stays as it was.
    CRegistryStore outside(kHKeyCurrentUser, "Software\\Orvanne\\Keep",
                           CRegistryStore::kAccessReadWrite);
    // With the current key outside the tree, the tree goes, and the store keeps its key and base
    // path.
    EXPECT_EQ(outside.DeleteTree(kHKeyCurrentUser, tree), 0);
    EXPECT_FALSE(KeyExists(kHKeyCurrentUser, tree));
    EXPECT_TRUE(outside.ValueExists("v"));
    EXPECT_EQ(outside.BasePath(), "Software\\Orvanne\\Keep");
}

TEST_F(RegistryStoreTest, ReadOnlyDatabaseBehavesAsAKeyTheUserMayNotWrite)
{
    {
        CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                             CRegistryStore::kAccessReadWrite);
        store.Write("BinPath", "/kept");
        // Creates nested keys so that a later deletion has levels to walk.
        store.Descend("Sub\\Deeper");
    }
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("SCRIVEL_REGISTRY_DIR")) / "registry.sqlite3";
    // Makes the database file readable only.
    ASSERT_EQ(chmod(file.c_str(), 0400), 0);

    // Read and write rights are refused: closed, silently; the default stays.
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    // A read-write open fails without a memory report; the final check sees a count of 0.
    EXPECT_FALSE(store.IsOpen());
    std::string text = "default";
    store.Read("BinPath", text);
    EXPECT_EQ(text, "default");

    // Reading alone is allowed.
    CRegistryStore reader(kProduct, CRegistryStore::kHiveCurrentUser, CRegistryStore::kAccessRead);
    // A read-only open succeeds, and writes are refused with kErrorAccessDenied.
    ASSERT_TRUE(reader.IsOpen());
    reader.Read("BinPath", text);
    EXPECT_EQ(text, "/kept");
    EXPECT_EQ(reader.Write("n", 1), kErrorAccessDenied);

    // A tree that cannot be deleted ends the walk instead of looping, and reports the failure.
    CRegistryStore deleter(kProduct, CRegistryStore::kHiveCurrentUser, CRegistryStore::kAccessRead);
    // The deletion fails with a nonzero status. It ends instead of retrying the same key, leaves
    // every level, and keeps the store open at its base path.
    EXPECT_NE(deleter.DeleteTree(kHKeyCurrentUser, kSettingsPath), 0);
    EXPECT_TRUE(KeyExists(kHKeyCurrentUser, kSettingsPath + "\\Sub\\Deeper"));
    EXPECT_TRUE(deleter.IsOpen());
    EXPECT_EQ(deleter.BasePath(), kSettingsPath);
    // So does a walk on a key opened without rights (a closed store opens with mode 0).
    EXPECT_NE(store.DeleteTree(kHKeyCurrentUser, kSettingsPath), 0);
    // A closed store's deletion fails too and removes nothing.
    EXPECT_TRUE(KeyExists(kHKeyCurrentUser, kSettingsPath + "\\Sub\\Deeper"));
    EXPECT_EQ(m_nMemoryFailures, 0);
}

TEST_F(RegistryStoreTest, SetAccessReopensTheBasePathWithTheNewMode)
{
    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    ASSERT_EQ(store.Write("n", 5), kErrorSuccess);
    store.Descend("below");
    // SetAccess reopens the base path, so the descent to "below" is dropped.
    store.SetAccess(CRegistryStore::kAccessRead);
    EXPECT_EQ(store.CurrentPath(), kSettingsPath);
    EXPECT_EQ(store.Access(), 1u);
    EXPECT_EQ(store.Write("n", 6), kErrorAccessDenied);
    int n = 0;
    EXPECT_EQ(store.Read("n", n), kErrorSuccess);
    EXPECT_EQ(n, 5);

    // With write rights alone, writing succeeds but querying is denied, and ValueExists reports
    // false for a value that exists.
    store.SetAccess(CRegistryStore::kAccessWrite);
    EXPECT_EQ(store.Write("n", 7), kErrorSuccess);
    EXPECT_EQ(store.Read("n", n), kErrorAccessDenied) << "write rights alone cannot query";
    EXPECT_FALSE(store.ValueExists("n"));

    // Mode 0 still opens the key, but any write is refused.
    store.SetAccess(0);
    EXPECT_TRUE(store.IsOpen()) << "a key opens with no rights at all";
    EXPECT_EQ(store.Write("n", 8), kErrorAccessDenied);

    store.SetAccess(CRegistryStore::kAccessReadWrite);
    // Reads back 7, the value written while the store had write rights alone.
    EXPECT_EQ(store.Read("n", n), kErrorSuccess);
    EXPECT_EQ(n, 7);

    // Close releases the handle; the store holds none until it opens again.
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(RegOpenHandleCount(), 0u);
    EXPECT_EQ(store.Write("n", 9), kErrorInvalidHandle);
    // OpenKey after Close opens the key again; its old value is still there.
    store.OpenKey(kHKeyCurrentUser, kSettingsPath);
    EXPECT_EQ(store.Read("n", n), kErrorSuccess);
    EXPECT_EQ(n, 7);
}

TEST_F(RegistryStoreTest, UnsoundDatabaseLeavesTheStoreClosedAndTheFileAsItWas)
{
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("SCRIVEL_REGISTRY_DIR")) / "registry.sqlite3";
    // The file is not a database the store can open, and it must not be replaced.
    const std::string garbage = "SQLite format 3 - but only in name\n";
    WriteFileBytes(file, garbage);

    CRegistryStore store(kProduct, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    EXPECT_FALSE(store.IsOpen());
    store.Write("BinPath", "/somewhere");
    // Writes fail with a non-success status instead of creating a fresh database.
    EXPECT_NE(store.Write("n", 1), kErrorSuccess);
    std::string text = "default";
    store.Read("BinPath", text);
    EXPECT_EQ(text, "default");
    // DeleteTree reports kErrorBadDb as a number through RegStatusNumber.
    EXPECT_EQ(store.DeleteTree(kHKeyCurrentUser, kSettingsPath), RegStatusNumber(kErrorBadDb));
    EXPECT_EQ(m_nMemoryFailures, 0) << "silently";
    // The store leaves the bytes of the unusable file exactly as they were.
    EXPECT_EQ(ReadFileBytes(file), garbage);
}
