// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's logic that needs no window: the recent-file list and its profile entries, and the
// command line.
#include "settings/dialog_folders.h"
#include "shell/command_line.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/registry_profile.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace
{
// Stands in for the profile store with an in-memory map keyed "section\entry", so tests can
// compare the whole stored state and count the writes made.
class CMapProfile : public IProfileStrings
{
public:
    std::string GetProfileString(const std::string& section, const std::string& entry) override
    {
        // A key that was never written reads as an empty string, the same as an entry that was
        // removed.
        const auto it = m_values.find(section + "\\" + entry);
        return it == m_values.end() ? std::string() : it->second;
    }
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override
    {
        // Counted before the branch, so a write that removes an entry counts as a write too.
        ++m_nWrites;
        // An empty value removes the key instead of storing "", so a removed entry is simply
        // absent when a test compares m_values.
        if (value.empty())
            m_values.erase(section + "\\" + entry);
        else
            m_values[section + "\\" + entry] = value;
        return true;
    }
    std::map<std::string, std::string> m_values;
    int m_nWrites = 0;
};

using Entries = std::vector<std::string>;

// Traced: /a /b /c gives c,b,a; /a again moves to the front as a,c,b; /d gives d,a,c,b; /e gives
// e,d,a,c, and /b drops off because the capacity is four.
TEST(RecentFileList, NewestFirstWithoutDuplicatesAndAtMostFour)
{
    CRecentFileList list(4);
    for (const char* path : {"/a", "/b", "/c", "/a", "/d", "/e"})
        list.Add(path);
    EXPECT_EQ(list.Entries(), (Entries{"/e", "/d", "/a", "/c"}));
    // The index is zero-based, so this removes "/d", the second entry.
    list.Remove(1);
    EXPECT_EQ(list.Entries(), (Entries{"/e", "/a", "/c"}));
    list.Remove(7); // out of range: nothing
    EXPECT_EQ(list.Size(), 3u);
}

TEST(RecentFileList, WritesFileOneToFourAndReadsThemBack)
{
    CMapProfile profile;
    // A leftover File4 is planted so the expected map shows that WriteList clears slots past the
    // list's current length.
    profile.m_values["Recent File List\\File4"] = "/stale";
    CRecentFileList list(4);
    list.Add("/first");
    list.Add("/second");
    list.WriteList(profile);
    // File1 holds the newest entry and File2 the one added before it.
    EXPECT_EQ(profile.m_values,
              (std::map<std::string, std::string>{{"Recent File List\\File1", "/second"},
                                                  {"Recent File List\\File2", "/first"}}));

    CRecentFileList again(4);
    again.ReadList(profile);
    EXPECT_EQ(again.Entries(), (Entries{"/second", "/first"}));
}

TEST(RecentFileList, AnUnchangedListIsNotWrittenAgain)
{
    // Every write is made durable on its own, and the list is written at exit.
    CMapProfile profile;
    CRecentFileList list(4);
    list.Add("/a");
    list.Add("/b");
    list.WriteList(profile);
    // One write per entry: two entries, two writes.
    EXPECT_EQ(profile.m_nWrites, 2);
    // Nothing changed since the last WriteList, so the count must stay at two.
    list.WriteList(profile);
    EXPECT_EQ(profile.m_nWrites, 2);
    // Adding "/a" again reorders the list from b,a to a,b, so both File1 and File2 now differ from
    // what was stored.
    list.Add("/a");
    list.WriteList(profile);
    EXPECT_EQ(profile.m_nWrites, 4) << "both entries moved";
    EXPECT_EQ(profile.m_values["Recent File List\\File1"], "/a");
}

TEST(RecentFileList, KeptInTheSettingsStoreProfile)
{
    CTestHome home;
    {
        CRegistryProfile profile("Orvanne", "Scrivel");
        CRecentFileList list(4);
        // Five paths in a list of four: /w/1.txt falls off, leaving File1 as /w/5.txt and File4 as
        // /w/2.txt.
        for (const char* path : {"/w/1.txt", "/w/2.txt", "/w/3.txt", "/w/4.txt", "/w/5.txt"})
            list.Add(path);
        list.WriteList(profile);
        EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), "/w/5.txt");
        EXPECT_EQ(profile.GetProfileString("Recent File List", "File4"), "/w/2.txt");
    }
    CRegistryProfile profile("Orvanne", "Scrivel");
    CRecentFileList list(4);
    list.ReadList(profile);
    EXPECT_EQ(list.Entries(), (Entries{"/w/5.txt", "/w/4.txt", "/w/3.txt", "/w/2.txt"}));
    // A shorter list removes the entries it no longer has.
    CRecentFileList shorter(4);
    shorter.Add("/w/only.txt");
    shorter.WriteList(profile);
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File2"), "");
}

TEST(RecentFileList, MenuTextNumbersShortensAndEscapes)
{
    // The index is zero-based, so index 0 is shown as "&1" and index 3 as "&4".
    EXPECT_EQ(CRecentFileList::MenuText(0, "/home/u/a.txt"), "&1 /home/u/a.txt");
    // A literal '&' is doubled so the menu shows it instead of taking it as a mnemonic marker.
    EXPECT_EQ(CRecentFileList::MenuText(3, "/x/R&D.txt"), "&4 /x/R&&D.txt");
    const std::string shortened =
        CRecentFileList::MenuText(1, "/very/long/folder/name/that/goes/on/and/on/notes.txt", 30);
    EXPECT_EQ(shortened, "&2 /very/long/folder.../notes.txt");
}

// One row of the command-line table. pszName is both the printed form of the row and its test
// name.
struct SCommandLineCase
{
    const char* pszName;
    QStringList arguments;
    CCommandLineInfo::EShellCommand eCommand;
    QStringList files;
    QString printer;
};

// Lets gtest print a failing row by its name instead of dumping its raw bytes.
void PrintTo(const SCommandLineCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class CommandLine : public testing::TestWithParam<SCommandLineCase>
{
};

TEST_P(CommandLine, ParsesAndMakesFileNamesAbsolute)
{
    const SCommandLineCase& c = GetParam();
    // "/start/here" is the folder that relative file names are resolved against.
    const CCommandLineInfo info = CCommandLineInfo::Parse(c.arguments, "/start/here");
    EXPECT_EQ(info.ShellCommand(), c.eCommand);
    EXPECT_EQ(info.Files(), c.files);
    EXPECT_EQ(info.PrinterName(), c.printer);
}

using EShell = CCommandLineInfo::EShellCommand;
// The name generator returns pszName, so each name must be a valid gtest test name (letters,
// digits and underscores only). The rows show that "/P" works in upper case, ".." is collapsed
// ("../up.txt" becomes "/start/up.txt"), and after "/pt" only the argument following the file is
// kept, as the printer name.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLine,
    testing::Values(
        SCommandLineCase{"Nothing", {}, EShell::FileNew, {}, {}},
        SCommandLineCase{
            "RelativeName", {"notes.txt"}, EShell::FileOpen, {"/start/here/notes.txt"}, {}},
        SCommandLineCase{"DotDotAndAbsolute",
                         {"../up.txt", "/abs/x.vlt"},
                         EShell::FileOpen,
                         {"/start/up.txt", "/abs/x.vlt"},
                         {}},
        SCommandLineCase{"Print", {"/P", "a.txt"}, EShell::FilePrint, {"/start/here/a.txt"}, {}},
        SCommandLineCase{"PrintTo",
                         {"/pt", "a.txt", "Laser", "drv", "port"},
                         EShell::FilePrintTo,
                         {"/start/here/a.txt"},
                         "Laser"},
        SCommandLineCase{"Dde", {"/dde"}, EShell::FileDDE, {}, {}}),
    [](const testing::TestParamInfo<SCommandLineCase>& testCase)
    { return testCase.param.pszName; });
} // namespace

// --- Where file dialogs open ------------------------------------------------------------------

TEST(DialogStartFolder, DocumentThenLastFolderThenDocumentsThenHome)
{
    // Four folders are created under the work folder. "gone" is never created, so it stands for a
    // folder that does not exist.
    CTestHome home;
    namespace fs = std::filesystem;
    const fs::path work = home.Work();
    for (const char* name : {"doc", "last", "Documents", "home"})
        fs::create_directories(work / name);
    const std::string doc = (work / "doc").string();
    const std::string last = (work / "last").string();
    const std::string documents = (work / "Documents").string();
    const std::string homeDir = (work / "home").string();
    const std::string gone = (work / "gone").string();
    // Each row differs from the one before it in one fallback: the document's folder, then the
    // remembered folder, then Documents, then home. A folder is skipped when its string is empty,
    // when the folder does not exist, or, for the document, when the path is relative.
    const struct
    {
        const char* pszName;
        std::string documentPath;
        std::string lastFolder;
        std::string documentsFolder;
        std::string expected;
    } cases[] = {
        {"the active document's folder", doc + "/a.txt", last, documents, doc},
        {"an untitled document", "", last, documents, last},
        {"a document whose folder is gone", gone + "/a.txt", last, documents, last},
        {"a relative name is no folder", "a.txt", last, documents, last},
        {"no folder remembered", "", "", documents, documents},
        {"the remembered folder is gone", "", gone, documents, documents},
        {"no Documents folder", "", gone, gone, homeDir},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder(c.documentPath, c.lastFolder, c.documentsFolder, homeDir),
                  c.expected)
            << c.pszName;
    // When every candidate is empty or missing, including the home folder, the result is an empty
    // string.
    EXPECT_EQ(DialogStartFolder("", "", "", gone), "");
}

TEST(DialogFolderSetting, EachKindRemembersItsOwnFolderAcrossStores)
{
    CTestHome home;
    // Before anything is stored, Load returns an empty string.
    EXPECT_EQ(CDialogFolderSetting::Load(EDialogKind::Document), "");
    // StoreFolderOf takes a file's path and keeps only its parent folder, separately for each
    // dialog kind. An empty path leaves that kind's folder empty.
    CDialogFolderSetting::StoreFolderOf(EDialogKind::Document, "/home/u/letters/may.txt");
    CDialogFolderSetting::StoreFolderOf(EDialogKind::BinaryFiles, "/srv/private/x.bin");
    CDialogFolderSetting::StoreFolderOf(EDialogKind::GroupText, "");
    EXPECT_EQ(CDialogFolderSetting::Load(EDialogKind::Document), "/home/u/letters");
    EXPECT_EQ(CDialogFolderSetting::Load(EDialogKind::BinaryFiles), "/srv/private");
    EXPECT_EQ(CDialogFolderSetting::Load(EDialogKind::GroupText), "");
    // A folder is remembered as it is.
    CDialogFolderSetting::StoreFolderOf(EDialogKind::GroupText, home.Work().string());
    EXPECT_EQ(CDialogFolderSetting::Load(EDialogKind::GroupText), home.Work().string());
}

TEST(WindowPlacement, WithoutKnownPositionsTheStoredPositionStays)
{
    // The last field is the maximized flag; the third argument of PlacementToStore tells whether
    // window positions are known.
    const CWindowPlacement shown{0, 0, 900, 700, false};
    const CWindowPlacement stored{120, 80, 640, 480, false};
    // X11: everything as shown.
    EXPECT_EQ(CMainFrame::PlacementToStore(shown, stored, true), shown);
    // Wayland: the position kept, the size and state the window's own.
    EXPECT_EQ(CMainFrame::PlacementToStore(shown, stored, false),
              (CWindowPlacement{120, 80, 900, 700, false}));
    // The maximized flag comes from the shown placement even when the position is taken from the
    // stored one.
    const CWindowPlacement maximized{0, 0, 900, 700, true};
    EXPECT_EQ(CMainFrame::PlacementToStore(maximized, stored, false),
              (CWindowPlacement{120, 80, 900, 700, true}));
    // Nothing stored yet: what is shown (the first start centres it anyway).
    EXPECT_EQ(CMainFrame::PlacementToStore(shown, std::nullopt, false), shown);
}
