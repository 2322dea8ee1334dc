// SPDX-License-Identifier: GPL-3.0-or-later
// The editor started once puts itself in place; the uninstaller it wrote removes it again.
// Both programs run as they do for a user, as separate processes in the test's home.
#include "install/install_paths.h"
#include "tests/support/install_test_helpers.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

// The process environment the child programs are built from; POSIX headers leave it undeclared.
extern char** environ;

namespace
{
// Runs a program with the test's environment plus `extra` ("NAME=value"); its exit code, or -1.
int RunProgram(const std::string& program, const std::vector<std::string>& extra)
{
    // The extra entries come first, ahead of every inherited entry, in the list the child
    // receives.
    std::vector<std::string> environment(extra);
    for (char** p = environ; *p != nullptr; ++p)
        environment.emplace_back(*p);
    // envp points into the strings held by environment, so environment must not change or go away
    // until the spawn is done; both live until the function returns.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string argv0 = program;
    // The programs get only their own name as argument; everything else they are told comes
    // through the environment.
    char* argv[] = {argv0.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn reports failure by its return value; a failed spawn, a failed wait and a child
    // ended by a signal all give -1, which no exit status in 0 to 255 can be.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The keys every finished uninstall must have deleted; the cancel test reads the same table to
// check they are still there.
const std::pair<RegHandle, std::string> kRemovedKeys[] = {
    {kHKeyLocalMachine, CInstallPaths::kUninstallKey},
    {kHKeyLocalMachine, "Software\\Classes\\.vlt"},
    {kHKeyCurrentUser, "Software\\Orvanne\\Scrivel"},
    {kHKeyClassesRoot, "Scrivel.Document"},
    {kHKeyClassesRoot, ".vlt"},
};

// Leaks are looked for by the in-process tests; here only the programs' effects count.
const std::vector<std::string> kChildEnvironment = {
    "QT_QPA_PLATFORM=offscreen",
    "ASAN_OPTIONS=detect_leaks=0",
};

// Each test gets a fresh home and a copy of the built editor in the folder TestProgramFolder
// picks, so the editor's first start installs itself there.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = TestProgramFolder(m_home.Work());
        fs::create_directories(m_folder);
        m_program = m_folder / "scrivel";
        fs::copy_file(SCRIVEL_PROGRAM, m_program);
        // The uninstaller writes its messages to this file instead of showing them; no file means
        // no message was given.
        m_log = m_home.Root() / "uninstall-messages.txt";
    }

    void StartEditorOnce()
    {
        std::vector<std::string> env = kChildEnvironment;
        // ASSERT_EQ in a helper returns only from the helper on failure, so the calling test
        // carries on after a failed start.
        env.push_back("SCRIVEL_EXIT_AFTER_START=1");
        ASSERT_EQ(RunProgram(m_program.string(), env), 0);
    }

    int RunUninstaller(const char* pszAnswer)
    {
        std::vector<std::string> env = kChildEnvironment;
        // The answer the uninstaller's confirmation receives; these tests use "yes" and "cancel".
        env.push_back(std::string("SCRIVEL_UNINSTALL_ANSWER=") + pszAnswer);
        env.push_back("SCRIVEL_UNINSTALL_MESSAGE_LOG=" + m_log.string());
        return RunProgram((m_folder / "UnInstal.exe").string(), env);
    }

    // Splits the log at newline characters; text after the last newline, if any, is not returned
    // as a line.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        if (!fs::exists(m_log))
            return lines;
        const std::string text = ReadFileBytes(m_log);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    fs::path DesktopEntry() const { return m_home.Root() / "data/applications/Scrivel.desktop"; }
    fs::path MimePackage() const
    {
        return m_home.Root() / "data/mime/packages" / CInstallPaths::kMimePackageName;
    }
    fs::path MimeTypeFile() const
    {
        return m_home.Root() / "data/mime" / (std::string(CInstallPaths::kMimeType) + ".xml");
    }
    // Files the editor's start puts in place and a confirmed uninstall removes; the uninstaller
    // itself is not among them.
    std::vector<fs::path> EditorFiles() const
    {
        return {m_program, m_folder / "Scrivel.hlp", m_folder / "Scrivel.cnt", DesktopEntry(),
                MimePackage()};
    }

    CTestHome m_home;
    fs::path m_folder;
    fs::path m_program;
    fs::path m_log;
};
} // namespace

TEST_F(EndToEndTest, EditorInstallsItselfAndTheUninstallerRemovesIt)
{
    StartEditorOnce();

    // Only sizes are compared for the uninstaller, help and contents files the editor copied.
    EXPECT_EQ(fs::file_size(m_folder / "UnInstal.exe"), fs::file_size(BuiltUninstaller()));
    EXPECT_EQ(fs::file_size(m_folder / "Scrivel.hlp"), fs::file_size(SourceHelpFile()));
    EXPECT_EQ(fs::file_size(m_folder / "Scrivel.cnt"), fs::file_size(SourceContentsFile()));
    for (const fs::path& path : EditorFiles())
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, CInstallPaths::kUninstallKey, "App"),
              m_program.string());
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, CInstallPaths::kUninstallKey, "UninstallString"),
              (m_folder / "UnInstal.exe").string());
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, CInstallPaths::kUninstallKey, "DisplayName"),
              "Scrivel");
    EXPECT_EQ(ReadRegString(kHKeyClassesRoot, ".vlt"), "Scrivel.Document");
    // The MIME type file is only there when a system tool built the MIME database, so its removal
    // is checked only if it existed before.
    const bool bMimeTool = fs::exists(MimeTypeFile());

    ASSERT_EQ(RunUninstaller("yes"), 0);

    EXPECT_TRUE(Messages().empty());
    for (const fs::path& path : EditorFiles())
        EXPECT_FALSE(fs::exists(path)) << path;
    if (bMimeTool)
    {
        EXPECT_FALSE(fs::exists(MimeTypeFile()));
    }
    for (const auto& [root, path] : kRemovedKeys)
        EXPECT_FALSE(RegKeyExists(root, path)) << path;
    // The uninstaller is left behind after its own run.
    EXPECT_TRUE(fs::is_regular_file(m_folder / "UnInstal.exe"));
}

TEST_F(EndToEndTest, DeletedDesktopEntryGivesOneMessageAndTheKeysGoAllTheSame)
{
    StartEditorOnce();
    // A desktop entry deleted by hand counts as a file error: exactly one message, yet the
    // program, help file, keys and MIME package still go.
    ASSERT_TRUE(fs::remove(DesktopEntry()));

    ASSERT_EQ(RunUninstaller("yes"), 0);

    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Some errors running Uninstall.  May not have completely extracted.  "
                             "No need to worry though.");
    EXPECT_FALSE(fs::exists(m_program));
    EXPECT_FALSE(fs::exists(m_folder / "Scrivel.hlp"));
    for (const auto& [root, path] : kRemovedKeys)
        EXPECT_FALSE(RegKeyExists(root, path)) << path;
    EXPECT_FALSE(fs::exists(MimePackage()));
}

TEST_F(EndToEndTest, CancelRemovesNothing)
{
    StartEditorOnce();

    // Cancel also exits with 0, so only the untouched files and keys tell it apart from a
    // completed run.
    ASSERT_EQ(RunUninstaller("cancel"), 0);

    EXPECT_TRUE(Messages().empty());
    for (const fs::path& path : EditorFiles())
        EXPECT_TRUE(fs::exists(path)) << path;
    for (const auto& [root, path] : kRemovedKeys)
    {
        // Under the local machine hive only the uninstall key is required to exist after the
        // editor's start; the other local machine entry in the table is not checked here.
        if (root != kHKeyLocalMachine || path == CInstallPaths::kUninstallKey)
        {
            EXPECT_TRUE(RegKeyExists(root, path)) << path;
        }
    }
}
