// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_selection.h"
#include "batch/folder_walk.h"
#include "cipher/binary_cipher.h"
#include "tests/support/file_job_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Fixture whose helpers run the folder walk on the test's work folder with the password "secret";
// each returns the walk's success count, and the optional counts pointer gets the attempted and
// stopped figures as well.
class FolderWalk : public CFileJobTest
{
protected:
    // Three files at the top, two in sub/, one in sub/deeper/.
    void MakeTree()
    {
        Make("one.txt", "1");
        Make("two.bin", "22");
        Make("three", "333");
        fs::create_directories(Dir() / "sub" / "deeper");
        Make("sub/four.txt", "4444");
        Make("sub/five.txt", "55555");
        Make("sub/deeper/six.txt", "666666");
    }
    int32_t Encrypt(bool subfolders, CFileCounts* counts = nullptr, bool camouflage = false)
    {
        // The third option is always true here, and sources are gone from the listings after
        // encryption, so only the outputs remain under each name.
        return EncryptFolderTree(Dir().string(), {ELevel::Moderate, camouflage, true, subfolders},
                                 "secret", m_ctx, counts);
    }
    int32_t Decrypt(bool subfolders, CFileCounts* counts = nullptr)
    {
        return DecryptFolderTree(Dir().string(), "secret", subfolders, m_ctx, counts);
    }
};

// Progress sink that cancels once `files` files have reported all their bytes: with 2, the second
// completed report drops m_nLeft to 0 and IsCancelled turns true.
class CStopAfterFiles : public IProgress
{
public:
    explicit CStopAfterFiles(int files) : m_nLeft(files) {}
    void ReportBytes(uint64_t done, uint64_t total) override
    {
        // A report of 0 of 0 bytes is not taken as a finished file, so an empty report never uses
        // up a count.
        if (done == total && done != 0)
            --m_nLeft;
    }
    bool IsCancelled() const override { return m_nLeft <= 0; }

private:
    int m_nLeft;
};
} // namespace

TEST_F(FolderWalk, CountsAddUpWithAndWithoutSubfolders)
{
    MakeTree();
    // Only the three top-level files are taken; the output name puts the extension after an
    // underscore ("one.txt" becomes "one_.txt.vbn"), and a name with no extension just gains
    // ".vbn".
    EXPECT_EQ(Encrypt(false), 3);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"one_.txt.vbn", "sub", "three.vbn", "two_.bin.vbn"}));
    EXPECT_EQ(Listing(Dir() / "sub"), (std::vector<std::string>{"deeper", "five.txt", "four.txt"}));
    // The top-level .vbn files are not encrypted again, so the count is sub/four, sub/five and
    // sub/deeper/six.
    EXPECT_EQ(Encrypt(true), 3) << "only the files below are left";
    EXPECT_EQ(Decrypt(false), 3);
    // A count of 6 means the three top-level .vbn files are decrypted again along with the three
    // below.
    EXPECT_EQ(Decrypt(true), 6);
    EXPECT_EQ(ReadFileBytes(Dir() / "sub/deeper/six.txt"), "666666");
    EXPECT_TRUE(m_ui.m_notices.empty());
}

TEST_F(FolderWalk, EmptyFoldersAndFoldersOfOnlySubfoldersCountZero)
{
    // An empty folder, a folder holding only subfolders without recursion, and a missing folder
    // all give 0 rather than an error.
    EXPECT_EQ(Encrypt(true), 0);
    fs::create_directories(Dir() / "a" / "b");
    Make("a/b/deep.txt", "d");
    EXPECT_EQ(Encrypt(false), 0);
    EXPECT_EQ(Decrypt(false), 0);
    EXPECT_EQ(EncryptFolderTree((Dir() / "missing").string(),
                                {ELevel::Moderate, false, false, true}, "secret", m_ctx),
              0);
}

// Encryption skips any path holding ".vbn" in lower case, folder names included; decryption is
// offered exactly those paths.
TEST_F(FolderWalk, EligibilityFollowsTheDotVbnSubstringOfTheFullPath)
{
    Make("abc.txt", "plain");
    Make("abc_.txt.vbn", "an older encrypted file");
    Make("UPPER.VBN", "upper case does not count");
    Make("notes.vbn.txt", "not an encrypted file, but named like one");
    fs::create_directory(Dir() / "x.vbn.d");
    Make("x.vbn.d/inside.txt", "in a folder whose name holds .vbn");

    CFileCounts counts;
    EXPECT_EQ(Encrypt(true, &counts), 2);
    EXPECT_EQ(counts.m_nAttempted, 2); // abc.txt and UPPER.VBN
    EXPECT_TRUE(fs::exists(Dir() / "UPPER_.VBN.vbn"));
    EXPECT_EQ(ReadFileBytes(Dir() / "x.vbn.d/inside.txt"), "in a folder whose name holds .vbn");
    EXPECT_EQ(ReadFileBytes(Dir() / "notes.vbn.txt"), "not an encrypted file, but named like one");

    // Decryption is offered everything with ".vbn" in its path: the two real ones succeed, the
    // plain files named like encrypted ones fail with a notice each.
    m_ui.m_notices.clear();
    // Four attempts: abc_.txt.vbn and UPPER_.VBN.vbn succeed, while notes.vbn.txt and
    // x.vbn.d/inside.txt fail with a notice each.
    EXPECT_EQ(Decrypt(true, &counts), 2);
    EXPECT_EQ(counts.m_nAttempted, 4);
    EXPECT_EQ(m_ui.m_notices.size(), 2u);
    EXPECT_EQ(ReadFileBytes(Dir() / "abc.txt"), "plain");
}

// Camouflaged outputs appear in the folder while the walk runs, yet the attempt count stays at the
// 30 sources, so no output is taken as new input.
TEST_F(FolderWalk, CamouflagedOutputIsNeverEncryptedAgainInTheSameWalk)
{
    for (int i = 0; i < 30; ++i)
        Make("f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    CFileCounts counts;
    EXPECT_EQ(Encrypt(false, &counts, true), 30);
    EXPECT_EQ(counts.m_nAttempted, 30);
    EXPECT_EQ(Listing().size(), 30u);
    EXPECT_EQ(Decrypt(false), 30);
    EXPECT_EQ(ReadFileBytes(Dir() / "f17.txt"), "file 17");
}

TEST_F(FolderWalk, HiddenFilesCostANoticeEachAndTheWalkGoesOn)
{
    Make(".hidden", "h");
    Make("visible.txt", "v");
    fs::create_directory(Dir() / ".config");
    Make(".config/inside.txt", "i"); // hidden folders are entered
    CFileCounts counts;
    // Attempted 3 (.hidden, visible.txt, .config/inside.txt), succeeded 2: the hidden file fails
    // and is left as it was.
    EXPECT_EQ(Encrypt(true, &counts), 2);
    EXPECT_EQ(counts.m_nAttempted, 3);
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    // rfind at position 0 checks that the notice begins with the path and the failure line.
    EXPECT_EQ(m_ui.m_notices[0].rfind(PathOf(".hidden") + "\r\n\r\nfailed to encrypt.", 0), 0u);
    EXPECT_EQ(ReadFileBytes(Dir() / ".hidden"), "h");
}

TEST_F(FolderWalk, SymbolicLinksAreNeverFollowed)
{
    fs::create_directory(Dir() / "sub");
    Make("sub/real.txt", "real");
    fs::create_directory_symlink("..", Dir() / "sub" / "loop"); // a loop back up
    const fs::path outside = m_home.Root() / "outside";
    fs::create_directory(outside);
    WriteFileBytes(outside / "victim.txt", "outside the tree");
    fs::create_directory_symlink(outside, Dir() / "away");
    fs::create_symlink(outside / "victim.txt", Dir() / "victim-link.txt");

    CFileCounts counts;
    // Only sub/real.txt is encrypted; the loop, the folder link and the file link are each
    // attempted and refused, and the folder outside the tree is untouched.
    EXPECT_EQ(Encrypt(true, &counts), 1);
    // The three links are not folders to the walk: each is a system entry and costs a notice.
    EXPECT_EQ(counts.m_nAttempted, 4);
    EXPECT_EQ(m_ui.m_notices.size(), 3u);
    EXPECT_EQ(ReadFileBytes(outside / "victim.txt"), "outside the tree");
    EXPECT_EQ(Listing(outside), std::vector<std::string>{"victim.txt"});

    // A file link to a real .vbn is attempted on decryption as well, and refused like the links
    // above.
    fs::create_symlink(Dir() / "sub" / "real_.txt.vbn", Dir() / "link.vbn");
    m_ui.m_notices.clear();
    EXPECT_EQ(Decrypt(true, &counts), 1);
    EXPECT_EQ(counts.m_nAttempted, 2);
    EXPECT_EQ(m_ui.m_notices.size(), 1u) << "the link to a .vbn is refused";
}

TEST_F(FolderWalk, TheProgramsTemporaryFilesAreLeftAlone)
{
    // Unlike ".hidden", a name with the program's temporary prefix is neither attempted nor
    // noticed.
    Make(".scrivel-tmp-abcdef0123456789", "a half-written output of another run");
    Make("real.txt", "r");
    CFileCounts counts;
    EXPECT_EQ(Encrypt(false, &counts), 1);
    EXPECT_EQ(counts.m_nAttempted, 1);
    EXPECT_TRUE(m_ui.m_notices.empty());
}

TEST_F(FolderWalk, AStopEndsTheWalkAfterTheCurrentFile)
{
    MakeTree();
    CStopAfterFiles stop(2);
    // The walk checks this sink through the context; the stop takes effect after the second file,
    // so two are counted and m_bStopped is set.
    m_ctx.m_pProgress = &stop;
    CFileCounts counts;
    EXPECT_EQ(Encrypt(true, &counts), 2);
    EXPECT_TRUE(counts.m_bStopped);
    EXPECT_EQ(counts.m_nAttempted, 2);
}

TEST(FileSelection, OnlyEligiblePathsAreHandedOnAndStatusIsSet)
{
    CTestHome home;
    CRecordingUi ui;
    CFileJobContext ctx{ui, nullptr, {}};
    const fs::path dir = home.Work();
    WriteFileBytes(dir / "a.txt", "a");
    WriteFileBytes(dir / "b.txt", "b");
    // skip.vbn is passed over without an attempt, and gone.txt is attempted and fails with a
    // notice: 3 attempted, 2 succeeded.
    const std::vector<std::string> paths = {(dir / "a.txt").string(), (dir / "skip.vbn").string(),
                                            (dir / "b.txt").string(), (dir / "gone.txt").string()};
    CFileCounts enc = EncryptFileSelection(paths, {ELevel::High, false, false}, "secret", ctx);
    EXPECT_EQ(enc.m_nAttempted, 3);
    EXPECT_EQ(enc.m_nSucceeded, 2);
    EXPECT_EQ(ui.m_notices.size(), 1u) << "the missing file";
    EXPECT_EQ(ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));

    // Removes any a.txt, so the read below can only see the decrypted bytes.
    fs::remove(dir / "a.txt");
    // b.txt has no ".vbn" in its path, so it is not attempted and only the .vbn counts.
    const std::vector<std::string> back = {(dir / "a_.txt.vbn").string(), (dir / "b.txt").string()};
    CFileCounts dec = DecryptFileSelection(back, "secret", ctx);
    EXPECT_EQ(dec.m_nAttempted, 1);
    EXPECT_EQ(dec.m_nSucceeded, 1);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "a");
}
