// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"
#include "cli/cli_command.h"
#include "tests/support/cli_input.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
// The literal is split after \xB7 because a hex escape takes every hex digit that follows it, so
// "\xB730" would become one character; the text is 37 bytes, with \xE9 and the middle dot \xB7 as
// single Windows-1252 bytes.
const std::string kCp1252Text = "Dear Ann,\r\nthe caf\xE9 opens at 10\xB7"
                                "30.\r\n";
// Split for the same reason, since 'e' is a hex digit; each non-ASCII character here is a two-byte
// UTF-8 sequence, so the bytes are not valid Windows-1252 text in the sense the Moderate and High
// checks use.
const std::string kUtf8Text = "Gr\xC3\xBC\xC3\x9F"
                              "e\r\n\xC2\xB7 one\r\n";

// Runs scrivel-cli in a private home with files in its work folder.
class CliText : public testing::Test
{
protected:
    // What one run returned: its exit code, what it wrote to standard output, and its standard
    // error with the terminal prompts appended.
    struct CRun
    {
        int rc;
        std::string out;
        std::string err;
    };

    // `input` is standard input and what is typed on the terminal; the prompts shown there
    // follow standard error.
    CRun Run(std::vector<std::string> args, const std::string& input = "", bool terminal = false)
    {
        // The same input feeds both the pipe used as standard input and the scripted terminal, so
        // one string serves `--password-file -` and typed passwords alike.
        const CInputPipe in(input);
        CScriptedTerminal typed(input);
        std::ostringstream out;
        std::ostringstream err;
        CCliStreams io{in.Fd(), out, err, terminal, false};
        io.pTerminal = &typed;
        const int rc = RunCli(args, io);
        // Prompts are appended after the error text, so a test can check whether "Password: " was
        // ever shown by searching `err`.
        return {rc, out.str(), err.str() + typed.Prompts()};
    }

    // Every name is resolved inside the private home's work folder, so tests never touch real user
    // files.
    std::string Path(const std::string& name) const { return (m_home.Work() / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // Any earlier file of that name is overwritten, which later tests rely on to reset an
        // output.
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    std::string PasswordFile(const std::string& password = "Secret12") const
    {
        // The trailing newline is how a password file is written; the decrypt checks show it is
        // not part of the password.
        return Write("pw", password + "\n");
    }
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

    CTestHome m_home;
};
} // namespace

// Encrypts two files at High and checks the headers, the document sizes, and what each one
// decrypts back to.
TEST_F(CliText, EncryptsBesideTheSourceAndDecryptsBack)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("letter.txt", kCp1252Text);
    const std::string b = Write("notes.final.md", kUtf8Text);

    // Both sources are passed in one run; each document goes beside its source.
    const CRun enc = Run({"encrypt-text", "--level", "high", "--password-file", pw, a, b});
    ASSERT_EQ(enc.rc, kExitOk) << enc.err;
    EXPECT_EQ(enc.err, "");
    // Sources stay as they are.
    EXPECT_EQ(ReadFileBytes(a), kCp1252Text);
    EXPECT_EQ(ReadFileBytes(b), kUtf8Text);
    const std::string vltA = ReadFileBytes(Path("letter.vlt"));
    // The first four bytes are the level (1 for High) and the next four are the text length,
    // little-endian; 37 fits in one byte, so the rest are zero.
    EXPECT_EQ(vltA.substr(0, 8),
              "\x01\x00\x00\x00"s + static_cast<char>(kCp1252Text.size()) + "\x00\x00\x00"s);
    // The body is twice the text length: 8 + 2 * 37 = 82 bytes.
    EXPECT_EQ(vltA.size(), 8 + 2 * kCp1252Text.size());
    // Only the last extension is replaced: "notes.final.md" becomes "notes.final.vlt".
    EXPECT_EQ(ReadFileBytes(Path("notes.final.vlt")).substr(0, 4), "\x01\x00\x00\x00"s);

    // Windows-1252 text loses its middle dot to '*'; UTF-8 text keeps every byte.
    std::string expectedA = kCp1252Text;
    // Exactly one middle dot is present, so `find` cannot return npos here.
    expectedA[expectedA.find('\xB7')] = '*';
    // With -o the text goes to the file and standard output stays empty.
    const CRun toFile =
        Run({"decrypt-text", "--password-file", pw, "-o", Path("a.out"), Path("letter.vlt")});
    ASSERT_EQ(toFile.rc, kExitOk) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFileBytes(Path("a.out")), expectedA);
    const CRun toStdout = Run({"decrypt-text", "--password-file", pw, Path("notes.final.vlt")});
    ASSERT_EQ(toStdout.rc, kExitOk) << toStdout.err;
    EXPECT_EQ(toStdout.out, kUtf8Text);
}

TEST_F(CliText, StrongByDefaultWithAnyTextAsPasswordAndAWrongOneTold)
{
    // Cyrillic has no Windows-1252 bytes, and the password is longer than the other levels allow.
    const std::string strongOnly = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 to the garden";
    // The password file holds UTF-8 bytes, which only the Strong level accepts.
    const std::string pw = PasswordFile(strongOnly);
    const std::string a = Write("letter.txt", kCp1252Text);
    const std::string b = Write("notes.final.md", kUtf8Text);

    const CRun enc = Run({"encrypt-text", "--password-file", pw, a, b});
    ASSERT_EQ(enc.rc, kExitOk) << enc.err;
    // With no --level the documents start with level 2, so Strong is the default.
    for (const char* name : {"letter.vlt", "notes.final.vlt"})
        EXPECT_EQ(ReadFileBytes(Path(name)).substr(0, 4), "\x02\x00\x00\x00"s) << name;

    // Every byte comes back: the Strong level has no middle-dot rule.
    const CRun toFile =
        Run({"decrypt-text", "--password-file", pw, "-o", Path("a.out"), Path("letter.vlt")});
    ASSERT_EQ(toFile.rc, kExitOk) << toFile.err;
    EXPECT_EQ(ReadFileBytes(Path("a.out")), kCp1252Text);
    const CRun toStdout = Run({"decrypt-text", "--password-file", pw, Path("notes.final.vlt")});
    ASSERT_EQ(toStdout.rc, kExitOk) << toStdout.err;
    EXPECT_EQ(toStdout.out, kUtf8Text);

    // "-" reads the password from standard input; here it is the wrong one.
    const CRun wrong =
        Run({"decrypt-text", "--password-file", "-", "-o", Path("wrong.out"), Path("letter.vlt")},
            "Secret12\n");
    EXPECT_EQ(wrong.rc, kExitSomeFailed);
    // Unlike High (see the test below), a wrong password at Strong is detected and reported with
    // the document's name.
    EXPECT_NE(wrong.err.find("letter.vlt: The password is wrong"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.out, "");
    // A failed decryption leaves no partial output file behind.
    EXPECT_FALSE(Exists("wrong.out"));

    // The other levels cannot take such a password, for encrypting or decrypting.
    fs::remove(Path("letter.vlt"));
    const CRun high = Run({"encrypt-text", "--level", "high", "--password-file", pw, a});
    // A password outside Windows-1252 is a usage error, not a per-file failure.
    EXPECT_EQ(high.rc, kExitUsage);
    EXPECT_NE(high.err.find("Windows-1252"), std::string::npos) << high.err;
    EXPECT_FALSE(Exists("letter.vlt"));
    // The golden document is Moderate, so decrypting it with this password is refused the same
    // way.
    const CRun golden = Run({"decrypt-text", "--password-file", pw,
                             (TestDataDir() / "text_moderate_cp1252.vlt").string()});
    EXPECT_EQ(golden.rc, kExitUsage);
    EXPECT_EQ(golden.out, "");
}

// Decrypted text is its owner's alone, at every level: a new file and one it replaces are 0600.
TEST_F(CliText, DecryptedTextIsWrittenForItsOwnerAlone)
{
    const std::string pw = PasswordFile();
    for (const char* level : {"strong", "high", "moderate"})
    {
        // SCOPED_TRACE adds the level to any failure reported inside this loop.
        SCOPED_TRACE(level);
        const std::string a = Write("a.txt", "private\n");
        ASSERT_EQ(Run({"encrypt-text", "--level", level, "--password-file", pw, a}).rc, kExitOk);
        // The first pass decrypts into a fresh file, the second over an existing one.
        for (const bool existing : {false, true})
        {
            if (existing)
            {
                Write("a.out", "readable by all");
                // The replaced file starts world-readable, so a 0600 result shows the permissions
                // were changed rather than kept.
                fs::permissions(Path("a.out"), fs::perms(0644));
            }
            else
                fs::remove(Path("a.out"));
            const CRun run =
                Run({"decrypt-text", "--password-file", pw, "-o", Path("a.out"), Path("a.vlt")});
            ASSERT_EQ(run.rc, kExitOk) << run.err;
            EXPECT_EQ(ReadFileBytes(Path("a.out")), "private\n");
            EXPECT_EQ(fs::status(Path("a.out")).permissions(), fs::perms(0600)) << existing;
        }
        // Each level then starts without an earlier a.vlt in the folder.
        fs::remove(Path("a.vlt"));
    }
}

// A document asking for more than 4 times the usual key derivation is opened only with
// --allow-costly-kdf, and refused before the password is asked for without it.
TEST_F(CliText, ACostlyDocumentNeedsTheOption)
{
    // The document is sealed directly with these parameters, without the CLI, so it carries the
    // costly setting that the CLI has to check.
    const strong::CKdfParams costly{4, 200 * 1024};
    strong::CKeys keys("Secret12", costly);
    std::string image;
    ASSERT_EQ(strong::SealText(keys, "costly\n", image), strong::EStatus::Ok);
    const std::string vlt = Write("costly.vlt", image);

    // Terminal mode with no password file: any prompt would show in `err`.
    const CRun refused = Run({"decrypt-text", vlt}, "Secret12\n", true);
    EXPECT_EQ(refused.rc, kExitSomeFailed);
    EXPECT_EQ(refused.out, "");
    // The absence of "Password: " proves the refusal came before the prompt.
    EXPECT_EQ(refused.err.find("Password: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--allow-costly-kdf"), std::string::npos) << refused.err;

    const CRun allowed = Run({"decrypt-text", "--allow-costly-kdf", vlt}, "Secret12\n", true);
    EXPECT_EQ(allowed.rc, kExitOk) << allowed.err;
    EXPECT_EQ(allowed.out, "costly\n");
}

TEST_F(CliText, ModerateLevelAndPasswordFromStandardInput)
{
    const std::string a = Write("a.txt", "moderate text\n");
    // The password arrives as UTF-8 "passé" on standard input.
    ASSERT_EQ(
        Run({"encrypt-text", "--level", "moderate", "--password-file", "-", a}, "pass\xC3\xA9\n")
            .rc,
        kExitOk);
    // Moderate documents have level 0 in their first four bytes.
    EXPECT_EQ(ReadFileBytes(Path("a.vlt")).substr(0, 4), "\x00\x00\x00\x00"s);

    // The password is taken as Windows-1252 bytes: the record decrypts with "pass\xE9".
    CCodeString record;
    ASSERT_TRUE(ReadVltFile(Path("a.vlt"), record).Ok());
    // One extra byte is allowed because Decrypt also writes a terminating zero, which the expected
    // string below includes.
    std::string out(record.GetCount() + 1, '\0');
    ASSERT_EQ(record.Decrypt("pass\xE9", out), ECodeStringStatus::Ok);
    EXPECT_EQ(out, "moderate text\n"s + '\0');
}

TEST_F(CliText, PasswordAskedOnTheTerminal)
{
    const std::string a = Write("a.txt", "typed\n");
    // The two typed entries differ, so the confirmation fails with a usage error.
    const CRun mismatch = Run({"encrypt-text", a}, "Secret12\nSecret21\n", true);
    EXPECT_EQ(mismatch.rc, kExitUsage);
    EXPECT_NE(mismatch.err.find("do not match"), std::string::npos);
    EXPECT_FALSE(Exists("a.vlt"));

    const CRun ok = Run({"encrypt-text", a}, "Secret12\nSecret12\n", true);
    ASSERT_EQ(ok.rc, kExitOk) << ok.err;
    const CRun dec = Run({"decrypt-text", Path("a.vlt")}, "Secret12\n", true);
    EXPECT_EQ(dec.rc, kExitOk);
    EXPECT_EQ(dec.out, "typed\n");
    // Encrypting asks twice, but decrypting asks only once.
    EXPECT_EQ(dec.err, "Password: "); // asked once when decrypting

    // With no terminal and no password file there is no way to get a password, so it is a usage
    // error.
    const CRun noTerminal = Run({"decrypt-text", Path("a.vlt")}, "Secret12\n", false);
    EXPECT_EQ(noTerminal.rc, kExitUsage);
    EXPECT_EQ(noTerminal.out, "");
}

TEST_F(CliText, RefusesFilesThatAreNotTextOrEmptyAndGoesOn)
{
    const std::string pw = PasswordFile();
    const std::string empty = Write("empty.txt", "");
    // A zero byte inside the data marks the file as binary.
    const std::string binary = Write("image.bin", "ab\0cdef"s);
    // Zeros only: reported first as not text and then as empty, so both notices appear for this
    // one file.
    const std::string zeros = Write("zeros.txt", "\0\0\0"s);
    const std::string good = Write("good.txt", "fine\r\n");
    const CRun run =
        Run({"encrypt-text", "--level", "high", "--password-file", pw, empty, binary, zeros, good});
    // One failure among several files gives kExitSomeFailed, and the good file is still encrypted.
    EXPECT_EQ(run.rc, kExitSomeFailed);
    EXPECT_EQ(run.err,
              "empty.txt is empty and will be ignored.\n"
              "Sorry, image.bin is not a text based file and can't be viewed.    Please refer to "
              "\"Binary vs Text\" section in Help file.\n"
              "Sorry, zeros.txt is not a text based file and can't be viewed.    Please refer to "
              "\"Binary vs Text\" section in Help file.\n"
              "zeros.txt is empty and will be ignored.\n");
    EXPECT_FALSE(Exists("empty.vlt"));
    EXPECT_FALSE(Exists("image.vlt"));
    EXPECT_FALSE(Exists("zeros.vlt"));
    EXPECT_TRUE(Exists("good.vlt"));
}

TEST_F(CliText, TextEndsAtAZeroByteWithinTheLastTwoBytes)
{
    const std::string pw = PasswordFile();
    // A zero byte among the last two bytes ends the text instead of making the file binary, so the
    // output stops before it.
    const std::string a = Write("a.txt", "text\r\n\0"s);
    ASSERT_EQ(Run({"encrypt-text", "--level", "high", "--password-file", pw, a}).rc, kExitOk);
    const CRun dec = Run({"decrypt-text", "--password-file", pw, Path("a.vlt")});
    EXPECT_EQ(dec.out, "text\r\n");
}

TEST_F(CliText, NamesOfTheEncryptedDocuments)
{
    const std::string pw = PasswordFile();
    // The dot in the folder name must not be taken for an extension of a name that has none.
    fs::create_directory(m_home.Work() / "dir.d");
    const std::string noDot = Write("dir.d/README", "read me\n");
    const std::string sameName = Write("dir.d/README.txt", "other\n");
    const std::string vltSource = Write("plain.vlt", "looks encrypted\n");

    const CRun run =
        Run({"encrypt-text", "--level", "high", "--password-file", pw, noDot, sameName, vltSource});
    EXPECT_EQ(run.rc, kExitSomeFailed);
    // "README" gets ".vlt" appended in its own folder; "README.txt" would take the same name
    // and is refused; "plain.vlt" would be replaced by its own encryption and is refused.
    EXPECT_TRUE(Exists("dir.d/README.vlt"));
    EXPECT_FALSE(Exists("dir.vlt"));
    EXPECT_NE(run.err.find("README.txt"), std::string::npos);
    EXPECT_NE(run.err.find("plain.vlt"), std::string::npos);
    // The refused source is left as it was.
    EXPECT_EQ(ReadFileBytes(vltSource), "looks encrypted\n");
    const CRun dec = Run({"decrypt-text", "--password-file", pw, Path("dir.d/README.vlt")});
    EXPECT_EQ(dec.out, "read me\n");
}

TEST_F(CliText, DecryptsTheGoldenDocument)
{
    // The password written to the golden document is "Secret12".
    const std::string pw = PasswordFile("Secret12");
    const CRun run = Run({"decrypt-text", "--password-file", pw,
                          (TestDataDir() / "text_moderate_cp1252.vlt").string()});
    ASSERT_EQ(run.rc, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Dear Ann,\r\nthe caf\xE9 opens at 10*30.\r\n");
}

TEST_F(CliText, WrongPasswordGivesTextOfTheRightLengthAtHigh)
{
    const std::string a = Write("a.txt", kCp1252Text);
    ASSERT_EQ(
        Run({"encrypt-text", "--level", "high", "--password-file", PasswordFile("Secret12"), a}).rc,
        kExitOk);
    const CRun run =
        Run({"decrypt-text", "--password-file", PasswordFile("Secret13"), Path("a.vlt")});
    // High has no password check: a wrong password still succeeds and gives text of the same
    // length, only different bytes.
    EXPECT_EQ(run.rc, kExitOk);
    EXPECT_EQ(run.out.size(), kCp1252Text.size());
    EXPECT_NE(run.out, kCp1252Text);
}

TEST_F(CliText, DamagedOrEmptyDocumentsFailBeforeThePasswordIsAsked)
{
    // No such password file exists, so each case shows the document is checked before any password
    // is read.
    const std::string missingPassword = Path("no-such-password-file");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // "huge" declares 0xFFFFFFFF characters; "cut" declares 3 but carries 2 bytes; "short" is too
    // small for the 8-byte header; "empty" declares zero.
    const Case cases[] = {
        {"huge.vlt", "\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x41\x00"s, "damaged or incomplete"},
        {"cut.vlt", "\x01\x00\x00\x00\x03\x00\x00\x00\x41\x00"s, "damaged or incomplete"},
        {"short.vlt", "\x01\x00\x00"s, "damaged or incomplete"},
        {"empty.vlt", "\x01\x00\x00\x00\x00\x00\x00\x00"s,
         "empty.vlt is empty and will be ignored."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const CRun run =
            Run({"decrypt-text", "--password-file", missingPassword, "-o", Path("out.txt"), path});
        EXPECT_EQ(run.rc, kExitSomeFailed);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No case may create the output file.
        EXPECT_FALSE(Exists("out.txt"));
    }
    // A missing document is a failure of that file, not a usage error.
    const CRun missing = Run({"decrypt-text", "--password-file", missingPassword, Path("x.vlt")});
    EXPECT_EQ(missing.rc, kExitSomeFailed);
}

TEST_F(CliText, UsageErrors)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("a.txt", "text\n");
    // In order: no source; an unknown level; --password given directly; -o for encrypting; no
    // document; two documents; --level for decrypting; a missing password file.
    const std::vector<std::string> cases[] = {
        {"encrypt-text", "--password-file", pw},
        {"encrypt-text", "--level", "low", "--password-file", pw, a},
        {"encrypt-text", "--password", "Secret12", a},
        {"encrypt-text", "-o", "x", "--password-file", pw, a},
        {"decrypt-text", "--password-file", pw},
        {"decrypt-text", "--password-file", pw, "a.vlt", "b.vlt"},
        {"decrypt-text", "--level", "high", "--password-file", pw, "a.vlt"},
        {"encrypt-text", "--password-file", Path("missing-pw"), a},
    };
    for (const auto& args : cases)
    {
        const CRun run = Run(args);
        EXPECT_EQ(run.rc, kExitUsage) << testing::PrintToString(args);
        EXPECT_FALSE(run.err.empty());
    }
    // None of the rejected runs wrote a document.
    EXPECT_FALSE(Exists("a.vlt"));
}

TEST_F(CliText, FailedWriteOfTheOutputKeepsWhatWasThere)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("a.txt", "text\n");
    // The folder takes the document's path, so its commit must fail.
    fs::create_directory(Path("a.vlt")); // a folder where the document should go
    const CRun run = Run({"encrypt-text", "--level", "high", "--password-file", pw, a});
    EXPECT_EQ(run.rc, kExitSomeFailed);
    // The failed write leaves the folder where it was.
    EXPECT_TRUE(fs::is_directory(Path("a.vlt")));
    EXPECT_NE(run.err.find("a.vlt"), std::string::npos);
}

// decrypt-text --output-dir writes NAME.txt into the folder and never replaces a file there;
// it cannot be given with -o.
TEST_F(CliText, DecryptsIntoAnOutputFolderWithoutReplacing)
{
    const std::string pw = PasswordFile();
    const std::string a = Write("notes.txt", "first line\nsecond\n");
    ASSERT_EQ(Run({"encrypt-text", "--password-file", pw, a}).rc, kExitOk);
    fs::create_directory(Path("out"));

    // With --output-dir the name becomes NAME.txt inside the folder, and nothing goes to standard
    // output.
    CRun run = Run(
        {"decrypt-text", "--output-dir", Path("out"), "--password-file", pw, Path("notes.vlt")});
    EXPECT_EQ(run.rc, kExitOk) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(Path("out/notes.txt")), "first line\nsecond\n");

    // The existing output is never replaced, and this is reported.
    Write("out/notes.txt", "kept");
    run = Run(
        {"decrypt-text", "--output-dir", Path("out"), "--password-file", pw, Path("notes.vlt")});
    EXPECT_EQ(run.rc, kExitSomeFailed);
    EXPECT_NE(run.err.find("not replaced"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(Path("out/notes.txt")), "kept");

    // Both -o together with --output-dir and a missing output folder are usage errors.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decrypt-text", "--output-dir", Path("out"), "-o", Path("x"),
                                   "--password-file", pw, Path("notes.vlt")},
          std::vector<std::string>{"decrypt-text", "--output-dir", Path("missing"),
                                   "--password-file", pw, Path("notes.vlt")}})
    {
        run = Run(args);
        EXPECT_EQ(run.rc, kExitUsage) << testing::PrintToString(args);
    }
    EXPECT_FALSE(Exists("x"));
}
