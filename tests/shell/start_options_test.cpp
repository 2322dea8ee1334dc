// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor answers before it opens a window: --version and --help on standard output,
// and one plain line and exit status 1 where a display is needed and none can be reached. The
// built program is started as a user would start it from a terminal.
#include "shell/start_options.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct CProgramRun
{
    // Stays at -1 only if the run is never recorded.
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// The program with only the environment given (and a private HOME), its outputs in files.
CProgramRun RunProgram(const CTestHome& home, const std::string& environment,
                       const std::string& arguments)
{
    const std::filesystem::path out = home.Work() / "out.txt";
    const std::filesystem::path err = home.Work() / "err.txt";
    std::filesystem::create_directories(home.Work());
    // env -i starts from an empty environment, so only PATH, HOME, the leak-check switch and the
    // case's own variables reach the program. DISPLAY, for instance, is absent unless a case sets
    // it. Standard input comes from /dev/null.
    const std::string command = "env -i PATH=/usr/bin:/bin HOME='" + home.Root().string() +
                                "' ASAN_OPTIONS=detect_leaks=0 " + environment + " '" +
                                SCRIVEL_PROGRAM + "' " + arguments + " >'" + out.string() +
                                "' 2>'" + err.string() + "' </dev/null";
    const int nStatus = std::system(command.c_str());
    CProgramRun run;
    // A normal exit gives its status. A death by signal is reported as 128 plus the signal number,
    // the way shells report it; SIGSEGV (11), for example, gives 139.
    run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    run.strOut = ReadFileBytes(out);
    run.strErr = ReadFileBytes(err);
    return run;
}
} // namespace

TEST(StartOptions, VersionAndHelpAreAnsweredWithoutADisplay)
{
    CTestHome home;
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    // The expected first line is built from uname's system name and machine, so the test holds on
    // any host.
    const std::string versionLine = std::string("Scrivel ") + SCRIVEL_VERSION + " for " +
                                    system.sysname + " " + system.machine + "\n";
    // "notes.txt --version" shows that the option is still answered when it comes after a file
    // name.
    for (const char* option : {"--version", "-V", "notes.txt --version"})
    {
        const CProgramRun run = RunProgram(home, "", option);
        EXPECT_EQ(run.nExit, 0) << option << ": " << run.strErr;
        // Only the first line is compared exactly; the rest only has to mention the licence.
        EXPECT_EQ(run.strOut.substr(0, versionLine.size()), versionLine) << option;
        EXPECT_NE(run.strOut.find("GPL-3.0-or-later"), std::string::npos) << option;
        EXPECT_EQ(run.strErr, "") << option;
    }
    for (const char* option : {"--help", "-h"})
    {
        const CProgramRun run = RunProgram(home, "", option);
        EXPECT_EQ(run.nExit, 0) << option << ": " << run.strErr;
        // rfind with a start position of 0 matches only at the beginning, so this checks that the
        // output starts with the usage line.
        EXPECT_EQ(run.strOut.rfind("Usage: scrivel [FILE...]\n", 0), 0u) << run.strOut;
        for (const char* documented : {"/p FILE", "/pt FILE", "/dde", "--version", "scrivel-cli"})
            EXPECT_NE(run.strOut.find(documented), std::string::npos) << documented;
        EXPECT_EQ(run.strErr, "") << option;
    }
    // Nothing was installed or written for these answers.
    EXPECT_FALSE(std::filesystem::exists(home.Root() / ".config"));
    EXPECT_FALSE(std::filesystem::exists(home.Root() / ".local"));
}

TEST(StartOptions, NoDisplayGivesOnePlainLineAndStatusOne)
{
    CTestHome home;
    // The first case has no display set. The second points DISPLAY at a server that is not
    // running. The third asks for xcb without a DISPLAY and must still get the "not set" message.
    const struct
    {
        const char* pszEnvironment;
        const char* pszArguments;
        const char* pszExpected;
    } cases[] = {
        {"", "notes.txt",
         "scrivel: no display to open a window on (DISPLAY is not set); "
         "scrivel-cli does the file work without one\n"},
        {"DISPLAY=:8765", "",
         "scrivel: cannot open the display :8765; scrivel-cli does the file "
         "work without one\n"},
        {"QT_QPA_PLATFORM=xcb", "/dde",
         "scrivel: no display to open a window on (DISPLAY is "
         "not set); scrivel-cli does the file work without one\n"},
    };
    for (const auto& c : cases)
    {
        const CProgramRun run = RunProgram(home, c.pszEnvironment, c.pszArguments);
        EXPECT_EQ(run.nExit, CStartOptions::kExitNoDisplay) << c.pszEnvironment;
        EXPECT_EQ(run.strErr, c.pszExpected) << c.pszEnvironment;
        EXPECT_EQ(run.strOut, "") << c.pszEnvironment;
    }
}

TEST(StartOptions, OnlyTheDisplayServersNeedADisplay)
{
    using Args = std::vector<std::string>;
    // A "-platform" argument overrides the platform variable: "-platform xcb" needs a display even
    // with "offscreen" set. A value with options, such as "vnc:size=800x600", is judged by its
    // name. A null or empty value counts as needing a display.
    const struct
    {
        Args arguments;
        const char* pszPlatform;
        bool bNeeds;
    } cases[] = {
        {{}, nullptr, true},
        {{}, "", true},
        {{}, "xcb", true},
        {{}, "wayland", true},
        {{}, "wayland-egl", true},
        {{}, "offscreen", false},
        {{}, "minimal", false},
        {{}, "vnc:size=800x600", false},
        {{"-platform", "offscreen"}, nullptr, false},
        {{"-platform", "xcb"}, "offscreen", true},
        {{"notes.txt"}, "offscreen", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStartOptions::NeedsDisplay(c.arguments, c.pszPlatform), c.bNeeds)
            << (c.pszPlatform ? c.pszPlatform : "(unset)") << " " << c.arguments.size();
    // Arguments that are neither a version nor a help request get an empty answer, as does an
    // empty argument list.
    EXPECT_EQ(CStartOptions::AnswerOf({"notes.txt", "/p"}), "");
    EXPECT_EQ(CStartOptions::AnswerOf({}), "");
}
