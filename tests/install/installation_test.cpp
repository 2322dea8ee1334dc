// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/desktop_entry.h"
#include "install/document_type_registration.h"
#include "install/help_contents.h"
#include "install/install_layout.h"
#include "install/install_paths.h"
#include "install/install_payload.h"
#include "install/installation.h"
#include "install/system_tool.h"
#include "tests/support/install_test_helpers.h"
#include "tests/support/test_env.h"

#include "settings/registry_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kUninstallKey = CInstallPaths::kUninstallKey;

class InstallationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = TestProgramFolder(m_home.Work());
        fs::create_directories(m_folder);
        m_program = (m_folder / "scrivel").string();
        WriteFileBytes(m_program, "the editor");
    }

    fs::path DesktopEntry() const { return m_home.Root() / "data/applications/Scrivel.desktop"; }
    std::vector<fs::path> InstalledFiles() const
    {
        return {m_folder / "UnInstal.exe", m_folder / "Scrivel.hlp", m_folder / "Scrivel.cnt",
                DesktopEntry()};
    }

    CTestHome m_home;
    fs::path m_folder;
    std::string m_program;
};

timespec ModificationTime(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

void SetOldTime(const fs::path& path)
{
    const timespec times[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}
} // namespace

TEST_F(InstallationTest, FirstStartWritesTheCarriedFilesTheDesktopEntryAndTheValues)
{
    RunInstallationSteps(m_program);

    // The files are those the program carries, byte for byte, at their sizes as built.
    const std::pair<fs::path, fs::path> carried[] = {
        {m_folder / "UnInstal.exe", BuiltUninstaller()},
        {m_folder / "Scrivel.hlp", SourceHelpFile()},
        {m_folder / "Scrivel.cnt", SourceContentsFile()},
    };
    for (const auto& [written, built] : carried)
    {
        ASSERT_TRUE(fs::is_regular_file(written)) << written;
        EXPECT_EQ(fs::file_size(written), fs::file_size(built)) << written;
        EXPECT_TRUE(ReadFileBytes(written) == ReadFileBytes(built)) << written;
    }
    EXPECT_NE(fs::status(m_folder / "UnInstal.exe").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    // Nothing but the three files and the program: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 4);

    const std::string uninstaller = (m_folder / "UnInstal.exe").string();
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "UninstallString"), uninstaller);
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "DisplayName"), "Scrivel");
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "App"), m_program);

    // The desktop entry starts the editor, names the document type, and its Uninstall action
    // starts the written uninstaller, the blank in the folder's name included.
    ASSERT_TRUE(fs::is_regular_file(DesktopEntry()));
    const std::string entry = ReadFileBytes(DesktopEntry());
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "Type"), "Application");
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "Name"), "Scrivel");
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "MimeType"),
              std::string(CInstallPaths::kMimeType) + ";text/plain;");
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "StartupWMClass"), "Scrivel");
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "Actions"), "Uninstall;");
    const auto exec = SplitExecValue(*DesktopEntryValue(entry, "Desktop Entry", "Exec"));
    ASSERT_TRUE(exec.has_value());
    EXPECT_EQ(*exec, (std::vector<std::string>{m_program, "%F"}));
    const auto uninstall =
        SplitExecValue(*DesktopEntryValue(entry, "Desktop Action Uninstall", "Exec"));
    ASSERT_TRUE(uninstall.has_value());
    EXPECT_EQ(*uninstall, std::vector<std::string>{uninstaller});
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Action Uninstall", "Name"), "Uninstall");

    // Menus show the program's own icon: the entry names it and it is in the user's icon theme,
    // the drawing and every PNG size, as the program carries them.
    EXPECT_EQ(DesktopEntryValue(entry, "Desktop Entry", "Icon"), CInstallPaths::kAppId);
    const fs::path theme = m_home.Root() / "data/icons/hicolor";
    const fs::path sources = fs::path(SCRIVEL_SOURCE_DIR) / "resources/icons/hicolor";
    const std::string iconName = std::string(CInstallPaths::kAppId);
    std::vector<fs::path> icons{fs::path("scalable/apps") / (iconName + ".svg")};
    for (const int nSize : CInstallation::kIconSizes)
    {
        const std::string size = std::to_string(nSize) + "x" + std::to_string(nSize);
        icons.push_back(fs::path(size) / "apps" / (iconName + ".png"));
    }
    for (const fs::path& icon : icons)
    {
        ASSERT_TRUE(fs::is_regular_file(theme / icon)) << icon;
        EXPECT_TRUE(ReadFileBytes(theme / icon) == ReadFileBytes(sources / icon)) << icon;
    }
    // With the desktop's checker installed (scripts/deps.sh), the entry passes it.
    if (CSystemTool::RunIfPresent("desktop-file-validate", {"--help"}))
    {
        EXPECT_TRUE(CSystemTool::RunIfPresent("desktop-file-validate", {DesktopEntry().string()}));
    }
}

TEST_F(InstallationTest, SecondStartRewritesNoFileButWritesTheValuesAgain)
{
    RunInstallationSteps(m_program);
    for (const fs::path& path : InstalledFiles())
        SetOldTime(path);
    std::map<fs::path, std::string> before;
    for (const fs::path& path : InstalledFiles())
        before[path] = ReadFileBytes(path);
    {
        CRegistryStore store(kHKeyLocalMachine, kUninstallKey, CRegistryStore::kAccessReadWrite);
        store.Write("UninstallString", std::string("elsewhere"));
        store.Write("DisplayName", std::string("changed"));
        store.Write("App", std::string("/moved/away"));
    }

    RunInstallationSteps(m_program);

    for (const fs::path& path : InstalledFiles())
    {
        const timespec mtime = ModificationTime(path);
        EXPECT_EQ(mtime.tv_sec, 946684800) << path;
        EXPECT_EQ(mtime.tv_nsec, 0) << path;
        EXPECT_EQ(ReadFileBytes(path), before[path]) << path;
    }
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "UninstallString"),
              (m_folder / "UnInstal.exe").string());
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "DisplayName"), "Scrivel");
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "App"), m_program);
}

TEST_F(InstallationTest, HelpFileDecidesWhetherTheContentsFileIsWritten)
{
    // A present help file with its contents file deleted: the contents file stays missing.
    RunInstallationSteps(m_program);
    fs::remove(m_folder / "Scrivel.cnt");
    RunInstallationSteps(m_program);
    EXPECT_FALSE(fs::exists(m_folder / "Scrivel.cnt"));
    EXPECT_TRUE(fs::exists(m_folder / "Scrivel.hlp"));

    // A missing help file brings both back, and a stale contents file is replaced.
    fs::remove(m_folder / "Scrivel.hlp");
    WriteFileBytes(m_folder / "Scrivel.cnt", "stale");
    RunInstallationSteps(m_program);
    EXPECT_EQ(ReadFileBytes(m_folder / "Scrivel.hlp"), ReadFileBytes(SourceHelpFile()));
    EXPECT_EQ(ReadFileBytes(m_folder / "Scrivel.cnt"), ReadFileBytes(SourceContentsFile()));
}

TEST_F(InstallationTest, PresentFilesAndEntriesAreNeverReplaced)
{
    // What the user put there stays: an edited desktop entry, an uninstaller of another build,
    // even a dangling link under one of the names.
    fs::create_directories(DesktopEntry().parent_path());
    const std::string edited =
        "[Desktop Entry]\nType=Application\nName=My Scrivel\nExec=/bin/true\n";
    WriteFileBytes(DesktopEntry(), edited);
    WriteFileBytes(m_folder / "UnInstal.exe", "older uninstaller");
    fs::create_symlink(m_home.Root() / "nowhere", m_folder / "Scrivel.hlp");

    RunInstallationSteps(m_program);

    EXPECT_EQ(ReadFileBytes(DesktopEntry()), edited);
    EXPECT_EQ(ReadFileBytes(m_folder / "UnInstal.exe"), "older uninstaller");
    EXPECT_TRUE(fs::is_symlink(m_folder / "Scrivel.hlp"));
    EXPECT_FALSE(fs::exists(m_home.Root() / "nowhere"));
    EXPECT_FALSE(fs::exists(m_folder / "Scrivel.cnt"));
}

TEST_F(InstallationTest, FailuresAreSilentAndLeaveTheOtherStepsDone)
{
    // The program's folder is gone (nothing can be written there) and the program carries no
    // resources: every step still returns, and what can be done is done.
    const std::string missingProgram = (m_home.Work() / "gone" / "scrivel").string();
    CInstallation installation(missingProgram, [](int) { return CPayloadResource{}; });
    installation.RegisterUninstaller();
    installation.CreateStartMenuShortcut();
    installation.WriteUninstaller();
    installation.WriteHelpFiles();
    EXPECT_FALSE(fs::exists(m_home.Work() / "gone"));
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "App"), missingProgram);
    EXPECT_TRUE(fs::exists(DesktopEntry()));

    // A missing resource leaves its file out even where the folder is writable.
    CInstallation noResources(m_program, [](int) { return CPayloadResource{}; });
    noResources.WriteUninstaller();
    noResources.WriteHelpFiles();
    EXPECT_FALSE(fs::exists(m_folder / "UnInstal.exe"));
    EXPECT_FALSE(fs::exists(m_folder / "Scrivel.hlp"));
}

TEST_F(InstallationTest, ApplicationsFolderFollowsTheDataHomeAndIsCreatedPrivate)
{
    // No XDG_DATA_HOME: the home's .local/share; a relative one is ignored as the rules say.
    const fs::path home = m_home.Root() / "home";
    for (const char* value : {static_cast<const char*>(nullptr), "relative/data"})
    {
        if (value == nullptr)
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", value, 1);
        EXPECT_EQ(CInstallPaths::DesktopEntryPath(),
                  (home / ".local/share/applications/Scrivel.desktop").string());
    }
    CInstallation(m_program, &FindInstallPayload).CreateStartMenuShortcut();
    const fs::path folder = home / ".local/share/applications";
    ASSERT_TRUE(fs::is_regular_file(folder / "Scrivel.desktop"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(DesktopEntry, ExecArgumentsComeBackUnchanged)
{
    const std::string paths[] = {
        "/opt/Scrivel/scrivel",
        "/home/ann/My Programs/scrivel",
        "/tmp/quote\"d/back\\slash/scrivel",
        "/tmp/$HOME/`tick`/scrivel",
        "/tmp/100%/%f/scrivel",
        "/tmp/tab\there/scrivel",
    };
    for (const std::string& path : paths)
    {
        const std::string text = CDesktopEntry::Compose(path, path + "-uninstall");
        // Every value stays on its one line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16) << path;
        const auto exec = SplitExecValue(*DesktopEntryValue(text, "Desktop Entry", "Exec"));
        ASSERT_TRUE(exec.has_value()) << path;
        EXPECT_EQ(*exec, (std::vector<std::string>{path, "%F"})) << path;
        const auto uninstall =
            SplitExecValue(*DesktopEntryValue(text, "Desktop Action Uninstall", "Exec"));
        ASSERT_TRUE(uninstall.has_value()) << path;
        EXPECT_EQ(*uninstall, std::vector<std::string>{path + "-uninstall"}) << path;
    }
}

TEST_F(InstallationTest, DocumentTypeIsRegisteredInTheRegistryAndTheMimeDatabase)
{
    CDocumentTypeRegistration registration(m_program);
    registration.Register();

    const std::string command = "\"" + m_program + "\" /dde";
    const struct
    {
        std::string strPath;
        std::string strName;
        std::string strValue;
    } expected[] = {
        {"Scrivel.Document", "", "Scrivel Document"},
        {"Scrivel.Document\\DefaultIcon", "", m_program + ",0"},
        {"Scrivel.Document\\shell\\open\\command", "", command},
        {"Scrivel.Document\\shell\\open\\ddeexec", "", "[open(\"%1\")]"},
        {"Scrivel.Document\\shell\\print\\command", "", command},
        {"Scrivel.Document\\shell\\print\\ddeexec", "", "[print(\"%1\")]"},
        {"Scrivel.Document\\shell\\printto\\command", "", command},
        {"Scrivel.Document\\shell\\printto\\ddeexec", "", "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]"},
        {".vlt", "", "Scrivel.Document"},
        {".vlt\\ShellNew", "NullFile", ""},
    };
    for (const auto& value : expected)
        EXPECT_EQ(ReadRegString(kHKeyClassesRoot, value.strPath, value.strName), value.strValue)
            << value.strPath;

    const fs::path package = m_home.Root() / "data/mime/packages" / CInstallPaths::kMimePackageName;
    ASSERT_TRUE(fs::is_regular_file(package));
    const std::string xml = ReadFileBytes(package);
    // The editor takes ".vlt" in that case only, so ".VLT" files must not be routed to it.
    EXPECT_NE(xml.find("<glob pattern=\"*.vlt\" case-sensitive=\"true\"/>"), std::string::npos);
    EXPECT_NE(xml.find(std::string("type=\"") + CInstallPaths::kMimeType + "\""),
              std::string::npos);
    // An installation carries the same package as the program writes for a copy of its own.
    EXPECT_EQ(ReadFileBytes(fs::path(SCRIVEL_SOURCE_DIR) / "packaging/scrivel-document.xml"), xml);
    // With the refresh tool installed (scripts/deps.sh), the user's database knows the type, and
    // its glob is marked case-sensitive ("cs").
    if (CSystemTool::RunIfPresent("update-mime-database", {"-v"}))
    {
        EXPECT_TRUE(fs::is_regular_file(m_home.Root() / "data/mime" /
                                        (std::string(CInstallPaths::kMimeType) + ".xml")));
        const std::string globs = ReadFileBytes(m_home.Root() / "data/mime/globs2");
        EXPECT_NE(globs.find(std::string(":") + CInstallPaths::kMimeType + ":*.vlt:cs"),
                  std::string::npos)
            << globs;
    }
}

TEST_F(InstallationTest, ExtensionOwnedByAnotherTypeIsLeftAlone)
{
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKey(kHKeyClassesRoot, ".vlt", kKeyWrite, key.Receive()), kErrorSuccess);
        const std::string other = "Other.Vault";
        ASSERT_EQ(RegSetValue(key.Get(), "", kRegSz,
                              reinterpret_cast<const std::uint8_t*>(other.c_str()),
                              static_cast<std::uint32_t>(other.size() + 1)),
                  kErrorSuccess);
    }
    CDocumentTypeRegistration(m_program).WriteRegistryKeys();
    EXPECT_EQ(ReadRegString(kHKeyClassesRoot, ".vlt"), "Other.Vault");
    EXPECT_FALSE(RegKeyExists(kHKeyClassesRoot, ".vlt\\ShellNew"));
    EXPECT_EQ(ReadRegString(kHKeyClassesRoot, "Scrivel.Document"), "Scrivel Document");
}

TEST(SystemTool, ReportsWhetherTheToolRanAndSucceeded)
{
    CTestHome home;
    EXPECT_TRUE(CSystemTool::RunIfPresent("true", {}));
    EXPECT_FALSE(CSystemTool::RunIfPresent("false", {}));
    EXPECT_FALSE(CSystemTool::RunIfPresent("scrivel-no-such-tool", {"x"}));
    // Arguments reach the program as they are, never through a shell.
    EXPECT_TRUE(CSystemTool::RunIfPresent("test", {"a b;c", "=", "a b;c"}));
    EXPECT_FALSE(CSystemTool::RunIfPresent("test", {"$HOME", "=", std::getenv("HOME")}));
}

TEST(HelpContents, ShippedContentsFileMatchesTheHelpFile)
{
    const std::string text = ReadFileBytes(SourceContentsFile());
    EXPECT_EQ(text.rfind(":Base Scrivel.HLP\n:Title Scrivel\n", 0), 0u);
    const CHelpContents contents = CHelpContents::Parse(text);
    EXPECT_EQ(contents.Base(), "Scrivel.HLP");
    EXPECT_EQ(contents.Title(), "Scrivel");
    ASSERT_GE(contents.Entries().size(), 10u);

    // Every page of the tree has its anchor in the help file, and the sections the program's
    // notices and this task point to are among them.
    const std::string help = ReadFileBytes(SourceHelpFile());
    size_t nPages = 0;
    for (const CHelpContents::CEntry& entry : contents.Entries())
    {
        if (entry.strTopic.empty())
            continue;
        ++nPages;
        EXPECT_NE(help.find("<a name=\"" + entry.strTopic + "\"></a>"), std::string::npos)
            << entry.strTopic;
    }
    EXPECT_GE(nPages, 10u);
    for (const char* title : {"Binary vs Text", "What wiping can and cannot promise",
                              "What Moderate and High protect against", "The command-line tool"})
    {
        const bool bFound = std::any_of(contents.Entries().begin(), contents.Entries().end(),
                                        [&](const auto& e) { return e.strTitle == title; });
        EXPECT_TRUE(bFound) << title;
    }
}

TEST(HelpContents, ParsesBooksPagesAndSkipsWhatItDoesNotKnow)
{
    const CHelpContents contents = CHelpContents::Parse(":Base Other.HLP\r\n"
                                                        ":Title Other Help\r\n"
                                                        ":Index Other=other.hlp\r\n"
                                                        "1 Book\r\n"
                                                        "2 Page one=HID_ONE\r\n"
                                                        "\r\n"
                                                        "2 a = b=HID_TWO\r\n"
                                                        "x not an entry\r\n"
                                                        "0 level zero=HID_ZERO\r\n"
                                                        "3\r\n"
                                                        "1 Last page=HID_LAST");
    EXPECT_EQ(contents.Base(), "Other.HLP");
    EXPECT_EQ(contents.Title(), "Other Help");
    const struct
    {
        int nLevel;
        const char* pszTitle;
        const char* pszTopic;
    } expected[] = {
        {1, "Book", ""},
        {2, "Page one", "HID_ONE"},
        {2, "a = b", "HID_TWO"},
        {1, "Last page", "HID_LAST"},
    };
    ASSERT_EQ(contents.Entries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(contents.Entries()[i].nLevel, expected[i].nLevel) << i;
        EXPECT_EQ(contents.Entries()[i].strTitle, expected[i].pszTitle) << i;
        EXPECT_EQ(contents.Entries()[i].strTopic, expected[i].pszTopic) << i;
    }
}

namespace
{
// A program folder laid out as the install rules lay it out: bin/scrivel beside
// share/scrivel/Scrivel.hlp and libexec/scrivel/UnInstal.exe.
struct CInstalledTree
{
    explicit CInstalledTree(const fs::path& prefix) : m_prefix(prefix)
    {
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/scrivel");
        fs::create_directories(prefix / "libexec/scrivel");
        WriteFileBytes(prefix / "bin/scrivel", "the editor");
        WriteFileBytes(prefix / "share/scrivel/Scrivel.hlp", "help");
        WriteFileBytes(prefix / "share/scrivel/Scrivel.cnt", ":Base Scrivel.hlp\n");
        WriteFileBytes(prefix / "libexec/scrivel/UnInstal.exe", "the uninstaller");
    }
    std::string Program() const { return (m_prefix / "bin/scrivel").string(); }
    fs::path m_prefix;
};

// Gives a folder its write bits back at the end of a test, so it can be removed.
struct CWriteBitsBack
{
    explicit CWriteBitsBack(fs::path folder) : m_folder(std::move(folder)) {}
    ~CWriteBitsBack() { fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add); }
    fs::path m_folder;
};
} // namespace

TEST_F(InstallationTest, KindOfInstallDecidesWhereHelpAndTheUninstallerAre)
{
    const fs::path prefix = m_home.Work() / "usr";
    const CInstalledTree tree(prefix);
    const fs::path readOnly = m_home.Work() / "read-only copy";
    fs::create_directories(readOnly);
    WriteFileBytes(readOnly / "scrivel", "the editor");
    WriteFileBytes(readOnly / "Scrivel.hlp", "help beside it");
    fs::permissions(readOnly,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const CWriteBitsBack restore(readOnly);

    const struct
    {
        const char* pszCase;
        std::string strProgram;
        EInstallKind kind;
        std::string strHelpFolder;
        std::string strUninstaller;
    } cases[] = {
        {"a copy in a folder of its own", m_program, EInstallKind::OwnFolder,
         m_folder.string() + "/", m_folder.string() + "/UnInstal.exe"},
        {"installed: data and libexec folders beside bin", tree.Program(), EInstallKind::Installed,
         (prefix / "share/scrivel").string() + "/",
         (prefix / "libexec/scrivel/UnInstal.exe").string()},
        // Even root, who could write there, counts a folder without write bits as read-only;
        // help files beside the program are still found.
        {"a copy in a read-only folder", (readOnly / "scrivel").string(),
         EInstallKind::ReadOnlyFolder, readOnly.string() + "/",
         (readOnly / "UnInstal.exe").string()},
    };
    for (const auto& c : cases)
    {
        const CInstallLayout layout(c.strProgram);
        EXPECT_EQ(layout.Kind(), c.kind) << c.pszCase;
        EXPECT_EQ(layout.HelpFolder(), c.strHelpFolder) << c.pszCase;
        EXPECT_EQ(layout.UninstallerPath(), c.strUninstaller) << c.pszCase;
    }
    // Nothing is written into the read-only folder, whoever runs the program; the user still
    // gets the desktop entry, since nothing else brings it.
    RunInstallationSteps((readOnly / "scrivel").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(readOnly), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::is_regular_file(DesktopEntry()));
}

TEST_F(InstallationTest, InstalledProgramWritesOnlyItsSettingsValues)
{
    const fs::path prefix = m_home.Work() / "usr";
    const CInstalledTree tree(prefix);
    const auto Listing = [&prefix]
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(prefix))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = Listing();

    RunInstallationSteps(tree.Program());

    // Nothing in the installation, nothing of the desktop in the user's folders: the package
    // brings the desktop entry, the icon and the MIME type.
    EXPECT_EQ(Listing(), before);
    EXPECT_FALSE(fs::exists(DesktopEntry()));
    EXPECT_FALSE(fs::exists(m_home.Root() / "data/icons"));
    EXPECT_FALSE(fs::exists(m_home.Root() / "data/mime"));
    // The settings values are still written, naming the installed uninstaller.
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "UninstallString"),
              (prefix / "libexec/scrivel/UnInstal.exe").string());
    EXPECT_EQ(ReadRegString(kHKeyLocalMachine, kUninstallKey, "App"), tree.Program());
    EXPECT_EQ(ReadRegString(kHKeyClassesRoot, ".vlt"), "Scrivel.Document");
}
