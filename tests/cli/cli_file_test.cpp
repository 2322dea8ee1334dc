// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/strong_format.h"
#include "cli/cli_command.h"
#include "platform/atomic_file.h"
#include "platform/system_calls.h"
#include "tests/support/cli_input.h"
#include "tests/support/file_cipher_fixture.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
const std::string kKeepTail = "Process does not remove original source files.    Using Explorer, "
                              "you should manually delete or store files now.";

// Runs the file commands of scrivel-cli on a private work folder; the password file lives
// outside it, so that folder walks never see it.
class CliFiles : public testing::Test
{
protected:
    struct CRun
    {
        int rc;
        std::string out;
        std::string err;
    };

    CRun Run(std::vector<std::string> args, bool errTerminal = false, const std::string& input = "")
    {
        const CInputPipe in(input);
        std::ostringstream out;
        std::ostringstream err;
        CCliStreams io{in.Fd(), out, err, false, errTerminal};
        const int rc = RunCli(args, io);
        return {rc, out.str(), err.str()};
    }

    std::string Path(const std::string& name) const { return (m_home.Work() / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    // Strong enough that no warning joins what the commands print, and valid at every level.
    std::string PasswordFile(const std::string& password = "Vf3#tramo9") const
    {
        const fs::path pw = m_home.Root() / "password";
        WriteFileBytes(pw, password + "\n");
        return pw.string();
    }
    std::string LevelOf(const std::string& name) const
    {
        return ReadFileBytes(Path(name)).substr(0, 4);
    }

    CTestHome m_home;
};
} // namespace

TEST_F(CliFiles, EncryptAndDecryptSelectedFiles)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("a.txt", "alpha");
    const std::string b = Write("b.bin", std::string("\0\1\2", 3));
    CRun run = Run({"encrypt", "--password-file", pw, a, b, Path("old.vbn")});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "2 files encrypted.\n" + kKeepTail + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LevelOf("a_.txt.vbn"), "\x02\0\0\0"s) << "strong by default";
    EXPECT_EQ(LevelOf("b_.bin.vbn"), "\x02\0\0\0"s);
    EXPECT_EQ(fs::status(Path("a_.txt.vbn")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::remove(a);
    fs::remove(b);
    run = Run({"decrypt", "--password-file", pw, Path("a_.txt.vbn"), Path("b_.bin.vbn"), a});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "2 files decrypted.\n\nProcess complete.\n");
    EXPECT_EQ(ReadFileBytes(a), "alpha");
    EXPECT_EQ(ReadFileBytes(b), std::string("\0\1\2", 3));
}

// The levels of earlier versions still write exactly what those versions wrote (the files of
// tests/data), and read them back.
TEST_F(CliFiles, HighAndModerateWriteTheFilesOfEarlierVersions)
{
    const std::string plain = ReadFileBytes(TestDataDir() / "golden_plain.bin");
    const struct
    {
        const char* level;
        const char* golden;
        std::string password; // as typed: UTF-8
    } cases[] = {
        {"moderate", "golden_moderate.vbn", "Zq"},
        {"high", "golden_high.vbn", "p\xC3\xA4ss w0rd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        const std::string pw = PasswordFile(c.password);
        const std::string source = Write("Golden notes.txt", plain);
        CRun run = Run({"encrypt", "--level", c.level, "--wipe", "--password-file", pw, source});
        ASSERT_EQ(run.rc, 0) << run.err;
        EXPECT_TRUE(ReadFileBytes(Path("Golden notes_.txt.vbn")) ==
                    ReadFileBytes(TestDataDir() / c.golden));
        EXPECT_FALSE(fs::exists(source));

        fs::remove(Path("Golden notes_.txt.vbn"));
        fs::copy_file(TestDataDir() / c.golden, Path(c.golden));
        run = Run({"decrypt", "--password-file", pw, Path(c.golden)});
        ASSERT_EQ(run.rc, 0) << run.err;
        EXPECT_TRUE(ReadFileBytes(source) == plain);
        fs::remove(Path(c.golden));
        fs::remove(source);
    }
}

// Decrypting hands each file the password in its level's form: Windows-1252 bytes to a High
// file, UTF-8 bytes to a Strong one. A wrong password on Strong files writes nothing.
TEST_F(CliFiles, AFolderOfBothLevelsDecryptsWithOnePassword)
{
    const std::string pw = PasswordFile("caf\xC3\xA9 au lait");
    Write("high.txt", "from an earlier version");
    ASSERT_EQ(
        Run({"encrypt", "--level", "high", "--wipe", "--password-file", pw, Path("high.txt")}).rc,
        0);
    const std::map<std::string, std::string> strong = {
        {"one.txt", "first"}, {"two.txt", "second"}, {"three", std::string(70000, 't')}};
    for (const auto& [name, bytes] : strong)
        Write(name, bytes);
    const std::string dir = m_home.Work().string();
    CRun run = Run({"encrypt-folder", "--wipe", "--password-file", pw, dir});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "3 files encrypted.\n\nEncryption and source file destruction complete.\n");
    EXPECT_EQ(LevelOf("high_.txt.vbn"), "\x01\0\0\0"s);
    for (const char* name : {"one_.txt.vbn", "two_.txt.vbn", "three.vbn"})
        EXPECT_EQ(LevelOf(name), "\x02\0\0\0"s) << name;

    run = Run({"decrypt-folder", "--password-file", "-", dir}, false, "cafe au lait\n");
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out, "\nNo files were decrypted.\n");
    EXPECT_NE(run.err.find(Path("three.vbn") + "\n\nfailed to decrypt.\nThe password is wrong"),
              std::string::npos)
        << run.err;
    for (const auto& [name, bytes] : strong)
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    EXPECT_FALSE(fs::exists(Path("high.txt")));

    run = Run({"decrypt-folder", "--password-file", pw, dir});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "4 files decrypted.\n\nProcess complete.\n");
    EXPECT_EQ(ReadFileBytes(Path("high.txt")), "from an earlier version");
    for (const auto& [name, bytes] : strong)
        EXPECT_TRUE(ReadFileBytes(Path(name)) == bytes) << name;
}

// A Strong password is any text, which the other levels refuse.
TEST_F(CliFiles, StrongPasswordsNeedNoWindows1252Form)
{
    const std::string pw =
        PasswordFile("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xF0\x9F\x94\x91 twenty-two");
    const std::string a = Write("a.txt", "alpha");
    CRun run = Run({"encrypt", "--level", "high", "--password-file", pw, a});
    EXPECT_EQ(run.rc, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("a_.txt.vbn")));

    run = Run({"encrypt", "--level", "strong", "--wipe", "--password-file", pw, a});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_FALSE(fs::exists(a));
    run = Run({"decrypt", "--password-file", pw, Path("a_.txt.vbn")});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(a), "alpha");
}

// A password that no file of the older levels can have (no Windows-1252 form, or more than 12
// characters) would only decipher such a file into garbage under a made-up name: it is refused.
TEST_F(CliFiles, APasswordNoOlderLevelTakesRefusesTheirFiles)
{
    const struct
    {
        const char* name;
        std::string utf8;       // what the password file holds
        std::string legacyForm; // the bytes the High file is made with
        bool decrypts;
    } cases[] = {
        {"no Windows-1252 form", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026",
         "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026", false},
        {"13 characters", "caf\xC3\xA9 noir 202", "caf\xE9 noir 202", false},
        {"12 characters", "caf\xC3\xA9 noir 20", "caf\xE9 noir 20", true},
    };
    for (const auto& c : cases)
    {
        for (const char* command : {"decrypt", "decrypt-folder"})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            fs::remove_all(m_home.Work());
            fs::create_directories(m_home.Work());
            const std::string vbn =
                Write("old_.txt.vbn", ReferenceVbn("old", ".txt", 1, c.legacyForm, "older"));
            const std::string target = command == "decrypt"s ? vbn : m_home.Work().string();
            const CRun run = Run({command, "--password-file", PasswordFile(c.utf8), target});
            if (c.decrypts)
            {
                EXPECT_EQ(run.rc, 0) << run.err;
                EXPECT_EQ(ReadFileBytes(Path("old.txt")), "older");
                continue;
            }
            EXPECT_EQ(run.rc, 1);
            EXPECT_EQ(run.err, vbn + "\n\nfailed to decrypt.\n");
            EXPECT_FALSE(fs::exists(Path("old.txt")));
            EXPECT_EQ(std::distance(fs::directory_iterator(m_home.Work()), {}), 1);
        }
    }
}

TEST_F(CliFiles, OptionsReachTheCipher)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("abc.txt", "alpha");
    CRun run =
        Run({"encrypt", "--level", "high", "--camouflage", "--wipe", "--password-file", pw, a});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "1 file encrypted.\nEncryption and source file destruction complete.\n");
    EXPECT_FALSE(fs::exists(a));
    const std::string vbn = ReadFileBytes(Path("LMNJv_c_.vbn"));
    EXPECT_EQ(vbn.substr(0, 4), std::string("\1\0\0\0", 4));
    run = Run({"decrypt", "--password-file", pw, Path("LMNJv_c_.vbn")});
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(ReadFileBytes(a), "alpha");
}

TEST_F(CliFiles, FailuresAreNoticesOnStandardErrorAndExitOne)
{
    const std::string pw = PasswordFile();
    const std::string missing = Path("missing.txt");
    CRun run = Run({"encrypt", "--password-file", pw, missing});
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out, "\nNo files were encrypted.\n");
    EXPECT_EQ(run.err, missing + "\n\nfailed to encrypt.\nFile properties may be restricting "
                                 "access.    No encryption provided for hidden or system files.\n");

    run = Run({"encrypt", "--password-file", pw, Path("only.vbn")});
    EXPECT_EQ(run.rc, 0) << "a .vbn path is passed over, not failed";
    EXPECT_EQ(run.out, "\nNo files were encrypted.\n");
}

TEST_F(CliFiles, UsageErrorsExitTwo)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("a.txt", "a");
    const std::vector<std::vector<std::string>> cases = {
        {"encrypt", "--level", "strongest", "--password-file", pw, a},
        {"encrypt", "--password-file", pw},
        {"encrypt", "--shred", "--password-file", pw, a},
        {"decrypt", "--wipe", "--password-file", pw, a},
        {"encrypt-folder", "--password-file", pw, Path("no-such-folder")},
        {"encrypt-folder", "--password-file", pw, a},
        {"decrypt-folder", "--password-file", pw},
        {"encrypt", "--password-file", Path("no-password-file"), a},
    };
    for (const auto& args : cases)
    {
        const CRun run = Run(args);
        EXPECT_EQ(run.rc, 2) << args[1] << " " << args.back();
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadFileBytes(a), "a");
    EXPECT_FALSE(fs::exists(Path("a_.txt.vbn")));
}

TEST_F(CliFiles, FolderCommandsCountWithAndWithoutSubfolders)
{
    const std::string pw = PasswordFile();
    Write("one.txt", "1");
    Write("two.txt", "2");
    Write("three.txt", "3");
    Write("sub/four.txt", "4");
    Write("sub/five.txt", "5");
    const std::string dir = m_home.Work().string();

    CRun run = Run({"encrypt-folder", "--level", "high", "--password-file", pw, dir});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "3 files encrypted.\n\n" + kKeepTail + "\n");
    run = Run({"encrypt-folder", "--subfolders", "--level", "high", "--wipe", "--password-file", pw,
               dir});
    EXPECT_EQ(run.out, "5 files encrypted.\n\nEncryption and source file destruction complete.\n");
    run = Run({"encrypt-folder", "--subfolders", "--level", "high", "--password-file", pw, dir});
    EXPECT_EQ(run.out,
              "\nNo files were encrypted.    Process will not encrypt hidden  or system files.\n");

    run = Run({"decrypt-folder", "--password-file", pw, dir});
    EXPECT_EQ(run.out, "3 files decrypted.\n\nProcess complete.\n");
    run = Run({"decrypt-folder", "--subfolders", "--password-file", pw, dir + "/sub/"});
    EXPECT_EQ(run.out, "2 files decrypted.\n\nProcess complete.\n");
    EXPECT_EQ(ReadFileBytes(Path("sub/five.txt")), "5");
}

TEST_F(CliFiles, ProgressBarOnlyOnATerminal)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("big.bin", std::string(3 << 20, 'x'));
    CRun run = Run({"encrypt", "--password-file", pw, a}, true);
    EXPECT_EQ(run.rc, 0);
    EXPECT_NE(run.err.find("100%"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\r\033[K"), std::string::npos) << "the bar is cleared at the end";
    EXPECT_EQ(run.out.find('['), std::string::npos) << "standard output holds the summary only";

    // A Strong re-run would move the first .vbn to the Trash and say so on standard error.
    fs::remove(Path("big_.bin.vbn"));
    run = Run({"encrypt", "--password-file", pw, a}, false);
    EXPECT_EQ(run.err, "");
}

// A file asking for more than 4 times the usual key derivation is decrypted only with
// --allow-costly-kdf; without it, it is refused and nothing is written.
TEST_F(CliFiles, ACostlyFileNeedsTheOption)
{
    const std::string pw = PasswordFile();
    const std::string a = Path("a.txt");
    // The cost is in the header, which the first chunk authenticates: such a file can only be
    // made by a writer that asks for it, as here through the format's own functions.
    strong::CKeys keys("Vf3#tramo9", {4, 200 * 1024});
    strong::CHeader header;
    strong::CKey key;
    ASSERT_EQ(keys.NewFile(strong::EKind::File, header, key), strong::EStatus::Ok);
    std::array<uint8_t, strong::kNameRecordSize> record{};
    ASSERT_TRUE(strong::MakeNameRecord("a.txt", record).Ok());
    const auto head = header.Serialize();
    std::string image(head.begin(), head.end());
    image.resize(strong::kHeaderSize + record.size() + strong::kTagSize + 6 + strong::kTagSize);
    auto* out = reinterpret_cast<uint8_t*>(image.data()) + strong::kHeaderSize;
    strong::SealChunk(key, strong::ChunkNonce(header, 0, false), record, head,
                      {out, record.size() + strong::kTagSize});
    out += record.size() + strong::kTagSize;
    strong::SealChunk(key, strong::ChunkNonce(header, 1, true),
                      {reinterpret_cast<const uint8_t*>("costly"), 6}, {},
                      {out, 6 + strong::kTagSize});
    const std::string vbn = Write("a_.txt.vbn", image);

    CRun run = Run({"decrypt", "--password-file", pw, vbn});
    EXPECT_EQ(run.rc, kExitSomeFailed);
    EXPECT_NE(run.err.find("--allow-costly-kdf"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(a));
    run = Run({"decrypt", "--allow-costly-kdf", "--password-file", pw, vbn});
    EXPECT_EQ(run.rc, kExitOk) << run.err;
    EXPECT_EQ(ReadFileBytes(a), "costly");
}

// --output-dir puts the results elsewhere than beside the sources, at every level and with
// camouflaged names too; the sources' folder gets nothing.
TEST_F(CliFiles, OutputDirTakesTheResultsElsewhere)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("src/a.txt", "alpha");
    const std::string b = Write("src/b.bin", "beta");
    fs::create_directories(Path("vault"));
    fs::create_directories(Path("plain"));
    for (const char* level : {"strong", "high"})
    {
        CRun run = Run(
            {"encrypt", "--level", level, "--output-dir", Path("vault"), "--password-file", pw, a});
        ASSERT_EQ(run.rc, 0) << level << run.err;
        ASSERT_TRUE(fs::is_regular_file(Path("vault/a_.txt.vbn"))) << level;
        run = Run({"decrypt", "--output-dir=" + Path("plain"), "--password-file", pw,
                   Path("vault/a_.txt.vbn")});
        EXPECT_EQ(run.rc, 0) << level << run.err;
        EXPECT_EQ(ReadFileBytes(Path("plain/a.txt")), "alpha") << level;
        fs::remove(Path("vault/a_.txt.vbn"));
        fs::remove(Path("plain/a.txt"));
    }
    CRun run =
        Run({"encrypt", "--camouflage", "--output-dir", Path("vault"), "--password-file", pw, b});
    ASSERT_EQ(run.rc, 0) << run.err;
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(Path("vault")))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().extension(), ".vbn");
    run = Run({"decrypt", "--output-dir", Path("plain"), "--password-file", pw,
               written.front().string()});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(Path("plain/b.bin")), "beta");
    // The sources' folder holds only the sources.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("src")), fs::directory_iterator()), 2);

    // A folder that is not there (or a file) is a usage error, and nothing is written.
    for (const std::string& bad : {Path("missing"), a, std::string()})
    {
        run = Run({"encrypt", "--output-dir", bad, "--password-file", pw, a});
        EXPECT_EQ(run.rc, 2) << bad;
        EXPECT_NE(run.err.find("--output-dir"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(Path("src/a_.txt.vbn")));
}

// --quiet (before or after the command) drops the summary and the progress bar, never the
// notices; "--" makes "--help" and "-q" file names; --version and -V print the version.
TEST_F(CliFiles, QuietHelpVersionAndTheEndOfOptions)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("a.txt", "alpha");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--quiet", "encrypt", "--password-file", pw, a},
          std::vector<std::string>{"encrypt", "-q", "--password-file", pw, a}})
    {
        fs::remove(Path("a_.txt.vbn"));
        const CRun run = Run(args, true);
        EXPECT_EQ(run.rc, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "") << "no progress bar on a terminal either";
        EXPECT_TRUE(fs::exists(Path("a_.txt.vbn")));
    }
    CRun run = Run({"decrypt", "--quiet", "--password-file", pw, Path("missing_.txt.vbn")});
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "") << "the failure is still told";

    // Files named like options, after "--".
    const std::string dashHelp = Write("--help", "h");
    const std::string dashQ = Write("-q", "q");
    fs::current_path(m_home.Work());
    run = Run({"encrypt", "--password-file", pw, "--", "--help", "-q"});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out.rfind("2 files encrypted.", 0), 0u) << run.out;
    EXPECT_TRUE(fs::exists(Path("--help.vbn")));
    EXPECT_TRUE(fs::exists(Path("-q.vbn")));

    // Every command has its --help, with the options all of them share and the exit statuses.
    for (const char* command : {"version", "encrypt-text", "decrypt-text", "encrypt", "decrypt",
                                "encrypt-folder", "decrypt-folder", "registry"})
    {
        run = Run({command, "--help"});
        EXPECT_EQ(run.rc, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("Usage: scrivel-cli ") + command, 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--quiet"), std::string::npos) << command;
        EXPECT_NE(run.out.find("Exit status"), std::string::npos) << command;
    }
    run = Run({"--help"});
    for (const char* documented : {"--version", "--quiet", "--output-dir", "--  "})
        EXPECT_NE(run.out.find(documented), std::string::npos) << documented;

    for (const char* option : {"--version", "-V"})
    {
        run = Run({option});
        EXPECT_EQ(run.rc, 0);
        EXPECT_EQ(run.out, std::string("scrivel-cli ") + SCRIVEL_VERSION + "\n");
    }
}

// scrivel-cli reports a wipe that did not happen: a changed-meanwhile or unmovable source is
// kept, the summary says so and the exit status is not 0; the .vbn written is complete.
TEST_F(CliFiles, AWipeThatDidNotHappenIsNeverReportedAsDone)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("shared.txt", "in a sticky folder");
    const CSystemCalls sticky = SystemCallsRefusingRenameOf("shared.txt");
    CRun run;
    {
        const CSystemCallsOverride override(sticky);
        run = Run({"encrypt", "--level", "high", "--wipe", "--password-file", pw, a});
    }
    EXPECT_EQ(run.rc, 1);
    EXPECT_EQ(run.out, "1 file encrypted.\n1 source file was not destroyed: see the notices.\n");
    EXPECT_NE(run.err.find("not wiped"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(a), "in a sticky folder");
    EXPECT_EQ(ReadFileBytes(Path("shared_.txt.vbn")),
              ReferenceVbn("shared", ".txt", 1, "Vf3#tramo9", "in a sticky folder"));
}

// encrypt-folder over a folder where a file of other bytes already has the .vbn's name: that
// file goes to the Trash and standard error says so, or, with no Trash, stays while the .vbn is
// written beside it; the count and the exit status are those of a plain run.
TEST_F(CliFiles, EncryptFolderMovesAnOlderFileAtTheVbnsNameToTheTrash)
{
    const std::string pw = PasswordFile();
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    Write("t3/a.dat", "hello\n");
    const std::string older = Write("t3/a_.dat.vbn", "other\n");
    CRun run = Run({"encrypt-folder", "--level", "high", "--password-file", pw, Path("t3")});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "1 file encrypted.\n\n" + kKeepTail + "\n");
    EXPECT_NE(run.err.find(older + "\n\nhad other contents and was moved to the Trash."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(trash / "files" / "a_.dat.vbn"), "other\n");
    EXPECT_EQ(ReadFileBytes(older), ReferenceVbn("a", ".dat", 1, "Vf3#tramo9", "hello\n"));

    WriteFileBytes(older, "other again\n");
    const CSystemCalls noTrash = SystemCallsWithoutTrash();
    {
        const CSystemCallsOverride override(noTrash);
        run = Run({"encrypt-folder", "--level", "high", "--password-file", pw, Path("t3")});
    }
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out, "1 file encrypted.\n\n" + kKeepTail + "\n");
    EXPECT_NE(run.err.find(Path("t3/a_.dat~2.vbn")), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(older), "other again\n");
    EXPECT_EQ(ReadFileBytes(Path("t3/a_.dat~2.vbn")),
              ReferenceVbn("a", ".dat", 1, "Vf3#tramo9", "hello\n"));
}

// --output-dir keeps every rule that loses nothing: decrypting onto a file of other contents in
// the output folder moves it to the Trash (or, with no Trash, writes "name (2).ext"); sources
// of different folders with the same name never replace each other's .vbn there, even with
// --wipe; what a killed run left in the output folder is finished.
TEST_F(CliFiles, OutputDirLosesNothing)
{
    const std::string pw = PasswordFile();
    fs::create_directories(Path("out"));
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";

    // Two sources named a.txt, one .vbn each, at every level; each decrypts to its own source.
    for (const char* level : {"strong", "high"})
    {
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        const std::string one = Write("one/a.txt", "first source");
        const std::string two = Write("two/a.txt", "second source");
        CRun run = Run({"encrypt", "--level", level, "--wipe", "--output-dir", Path("out"),
                        "--password-file", pw, one, two});
        ASSERT_EQ(run.rc, 0) << level << run.err;
        EXPECT_FALSE(fs::exists(one));
        EXPECT_FALSE(fs::exists(two));
        std::vector<std::string> vbns;
        for (const auto& entry : fs::directory_iterator(Path("out")))
            vbns.push_back(entry.path().string());
        ASSERT_EQ(vbns.size(), 2u) << level;
        std::map<std::string, int> seen;
        for (const std::string& vbn : vbns)
        {
            const std::string plain = Path(std::string("plain_") + level);
            fs::remove_all(plain);
            fs::create_directories(plain);
            run = Run({"decrypt", "--output-dir", plain, "--password-file", pw, vbn});
            ASSERT_EQ(run.rc, 0) << level << run.err;
            ++seen[ReadFileBytes(plain + "/a.txt")];
        }
        EXPECT_EQ(seen, (std::map<std::string, int>{{"first source", 1}, {"second source", 1}}))
            << level;
    }
    // A legacy re-run of an unchanged source replaces its own .vbn, nothing more.
    const std::string again = Write("one/b.txt", "same bytes");
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(Run({"encrypt", "--level", "high", "--output-dir", Path("out"), "--password-file",
                       pw, again})
                      .rc,
                  0);
    EXPECT_TRUE(fs::exists(Path("out/b_.txt.vbn")));
    EXPECT_FALSE(fs::exists(Path("out/b_.txt~2.vbn")));

    // Decrypting onto an older file of other contents in the output folder: it goes to the
    // Trash.
    const std::string vbn = Path("out/b_.txt.vbn");
    const std::string older = Write("plain/b.txt", "an older, unrelated text");
    SetLastWrite(older, 1000000000);
    CRun run = Run({"decrypt", "--output-dir", Path("plain"), "--password-file", pw, vbn});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(older), "same bytes");
    EXPECT_EQ(ReadFileBytes(trash / "files" / "b.txt"), "an older, unrelated text");
    EXPECT_NE(run.err.find("moved to the Trash"), std::string::npos) << run.err;

    // No Trash: the other file stays and the result is written beside it in the output folder.
    WriteFileBytes(older, "another unrelated text");
    SetLastWrite(older, 1000000000);
    const CSystemCalls noTrash = SystemCallsWithoutTrash();
    {
        const CSystemCallsOverride override(noTrash);
        run = Run({"decrypt", "--output-dir", Path("plain"), "--password-file", pw, vbn});
    }
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(older), "another unrelated text");
    EXPECT_EQ(ReadFileBytes(Path("plain/b (2).txt")), "same bytes");

    // A partial temporary file a killed run left in the output folder is removed.
    const std::string stale =
        Write(std::string("left/") + CAtomicFile::kTempPrefix + "killed0000000000", "partial");
    run = Run({"decrypt", "--output-dir", Path("left"), "--password-file", pw, vbn});
    ASSERT_EQ(run.rc, 0) << run.err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(ReadFileBytes(Path("left/b.txt")), "same bytes");
}
