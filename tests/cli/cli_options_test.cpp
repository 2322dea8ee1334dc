// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"
#include "cli/password_input.h"
#include "tests/support/cli_input.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::string_literals;

namespace
{
// The second member says whether an option takes a value: "--level", "--password-file" and "-o"
// take the next argument or the text after '=', while "--wipe" is a flag, so "--wipe=yes" is
// refused below.
const CCliOption kOptions[] = {
    {"--level", true},
    {"--password-file", true},
    {"-o", true},
    {"--wipe", false},
};

// Standard input and the terminal both hold `input`: a run reads the one it asks.
struct CStreams
{
    CInputPipe in;
    CScriptedTerminal terminal;
    std::ostringstream out;
    std::ostringstream err;
    // Declared after `in`, `out` and `err` because members are built in declaration order, so `io`
    // is made from streams that already exist.
    CCliStreams io{in.Fd(), out, err};

    explicit CStreams(const std::string& input = "", bool isTerminal = false)
        : in(input), terminal(input)
    {
        // With the default false, a read takes standard input (the pipe); with true it asks on
        // `terminal`, and the "no terminal" case below shows a terminal request then fails with no
        // prompt.
        io.inIsTerminal = isTerminal;
        // Points at this object's own member, so `io` can reach the terminal only while this
        // CStreams lives.
        io.pTerminal = &terminal;
    }
};
} // namespace

TEST(CliOptions, ParsesFlagsValuesAndPositionalArguments)
{
    // One CCliArgs serves all three parses; after the second parse "--level" is no longer there,
    // so each Parse replaces what an earlier one found.
    CCliArgs args;
    std::string error;
    // A lone "-" is a positional argument, and positionals keep their order even when options come
    // between them: "a.txt", "-", "b.txt".
    ASSERT_TRUE(args.Parse({"a.txt", "--level", "moderate", "--wipe", "-o", "out", "-", "b.txt"},
                           kOptions, error));
    EXPECT_EQ(args.Value("--level"), "moderate");
    EXPECT_EQ(args.Value("-o"), "out");
    EXPECT_TRUE(args.Has("--wipe"));
    EXPECT_FALSE(args.Has("--password-file"));
    EXPECT_EQ(args.Value("--password-file"), std::nullopt);
    EXPECT_EQ(args.Positional(), (std::vector<std::string>{"a.txt", "-", "b.txt"}));

    // "--" ends the options, so the "--level" and "-o" after it are plain positionals and not
    // options missing their values.
    ASSERT_TRUE(args.Parse({"--password-file=pw", "--", "--level", "-o"}, kOptions, error));
    EXPECT_EQ(args.Value("--password-file"), "pw");
    EXPECT_FALSE(args.Has("--level"));
    EXPECT_EQ(args.Positional(), (std::vector<std::string>{"--level", "-o"}));

    // A value may itself start with '-'.
    ASSERT_TRUE(args.Parse({"--password-file", "-"}, kOptions, error));
    EXPECT_EQ(args.Value("--password-file"), "-");
    EXPECT_TRUE(args.Positional().empty());
}

TEST(CliOptions, RefusesWhatItCannotRead)
{
    // Each argv is one way to fail; every case must make Parse return false and say why in
    // `error`.
    const std::vector<std::string> cases[] = {
        {"--levels", "high"},   // unknown
        {"-x"},                 // unknown short option
        {"--level"},            // missing value
        {"a", "-o"},            // missing value at the end
        {"--wipe=yes"},         // a flag takes no value
        {"-o", "a", "-o", "b"}, // given twice
        {"--wipe", "--wipe"},   // given twice
    };
    for (const auto& argv : cases)
    {
        CCliArgs args;
        std::string error;
        // The argv is printed with a failure so it is clear which case passed when it should not
        // have.
        EXPECT_FALSE(args.Parse(argv, kOptions, error)) << testing::PrintToString(argv);
        EXPECT_FALSE(error.empty());
    }
}

TEST(CliOptions, NoticesAndUsageErrorsGoToStandardError)
{
    CStreams s;
    // "\r\n" becomes "\n" and a final newline is added, so this text comes out as "\nFirst
    // line\nsecond line.\n".
    PrintNotice(s.io, "\r\nFirst line\r\nsecond line.");
    EXPECT_EQ(s.err.str(), "\nFirst line\nsecond line.\n");
    // The message starts with the program and command names, and the call returns the usage exit
    // code.
    EXPECT_EQ(ReportUsageError(s.io, "encrypt-text", "no file to encrypt"), kExitUsage);
    EXPECT_NE(s.err.str().find("scrivel-cli encrypt-text: no file to encrypt\n"),
              std::string::npos);
    EXPECT_TRUE(s.out.str().empty());
}

TEST(CliPassword, ConvertsUtf8ToWindows1252AndChecksTheLength)
{
    struct Case
    {
        std::string typed;
        bool ok;
        std::string bytes;
    };
    // The limits count converted bytes: 2 up to 12 pass, 1 and 13 fail. Twelve two-byte UTF-8
    // characters (24 bytes) become 12 bytes and pass.
    const Case cases[] = {
        {"ab", true, "ab"},
        {"a", false, ""},
        {"", false, ""},
        {"abcdefghijkl", true, "abcdefghijkl"},
        {"abcdefghijklm", false, ""},
        {"caf\xC3\xA9", true, "caf\xE9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", true, "\x80\x80"}, // €€
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9",
         true, std::string(12, '\xE9')}, // 24 UTF-8 bytes, 12 characters
        {"ab\xE2\x82\xAD", false, ""},   // no Windows-1252 byte
        {"ab\xE9", false, ""},           // not UTF-8
        {"ab\0cd"s, false, ""},          // a zero byte would cut the password short
    };
    for (const Case& c : cases)
    {
        CSecretString password;
        std::string error;
        // On failure the password stays empty and `error` is set, so the checks below also hold on
        // the refused cases.
        EXPECT_EQ(ConvertCliPassword(c.typed, password, error), c.ok)
            << testing::PrintToString(c.typed);
        EXPECT_EQ(password.str(), c.bytes);
        EXPECT_EQ(error.empty(), c.ok);
    }
}

TEST(CliPassword, StrongFormKeepsTheUtf8BytesOfAnyText)
{
    struct Case
    {
        std::string typed;
        bool ok;
    };
    // The strong form counts UTF-8 bytes and not characters: 256 bytes pass, and 255 'x' plus one
    // two-byte character is 257 bytes and is refused. Text that has no Windows-1252 form passes
    // too.
    const Case cases[] = {
        {"ab", true},
        {"a", false},
        {"", false},
        {"caf\xC3\xA9", true},                      // kept as UTF-8, not made Windows-1252
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", true}, // Cyrillic: no Windows-1252 form
        {"\xF0\x9F\x98\x80", true},                 // one character, four bytes
        {std::string(256, 'x'), true},
        {std::string(257, 'x'), false},
        {std::string(255, 'x') + "\xC3\xA9", false}, // 257 bytes
        {"ab\xE9", false},                           // not UTF-8
        {"ab\0cd"s, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.typed.substr(0, 20)) + " of " +
                     std::to_string(c.typed.size()) + " bytes");
        // The line ends in "\r\n", yet the password is only the typed text, so the line ending is
        // removed whatever form it takes.
        CStreams s(c.typed + "\r\n");
        CSecretString password;
        std::string error;
        // "-" reads the password from standard input; false asks for no confirmation.
        const CPasswordRequest request{"-", false, EPasswordForm::Strong};
        EXPECT_EQ(ReadCliPassword(s.io, request, password, error), c.ok);
        EXPECT_EQ(password.str(), c.ok ? c.typed : "");
        EXPECT_EQ(error.empty(), c.ok);
    }
}

// A new Strong password: at least 8 characters (not bytes), and a warning on standard error
// when the estimate calls it weak or very weak.
TEST(CliPassword, NewStrongPasswordsFollowThePolicy)
{
    struct Case
    {
        std::string typed;
        bool ok;
        const char* warning; // what standard error starts with, or ""
    };
    // The 8-character minimum counts characters: a case of 12 bytes but only 5 characters is
    // refused.
    const Case cases[] = {
        {"ab", false, ""},
        {"Kx7#qPz", false, ""},                                          // 7 characters
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xF0\x9F\x94\x91", false, ""}, // 5 characters, 12 bytes
        {"password", true, "scrivel-cli: warning: this password is very weak. Common words"},
        {"12345678", true, "scrivel-cli: warning: this password is very weak."},
        {"gravel orbit tulip sermon", true, ""},
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xD0\xBE\xD1\x82 \xF0\x9F\x94\x91 "
         "\xE5\xAF\x86\xE7\xA0\x81 dom",
         true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CStreams s(c.typed + "\n");
        CSecretString password;
        std::string error;
        const CPasswordRequest request{"-", false, EPasswordForm::NewStrong};
        EXPECT_EQ(ReadCliPassword(s.io, request, password, error), c.ok);
        EXPECT_EQ(password.str(), c.ok ? c.typed : "");
        if (!c.ok)
        {
            EXPECT_EQ(error, "at the strong level a new password has at least 8 characters");
        }
        // The first check needs standard error to start with the expected warning; the second
        // needs standard error empty exactly when no warning is expected, so strong passwords
        // print nothing.
        EXPECT_EQ(s.err.str().substr(0, std::string(c.warning).size()), c.warning);
        EXPECT_EQ(s.err.str().empty(), *c.warning == '\0') << s.err.str();
    }
}

TEST(CliPassword, ReadsTheFirstLineOfAFileOrStandardInput)
{
    CTestHome home;
    const auto file = home.Work() / "pw";
    struct Case
    {
        std::string contents;
        bool ok;
        std::string password;
    };
    const Case cases[] = {
        {"Secret12\nsecond line\n", true, "Secret12"},
        {"Secret12\r\n", true, "Secret12"},
        {"Secret12", true, "Secret12"},
        {" spaced \n", true, " spaced "},
        {"\nSecret12\n", false, ""}, // the first line is empty
        {"", false, ""},
        {std::string(5000, 'a'), false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.contents.substr(0, 20)));
        // One file is written over for each case, and each case then reads it two ways.
        WriteFileBytes(file, c.contents);
        // Each case reads once from the file path and once from "-", with the same bytes piped in,
        // so a file and standard input must give the same result.
        for (const bool fromStdin : {false, true})
        {
            // When the path is read, standard input is empty, so nothing can come from the pipe by
            // mistake.
            CStreams s(fromStdin ? c.contents : "");
            CSecretString password;
            std::string error;
            // Confirmation is asked for here, yet neither a file nor "-" ever prompts, as the
            // checks below require.
            const CPasswordRequest request{fromStdin ? "-" : file.string(), true};
            EXPECT_EQ(ReadCliPassword(s.io, request, password, error), c.ok);
            EXPECT_EQ(password.str(), c.password);
            // No prompt when the password comes from a file.
            EXPECT_TRUE(s.err.str().empty());
            EXPECT_TRUE(s.terminal.Prompts().empty());
        }
    }

    CStreams s;
    CSecretString password;
    std::string error;
    // A path that does not exist fails, and the error names the path.
    EXPECT_FALSE(
        ReadCliPassword(s.io, {(home.Work() / "missing").string(), false}, password, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(CliPassword, AsksOnTheTerminalTwiceWhenConfirming)
{
    struct Case
    {
        const char* name;
        std::string typed;
        bool terminal;
        bool confirm;
        bool ok;
        std::string password;
        std::string prompts;
    };
    const Case cases[] = {
        {"confirmed", "Secret12\nSecret12\n", true, true, true, "Secret12",
         "Password: Confirm password: "},
        {"mismatch", "Secret12\nSecret13\n", true, true, false, "", "Password: Confirm password: "},
        {"confirmation missing", "Secret12\n", true, true, false, "",
         "Password: Confirm password: "},
        {"asked once", "Secret12\nother\n", true, false, true, "Secret12", "Password: "},
        {"too short is refused before confirming", "a\na\n", true, true, false, "", "Password: "},
        {"no terminal", "Secret12\nSecret12\n", false, true, false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The typed lines go both to the pipe and to the scripted terminal; `c.terminal` decides
        // which one the read may use.
        CStreams s(c.typed, c.terminal);
        CSecretString password;
        std::string error;
        // With no source given, the password is asked for on the terminal. A password that is too
        // short is refused after the first prompt, before any confirmation is asked for.
        EXPECT_EQ(ReadCliPassword(s.io, {std::nullopt, c.confirm}, password, error), c.ok);
        EXPECT_EQ(password.str(), c.password);
        EXPECT_EQ(s.terminal.Prompts(), c.prompts);
        // Prompts go to the terminal, never to standard error.
        EXPECT_EQ(s.err.str(), "");
        EXPECT_EQ(error.empty(), c.ok);
    }
}
