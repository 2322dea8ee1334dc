// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/user_interaction.h"
#include "install/install_paths.h"
#include "install/system_tool.h"
#include "settings/registry_store.h"
#include "tests/support/install_test_helpers.h"
#include "tests/support/test_env.h"
#include "uninstaller/uninstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Unlike the shared test double, notices and messages land in one list, so a test counts every
// report of either kind; no questions are answered here.
class CRecordingUi : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override { m_messages.push_back(text); }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

    std::vector<std::string> m_messages;
};

// Keys the installation steps write and every run must delete, whatever happened to the files.
const std::pair<RegHandle, std::string> kRemovedKeys[] = {
    {kHKeyLocalMachine, CInstallPaths::kUninstallKey},
    {kHKeyLocalMachine, "Software\\Classes\\.vlt"},
    {kHKeyCurrentUser, "Software\\Orvanne\\Scrivel"},
    {kHKeyClassesRoot, "Scrivel.Document"},
    {kHKeyClassesRoot, ".vlt"},
};

// The names the uninstaller removes from the program's folder; anything else there, such as the
// user's notes or the uninstaller, stays.
const char* const kFolderFiles[] = {"VendorInfo.txt", "Install.txt", "Welcome.txt", "Scrivel.hlp",
                                    "Scrivel.cnt",    "Scrivel.GID", "scrivel-cli"};

class UninstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a fake editor file installed by the installation steps, the extra
        // files of the table, one user file outside it, and two more registry values.
        m_folder = TestProgramFolder(m_home.Work());
        fs::create_directories(m_folder);
        m_program = (m_folder / "scrivel").string();
        WriteFileBytes(m_program, "the editor");
        RunInstallationSteps(m_program);
        // What the editor and others leave in the folder and the registry besides.
        for (const char* name :
             {"VendorInfo.txt", "Install.txt", "Welcome.txt", "Scrivel.GID", "scrivel-cli"})
            WriteFileBytes(m_folder / name, name);
        WriteFileBytes(m_folder / "notes.txt", "the user's own file");
        // This store takes the path first and the hive second, unlike the other stores in these
        // tests; the value lies below the user key the uninstaller must delete.
        CRegistryStore settings("Orvanne\\Scrivel\\Settings", CRegistryStore::kHiveCurrentUser,
                                CRegistryStore::kAccessReadWrite);
        settings.Write("BinPath", std::string("/home/ann"));
        // The ShellNew subkey gives the .vlt class key a child, so the key only goes if its whole
        // tree is deleted.
        CRegistryStore machine(kHKeyLocalMachine, "Software\\Classes\\.vlt\\ShellNew",
                               CRegistryStore::kAccessReadWrite);
        machine.Write("NullFile", std::string());
    }

    fs::path DesktopEntry() const { return m_home.Root() / "data/applications/Scrivel.desktop"; }
    fs::path MimePackage() const
    {
        return m_home.Root() / "data/mime/packages" / CInstallPaths::kMimePackageName;
    }
    fs::path Icon() const
    {
        return m_home.Root() / "data/icons/hicolor/48x48/apps" /
               (std::string(CInstallPaths::kAppId) + ".png");
    }
    fs::path MimeTypeFile() const
    {
        return m_home.Root() / "data/mime" / (std::string(CInstallPaths::kMimeType) + ".xml");
    }

    void ExpectKeysGone() const
    {
        for (const auto& [root, path] : kRemovedKeys)
            EXPECT_FALSE(RegKeyExists(root, path)) << path;
    }

    CTestHome m_home;
    fs::path m_folder;
    std::string m_program;
};
} // namespace

TEST_F(UninstallerTest, CompleteRunRemovesEverythingButItself)
{
    // Confirms the set-up really wrote every key and user file, so no later "gone" check can pass
    // merely because the thing was never there.
    for (const auto& [root, path] : kRemovedKeys)
        ASSERT_TRUE(RegKeyExists(root, path)) << path;
    ASSERT_TRUE(fs::exists(DesktopEntry()));
    ASSERT_TRUE(fs::exists(MimePackage()));
    ASSERT_TRUE(fs::exists(Icon()));

    CRecordingUi ui;
    CUninstaller(ui).Run();

    EXPECT_TRUE(ui.m_messages.empty());
    EXPECT_FALSE(fs::exists(m_program));
    // The command-line companion that came with the copy goes with it.
    for (const char* name : kFolderFiles)
        EXPECT_FALSE(fs::exists(m_folder / name)) << name;
    EXPECT_FALSE(fs::exists(DesktopEntry()));
    EXPECT_FALSE(fs::exists(Icon()));
    // Three parent_path steps lead from the 48x48 icon up to the hicolor folder, under which the
    // scalable SVG icon would lie.
    EXPECT_FALSE(fs::exists(Icon().parent_path().parent_path().parent_path() / "scalable/apps" /
                            (std::string(CInstallPaths::kAppId) + ".svg")));
    EXPECT_FALSE(fs::exists(MimePackage()));
    EXPECT_FALSE(fs::exists(MimeTypeFile()));
    ExpectKeysGone();
    // Only the table's names go: the uninstaller and the user's own file stay.
    EXPECT_TRUE(fs::is_regular_file(m_folder / "UnInstal.exe"));
    EXPECT_EQ(ReadFileBytes(m_folder / "notes.txt"), "the user's own file");
}

// The settings file holds nothing but what the editor wrote: once that is removed, the file
// and its folder go too. A value of anything else keeps the file, and the removal makes no key.
TEST_F(UninstallerTest, SettingsFileGoesWhenNothingOfTheUsersIsLeft)
{
    // First round: the database holds only the editor's entries, so the file and the folder
    // holding it both vanish.
    const fs::path database = RegistryDatabasePath();
    ASSERT_TRUE(fs::exists(database));
    CRecordingUi ui;
    CUninstaller(ui).Run();
    EXPECT_FALSE(fs::exists(database));
    EXPECT_FALSE(fs::exists(database.parent_path()));

    // Second round: the classes tree is deleted before the run and another program's value is
    // written, so the database must stay, and deleting the already missing class keys must not
    // create them again.
    RunInstallationSteps(m_program);
    {
        CRegistryStore machine(kHKeyLocalMachine, std::string(), CRegistryStore::kAccessReadWrite);
        (void)machine.DeleteTree(kHKeyLocalMachine, "Software\\Classes");
        CRegistryStore other(kHKeyCurrentUser, "Software\\Other", CRegistryStore::kAccessReadWrite);
        other.Write("Kept", std::string("yes"));
    }
    ASSERT_FALSE(RegKeyExists(kHKeyLocalMachine, "Software\\Classes"));
    CUninstaller(ui).Run();
    ASSERT_TRUE(fs::exists(database));
    ExpectKeysGone();
    EXPECT_FALSE(RegKeyExists(kHKeyLocalMachine, "Software\\Classes"));
    EXPECT_TRUE(RegKeyExists(kHKeyCurrentUser, "Software\\Other"));
}

struct CFileErrorCase
{
    const char* pszName;
    // Damages the freshly installed folder or desktop entry before the run, given the folder and
    // the desktop entry's path.
    void (*pfnPrepare)(const fs::path& folder, const fs::path& desktopEntry);
    // Names of the folder that the sequence, ended by the error, leaves in place.
    std::vector<std::string> kept;
    // Whether the desktop entry still exists after the run.
    bool bDesktopEntryKept;
};

// GoogleTest prints the case by its name in failure output instead of dumping its bytes.
void PrintTo(const CFileErrorCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.pszName;
}

class UninstallerFileErrorTest : public UninstallerTest,
                                 public ::testing::WithParamInterface<CFileErrorCase>
{
};

// Whatever the damage, the run reports exactly one message, still deletes every key and the MIME
// package, and keeps the uninstaller.
TEST_P(UninstallerFileErrorTest, ShowsOneMessageAndRemovesTheKeysAllTheSame)
{
    GetParam().pfnPrepare(m_folder, DesktopEntry());

    CRecordingUi ui;
    CUninstaller(ui).Run();

    ASSERT_EQ(ui.m_messages.size(), 1u);
    EXPECT_EQ(ui.m_messages[0], "Some errors running Uninstall.  May not have completely "
                                "extracted.  No need to worry though.");
    for (const char* name : kFolderFiles)
    {
        // A name must still exist only if it is in the case's kept list; every other table name
        // must be gone.
        const bool bKept = std::find(GetParam().kept.begin(), GetParam().kept.end(), name) !=
                           GetParam().kept.end();
        EXPECT_EQ(fs::exists(m_folder / name), bKept) << name;
    }
    EXPECT_EQ(fs::exists(DesktopEntry()), GetParam().bDesktopEntryKept);
    ExpectKeysGone();
    EXPECT_FALSE(fs::exists(MimePackage()));
    EXPECT_TRUE(fs::exists(m_folder / "UnInstal.exe"));
}

// The cases follow one removal order: the program, then the table's names in order, then the
// desktop entry; an error ends that sequence, keeping the failing name and all after it, while
// keys and the MIME package go anyway.
INSTANTIATE_TEST_SUITE_P(
    Uninstaller, UninstallerFileErrorTest,
    ::testing::Values(
        CFileErrorCase{"DesktopEntryAlreadyDeleted",
                       [](const fs::path&, const fs::path& entry) { fs::remove(entry); },
                       {},
                       false},
        CFileErrorCase{"ProgramFileMissing",
                       [](const fs::path& folder, const fs::path&)
                       { fs::remove(folder / "scrivel"); },
                       {"VendorInfo.txt", "Install.txt", "Welcome.txt", "Scrivel.hlp",
                        "Scrivel.cnt", "Scrivel.GID", "scrivel-cli"},
                       true},
        CFileErrorCase{"FolderUnderATableName",
                       [](const fs::path& folder, const fs::path&)
                       {
                           // A folder under a table name makes removing that name fail, so it and
                           // every later name are kept.
                           fs::remove(folder / "Welcome.txt");
                           fs::create_directory(folder / "Welcome.txt");
                       },
                       {"Welcome.txt", "Scrivel.hlp", "Scrivel.cnt", "Scrivel.GID", "scrivel-cli"},
                       true}),
    [](const ::testing::TestParamInfo<CFileErrorCase>& testCase)
    { return testCase.param.pszName; });

TEST_F(UninstallerTest, SymbolicLinksAreRefusedNotFollowed)
{
    // A help file name that points out of the folder: the link is refused (the one message),
    // and neither the link nor the file it points to is touched.
    const fs::path outside = m_home.Work() / "precious.txt";
    WriteFileBytes(outside, "keep");
    fs::remove(m_folder / "Scrivel.hlp");
    // The symlink takes the real help file's place in the folder.
    fs::create_symlink(outside, m_folder / "Scrivel.hlp");

    CRecordingUi ui;
    CUninstaller(ui).Run();

    EXPECT_EQ(ui.m_messages.size(), 1u);
    EXPECT_EQ(ReadFileBytes(outside), "keep");
    EXPECT_TRUE(fs::is_symlink(m_folder / "Scrivel.hlp"));
    // The program, removed before the help file, is gone all the same.
    EXPECT_FALSE(fs::exists(m_program));
    ExpectKeysGone();
}

TEST_F(UninstallerTest, WithoutAProgramPathNoFileIsRemovedButTheKeysAre)
{
    // An empty value, a bare name, a relative path and the root folder.
    const std::string values[] = {"", "scrivel", "../Scrivel App/scrivel", "/"};
    for (const std::string& value : values)
    {
        // The steps are run again in each round because the previous round deleted the keys; the
        // files were never touched and are still there.
        RunInstallationSteps(m_program);
        {
            CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                                 CRegistryStore::kAccessReadWrite);
            store.Write("App", value);
        }
        CRecordingUi ui;
        CUninstaller(ui).Run();
        // An empty value skips the files silently; a path that is not absolute names no
        // folder to clear and counts as a file error.
        EXPECT_EQ(ui.m_messages.size(), value.empty() ? 0u : 1u) << value;
        EXPECT_TRUE(fs::exists(m_program)) << value;
        EXPECT_TRUE(fs::exists(m_folder / "Scrivel.hlp")) << value;
        EXPECT_TRUE(fs::exists(DesktopEntry())) << value;
        ExpectKeysGone();
    }
}

// Worked example of the expected results: "/opt/Apps/Editor/prog" gives "/opt/Apps/Editor/", while
// a bare name or an empty value gives "/".
TEST(UninstallerFolder, ShownWithItsFinalSlash)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Apps/Editor/prog", "/opt/Apps/Editor/"},
        {"/home/ann/My Programs/scrivel", "/home/ann/My Programs/"},
        {"scrivel", "/"},
        {"", "/"},
    };
    for (const auto& [program, shown] : cases)
        EXPECT_EQ(CUninstaller::FolderShownFor(program), shown) << program;
}

TEST_F(UninstallerTest, InstalledProgramKeepsItsFilesAndTheUserIsTold)
{
    // An editor installed by a package: its help lies in the installation's data folder.
    const fs::path prefix = m_home.Work() / "usr";
    // A package layout under the work folder: the program and its companion in bin, the help file
    // in share/scrivel.
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/scrivel");
    const fs::path program = prefix / "bin/scrivel";
    const fs::path cli = prefix / "bin/scrivel-cli";
    WriteFileBytes(program, "the editor");
    WriteFileBytes(cli, "the companion");
    WriteFileBytes(prefix / "share/scrivel/Scrivel.hlp", "help");
    RunInstallationSteps(program.string());
    // What an earlier run of a copy of the editor left in the user's folders.
    RunInstallationSteps(m_program);
    {
        CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                             CRegistryStore::kAccessReadWrite);
        store.Write("App", program.string());
    }
    ASSERT_TRUE(fs::exists(DesktopEntry()));

    CRecordingUi ui;
    CUninstaller(ui).Run();

    // The package's files stay; the user's parts go, and the user learns how to remove the rest.
    EXPECT_EQ(ReadFileBytes(program), "the editor");
    EXPECT_EQ(ReadFileBytes(cli), "the companion");
    EXPECT_TRUE(fs::exists(prefix / "share/scrivel/Scrivel.hlp"));
    EXPECT_FALSE(fs::exists(DesktopEntry()));
    EXPECT_FALSE(fs::exists(Icon()));
    EXPECT_FALSE(fs::exists(MimePackage()));
    ExpectKeysGone();
    ASSERT_EQ(ui.m_messages.size(), 1u);
    // The single message is the installed-program text, not the file error message.
    EXPECT_EQ(ui.m_messages.front(), CUninstaller::kInstalledProgramText);
}
