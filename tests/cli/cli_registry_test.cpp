// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_command.h"
#include "settings/registry.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unistd.h>

namespace
{
struct CRun
{
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Puts "registry" in front of the arguments and runs the command line with the real standard
// input, keeping the exit code and both output streams.
CRun RunRegistryCommand(std::vector<std::string> args)
{
    std::ostringstream out;
    std::ostringstream err;
    CCliStreams io{STDIN_FILENO, out, err};
    args.insert(args.begin(), "registry");
    CRun run;
    run.nExit = RunCli(args, io);
    run.strOut = out.str();
    run.strErr = err.str();
    return run;
}

// Creates every key on `path` that is missing and stores `data` byte for byte under `type`, so the
// tests can also store types and bytes the program would not write itself.
void SetValue(RegHandle root, const std::string& path, const std::string& name, std::uint32_t type,
              const std::string& data)
{
    CRegKey key;
    ASSERT_EQ(RegCreateKey(root, path, kKeyAllAccess, key.Receive()), kErrorSuccess);
    ASSERT_EQ(RegSetValue(key.Get(), name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                          static_cast<std::uint32_t>(data.size())),
              kErrorSuccess);
}

// Adds the terminating zero byte: Sz("ab") is 3 bytes. The "Lines" output below ends in 00, which
// shows that the terminator is stored with the value.
std::string Sz(const std::string& text)
{
    return text + '\0';
}

class CliRegistryTest : public ::testing::Test
{
protected:
    // Each test must end with no registry handle left open, whether by the command or by the
    // helpers.
    void TearDown() override { EXPECT_EQ(RegOpenHandleCount(), 0u); }

    // What the program keeps, with every kind of value.
    static void FillSettings()
    {
        const std::string settings = "Software\\Orvanne\\Scrivel\\Settings";
        SetValue(kHKeyCurrentUser, settings, "BinPath", kRegSz, Sz("/home/u/My \"Docs\"\\x"));
        // This value is only noted in the output with its size: 8 bytes plus the terminator give
        // the "9 bytes" the printout reports.
        SetValue(kHKeyCurrentUser, settings, "usr", kRegSz, Sz("\x8f\x12secret"));
        // The empty name is the key's default value, printed as @.
        SetValue(kHKeyCurrentUser, settings, "", kRegSz, Sz("default"));
        // The 4 bytes are read as a little-endian number, so they print as dword:00000002.
        SetValue(kHKeyCurrentUser, settings, "PreviewPages", kRegDword,
                 std::string("\x02\x00\x00\x00", 4));
        SetValue(kHKeyCurrentUser, settings, "Expand", kRegExpandSz, Sz("$HOME/x"));
        SetValue(kHKeyCurrentUser, settings, "Bin", kRegBinary, std::string("\x00\xff\x10", 3));
        // A newline in the text makes the value print as hex(1) bytes and not as a quoted string.
        SetValue(kHKeyCurrentUser, settings, "Lines", kRegSz, Sz("one\ntwo"));
        // Type 7 with no terminator prints as raw hex(7) bytes, 61,62.
        SetValue(kHKeyCurrentUser, settings, "Odd", 7, "ab");
        SetValue(kHKeyCurrentUser, "Software\\Orvanne\\Scrivel\\Recent File List", "File1", kRegSz,
                 Sz("/home/u/a.vlt"));
        SetValue(kHKeyLocalMachine,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Scrivel", "DisplayName",
                 kRegSz, Sz("Scrivel"));
    }

    CTestHome m_home;
};
} // namespace

TEST_F(CliRegistryTest, PrintsAKeyAndEverythingBelowItAsText)
{
    FillSettings();
    const CRun run = RunRegistryCommand({"HKEY_CURRENT_USER\\Software\\Orvanne"});
    EXPECT_EQ(run.nExit, kExitOk) << run.strErr;
    EXPECT_EQ(run.strErr, "");
    // Each key prints as a bracketed header and its values, then a blank line, and its subkeys
    // follow it, including keys that hold no values. Quotes and backslashes in strings are
    // escaped.
    EXPECT_EQ(run.strOut, "[HKEY_CURRENT_USER\\Software\\Orvanne]\n"
                          "\n"
                          "[HKEY_CURRENT_USER\\Software\\Orvanne\\Scrivel]\n"
                          "\n"
                          "[HKEY_CURRENT_USER\\Software\\Orvanne\\Scrivel\\Recent File List]\n"
                          "\"File1\"=\"/home/u/a.vlt\"\n"
                          "\n"
                          "[HKEY_CURRENT_USER\\Software\\Orvanne\\Scrivel\\Settings]\n"
                          "\"BinPath\"=\"/home/u/My \\\"Docs\\\"\\\\x\"\n"
                          "; \"usr\" holds the remembered password (9 bytes, not shown)\n"
                          "@=\"default\"\n"
                          "\"PreviewPages\"=dword:00000002\n"
                          "\"Expand\"=str(2):\"$HOME/x\"\n"
                          "\"Bin\"=hex:00,ff,10\n"
                          "\"Lines\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"
                          "\"Odd\"=hex(7):61,62\n"
                          "\n");
    // None of the stored bytes of the hidden value reach standard output.
    EXPECT_EQ(run.strOut.find("secret"), std::string::npos);
}

TEST_F(CliRegistryTest, WithoutAPathPrintsEveryRoot)
{
    FillSettings();
    // Short root names and any case work for a path; the whole store has all four roots.
    const CRun one = RunRegistryCommand(
        {"hklm\\software\\MICROSOFT\\Windows\\CurrentVersion\\Uninstall\\Scrivel"});
    EXPECT_EQ(one.nExit, kExitOk);
    EXPECT_EQ(
        one.strOut,
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Scrivel]\n"
        "\"DisplayName\"=\"Scrivel\"\n\n");

    const CRun all = RunRegistryCommand({});
    EXPECT_EQ(all.nExit, kExitOk);
    std::size_t last = 0;
    // The roots must appear in this order, each with its whole subtree inside it: the HKLM
    // printout from above must sit between the HKEY_LOCAL_MACHINE and HKEY_USERS headers.
    for (const char* header : {"[HKEY_CLASSES_ROOT]\n", "[HKEY_CURRENT_USER]\n",
                               "[HKEY_CURRENT_USER\\Software\\Orvanne\\Scrivel\\Settings]\n",
                               "[HKEY_LOCAL_MACHINE]\n", one.strOut.c_str(), "[HKEY_USERS]\n"})
    {
        const std::size_t at = all.strOut.find(header);
        ASSERT_NE(at, std::string::npos) << header;
        // `at` must not be lower than the previous header's position, which checks the order and
        // not only that each header is there.
        EXPECT_GE(at, last) << header;
        last = at;
    }
}

TEST_F(CliRegistryTest, BadUsageMissingKeysAndUnreadableStores)
{
    FillSettings();
    // Keys or values that do not exist give kExitSomeFailed, and the settings path names a value
    // and not a key. A second path, an option, an unknown or missing root, an empty path part and
    // an overlong name give kExitUsage.
    const struct
    {
        std::vector<std::string> args;
        int nExit;
    } cases[] = {
        {{"HKCU\\Software\\Nowhere"}, kExitSomeFailed},
        {{"HKCU\\software\\orvanne\\scrivel\\settings\\usr"}, kExitSomeFailed},
        {{"HKCU\\Software", "HKLM"}, kExitUsage},
        {{"--recursive"}, kExitUsage},
        {{"HKEY_NOWHERE\\Software"}, kExitUsage},
        {{"Software\\Orvanne"}, kExitUsage},
        {{"HKCU\\\\Software"}, kExitUsage},
        {{"HKCU\\Software\\\\Orvanne"}, kExitUsage},
        {{"HKCU\\" + std::string(kMaxKeyNameLength + 1, 'k')}, kExitUsage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.front());
        const CRun run = RunRegistryCommand(c.args);
        EXPECT_EQ(run.nExit, c.nExit);
        // Whatever the error, nothing goes to standard output and something goes to standard
        // error.
        EXPECT_EQ(run.strOut, "");
        EXPECT_NE(run.strErr, "");
    }
    // A trailing separator and a bare root are paths too.
    EXPECT_EQ(RunRegistryCommand({"HKCU\\Software\\Orvanne\\"}).nExit, kExitOk);
    // A bare root with nothing under it still prints its header and a blank line.
    EXPECT_EQ(RunRegistryCommand({"HKU"}).strOut, "[HKEY_USERS]\n\n");

    // A settings file that is no database: an error, and the file as it was.
    const std::filesystem::path file = RegistryDatabasePath();
    std::filesystem::path other = m_home.Root() / "other";
    std::filesystem::create_directories(other);
    WriteFileBytes(other / "registry.sqlite3", "not a database at all");
    // The environment variable sends the command to a different folder, whose file is not a
    // database.
    setenv("SCRIVEL_REGISTRY_DIR", other.c_str(), 1);
    const CRun bad = RunRegistryCommand({});
    EXPECT_EQ(bad.nExit, kExitSomeFailed);
    EXPECT_NE(bad.strErr.find("cannot read the settings"), std::string::npos) << bad.strErr;
    // The broken file is left byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(other / "registry.sqlite3"), "not a database at all");
}

TEST_F(CliRegistryTest, LookingCreatesNoSettingsFile)
{
    const CRun all = RunRegistryCommand({});
    EXPECT_EQ(all.nExit, kExitOk);
    // An empty store still lists the four roots and succeeds, but asking for a key in it fails.
    EXPECT_EQ(
        all.strOut,
        "[HKEY_CLASSES_ROOT]\n\n[HKEY_CURRENT_USER]\n\n[HKEY_LOCAL_MACHINE]\n\n[HKEY_USERS]\n\n");
    const CRun one = RunRegistryCommand({"HKCU\\Software"});
    EXPECT_EQ(one.nExit, kExitSomeFailed);
    // Neither run leaves a settings database behind.
    EXPECT_FALSE(std::filesystem::exists(RegistryDatabasePath()));
}

// Every entry of a folder with its bytes.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& dir)
{
    // Keyed by file name, so the comparison does not depend on the order in which the folder is
    // listed; only the folder's own entries are read, not what lies below them.
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        contents[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return contents;
}

// The names of a folder's entries, and whether each entry's bytes are as they were.
::testing::AssertionResult SameContents(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after)
{
    // Lists every entry now in the folder and marks new or changed ones, so a failure shows a
    // stray -wal, -shm or journal file.
    std::string names;
    for (const auto& entry : after)
        names += " " + entry.first +
                 (before.count(entry.first) == 0           ? " (new)"
                  : before.at(entry.first) != entry.second ? " (changed)"
                                                           : "");
    // The maps decide the result; `names` only explains a failure.
    if (before == after)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the folder now holds" << names;
}

TEST_F(CliRegistryTest, LookingNeverWritesTheSettingsFileNorCreatesAnythingBesideIt)
{
    const std::filesystem::path seeds = TestDataDir() / "fuzz" / "settings";
    const std::string genuine = ReadFileBytes(seeds / "scrivel_registry.sqlite3");
    // Bytes 18 and 19 of an SQLite header are the write and read format versions; 1 means a
    // rollback journal.
    ASSERT_EQ(genuine.substr(18, 2), std::string("\x01\x01", 2)); // rollback journal
    // The same file as the editor leaves it after its last run: in WAL mode, nothing beside it.
    std::string genuineWal = genuine;
    // Setting both to 2 marks the same database as being in WAL mode.
    genuineWal[18] = genuineWal[19] = '\x02';
    const struct
    {
        const char* pszName;
        bool bExists;
        std::string bytes;
        int nExit;
        const char* pszErr; // part of what is printed on the error stream
    } cases[] = {
        {"ours, rollback journal", true, genuine, kExitOk, ""},
        {"ours, WAL at rest", true, genuineWal, kExitOk, ""},
        {"another program's database", true, ReadFileBytes(seeds / "other_program.sqlite3"),
         kExitSomeFailed, "cannot read the settings"},
        {"damaged index", true, ReadFileBytes(seeds / "broken_index.sqlite3"), kExitSomeFailed,
         "cannot read the settings"},
        {"empty", true, "", kExitOk, "No settings stored yet"},
        {"missing", false, "", kExitOk, "No settings stored yet"},
    };
    // Each case gets its own folder, look0 to look5, so no case sees files that an earlier one
    // left.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::filesystem::path dir = m_home.Root() / ("look" + std::to_string(n++));
        std::filesystem::create_directories(dir);
        if (c.bExists)
            WriteFileBytes(dir / "registry.sqlite3", c.bytes);
        setenv("SCRIVEL_REGISTRY_DIR", dir.c_str(), 1);
        // Taken before any run, so that each of the two runs below is compared with the untouched
        // folder.
        const auto before = FolderContents(dir);
        // "" runs the command with no path (the whole store), and "HKCU" runs it on one root.
        for (const char* pszPath : {"", "HKCU"})
        {
            const CRun run = RunRegistryCommand(
                *pszPath == '\0' ? std::vector<std::string>{} : std::vector<std::string>{pszPath});
            EXPECT_EQ(run.nExit, c.nExit) << run.strErr;
            // find("") always returns 0, so a case with an empty `pszErr` places no demand on
            // standard error.
            EXPECT_NE(run.strErr.find(c.pszErr), std::string::npos) << run.strErr;
            if (c.nExit == kExitOk)
            {
                EXPECT_NE(run.strOut.find("[HKEY_CURRENT_USER]\n"), std::string::npos);
            }
            // As it was while this process lives on, not only once it has ended.
            EXPECT_TRUE(SameContents(before, FolderContents(dir)));
        }
    }

    // The other calls still open the file for writing, the very file just looked at too; and
    // looking while the file is in use (its -wal and -shm there) sees what was committed.
    setenv("SCRIVEL_REGISTRY_DIR", (m_home.Root() / "look1").c_str(), 1);
    // look1 is the WAL-at-rest case. Writing there shows that the file just looked at can still be
    // opened for writing.
    SetValue(kHKeyCurrentUser, "Software\\Orvanne\\Scrivel\\Settings", "BinPath", kRegSz, Sz("/w"));
    // Holding a key open keeps the database in use, which is why the -wal file is checked for
    // next.
    CRegKey held;
    ASSERT_EQ(RegOpenKey(kHKeyCurrentUser, "Software", kKeyRead, held.Receive()), kErrorSuccess);
    ASSERT_TRUE(std::filesystem::exists(m_home.Root() / "look1" / "registry.sqlite3-wal"));
    // Reading while another handle holds the file must still find the committed "/w".
    EXPECT_NE(RunRegistryCommand({"HKCU\\Software\\Orvanne\\Scrivel\\Settings"})
                  .strOut.find("\"BinPath\"=\"/w\""),
              std::string::npos);
}

TEST_F(CliRegistryTest, NamesAndLongDataStayReadableAndSafe)
{
    // The key name holds a control byte, and each control byte in a name prints as '?', so nothing
    // raw reaches a terminal.
    const std::string key = "Software\\Odd\x1b[2J";
    SetValue(kHKeyCurrentUser, key, "bell\a", kRegSz, Sz("ok"));
    // The UTF-8 name prints unchanged. The 40 data bytes are too many for one line, so the hex
    // list ends its first line with a backslash and goes on with a two-space indent.
    SetValue(kHKeyCurrentUser, key, "caf\xC3\xA9", kRegBinary, std::string(40, '\x5a'));
    const CRun run = RunRegistryCommand({"HKCU\\Software"});
    EXPECT_EQ(run.nExit, kExitOk);
    EXPECT_EQ(
        run.strOut,
        "[HKEY_CURRENT_USER\\Software]\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Odd?[2J]\n"
        "\"bell?\"=\"ok\"\n"
        "\"caf\xC3\xA9\"=hex:5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,\\\n"
        "  5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a\n"
        "\n");
}
