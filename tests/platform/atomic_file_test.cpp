// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"
#include "platform/byte_span.h"
#include "platform/system_calls.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Counts every entry in the folder, hidden names included, so a test can tell whether a temporary
// file is still lying beside the target.
size_t EntriesIn(const fs::path& dir)
{
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}
} // namespace

TEST(AtomicFile, ReplacesTargetOnlyOnCommit)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.txt";
    WriteFileBytes(target, "old contents");

    CAtomicFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write(AsBytes("new")));
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    // Two entries while the file is open: the target and the temporary file written beside it, so
    // writes go to a separate name until Commit.
    EXPECT_EQ(EntriesIn(home.Work()), 2u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(target), "new");
    // The count drops back to one after Commit, so the temporary name was renamed onto the target
    // and not left behind.
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

TEST(AtomicFile, AbandonedWriteLeavesNoTraceAndKeepsTarget)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.txt";
    WriteFileBytes(target, "keep me");
    {
        // This file goes out of scope without Commit, so its destruction alone must remove the
        // temporary file while the target keeps its old bytes.
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.string()));
        ASSERT_TRUE(file.Write(AsBytes("half")));
        // The temporary name must match the pattern IsTempName recognizes, the same check the last
        // test makes case by case.
        EXPECT_TRUE(CAtomicFile::IsTempName(fs::path(file.TempPath()).filename().string()));
    }
    EXPECT_EQ(ReadFileBytes(target), "keep me");
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

TEST(AtomicFile, FailsCleanlyWhenTheFolderIsMissingOrTheTargetIsAFolder)
{
    CTestHome home;
    EXPECT_FALSE(WriteFileAtomically((home.Work() / "missing" / "x.txt").string(), AsBytes("a")));
    fs::create_directory(home.Work() / "dir");
    EXPECT_FALSE(WriteFileAtomically((home.Work() / "dir").string(), AsBytes("a")));
    EXPECT_TRUE(fs::is_directory(home.Work() / "dir"));
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

// Each failing step of Commit is reported; the temporary file never stays, and the target is
// only replaced by a rename that happened (the folder's sync comes after it).
TEST(AtomicFile, CommitFailsWhenAnyStepFailsIncludingTheFolderSync)
{
    // Tells the folder's descriptor from the file's, because Commit calls Fsync on both and each
    // case below fails only one of them.
    const auto isFolder = [](int fd)
    {
        struct stat st
        {
        };
        return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    };
    struct CCase
    {
        const char* pszName;
        std::function<void(CSystemCalls&)> inject;
        const char* pszTarget; // what the target holds afterwards
    };
    const CCase cases[] = {
        {"sync of the file",
         [&](CSystemCalls& c)
         {
             // Fails only the file's sync with EIO; a folder descriptor still gets a real fsync.
             c.Fsync = [&](int fd)
             {
                 errno = isFolder(fd) ? 0 : EIO;
                 return isFolder(fd) ? ::fsync(fd) : -1;
             };
         },
         "old"},
        {"rename",
         [](CSystemCalls& c)
         {
             c.Rename = [](const char*, const char*)
             {
                 errno = EIO;
                 return -1;
             };
         },
         "old"},
        {"sync of the folder",
         [&](CSystemCalls& c)
         {
             // The reverse of the first case: the file syncs for real and only the folder sync
             // fails, which comes after the rename, so the target already holds "new".
             c.Fsync = [&](int fd)
             {
                 errno = isFolder(fd) ? EIO : 0;
                 return isFolder(fd) ? -1 : ::fsync(fd);
             };
         },
         "new"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Each case gets a fresh home and a fresh file, so one injected failure cannot leave state
        // behind for the next case.
        CTestHome home;
        const fs::path target = home.Work() / "doc.txt";
        WriteFileBytes(target, "old");
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.string()));
        ASSERT_TRUE(file.Write(AsBytes("new")));
        // Starts from the real calls and swaps in just one, so every other step of Commit still
        // works on the disk.
        CSystemCalls calls = RealSystemCalls();
        c.inject(calls);
        {
            // The override lasts only for Commit; it ends before the target is read back, so the
            // checks below use the real calls.
            const CSystemCallsOverride override(calls);
            const auto committed = file.Commit();
            ASSERT_FALSE(committed);
            EXPECT_EQ(ErrnoOf(committed.Error()), EIO);
        }
        // The failure stays recorded on the file after Commit returns, readable through Error().
        EXPECT_EQ(file.Error(), EIO);
        EXPECT_EQ(ReadFileBytes(target), c.pszTarget);
        // One entry means the temporary file was removed on every failure path, including after
        // the rename failed.
        EXPECT_EQ(EntriesIn(home.Work()), 1u);
    }
}

// A taken name is never replaced: the file waits for another name, and a discarded one leaves
// nothing.
TEST(AtomicFile, CommitWithoutReplacingLeavesAnExistingFile)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.txt";
    WriteFileBytes(target, "someone else's");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write(AsBytes("mine")));
    // A taken name is refused with EEXIST and the written data is kept, so the caller can choose
    // another name.
    const auto refused = file.CommitWithoutReplacing();
    ASSERT_FALSE(refused);
    EXPECT_EQ(ErrnoOf(refused.Error()), EEXIST);
    EXPECT_EQ(file.Error(), EEXIST);
    // IsInPlace stays false while the data is still held under the temporary name.
    EXPECT_FALSE(file.IsInPlace());
    EXPECT_EQ(ReadFileBytes(target), "someone else's");

    // SetTarget changes only the destination; the data written before the refusal is committed
    // under the new name.
    file.SetTarget((home.Work() / "doc (2).txt").string());
    ASSERT_TRUE(file.CommitWithoutReplacing());
    EXPECT_TRUE(file.IsInPlace());
    EXPECT_EQ(ReadFileBytes(home.Work() / "doc (2).txt"), "mine");
    // Two entries: the untouched original and the new copy, with no temporary name left.
    EXPECT_EQ(EntriesIn(home.Work()), 2u);

    // A file that has already committed can be opened again for a new write.
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write(AsBytes("more")));
    EXPECT_FALSE(file.CommitWithoutReplacing());
    // Discard after a refused commit removes the temporary file, so the count stays at two.
    file.Discard();
    EXPECT_EQ(EntriesIn(home.Work()), 2u);
}

// Where the file system refuses a rename that never replaces (EINVAL), a hard link and the
// removal of the temporary name do the same: a taken name is still never replaced.
TEST(AtomicFile, CommitWithoutReplacingWhereTheFileSystemHasNoSuchRename)
{
    CTestHome home;
    const fs::path taken = home.Work() / "taken.txt";
    WriteFileBytes(taken, "someone else's");
    CSystemCalls calls = RealSystemCalls();
    // Only RenameNoReplace is replaced; every other call stays real, so the fallback path runs
    // against the real folder.
    calls.RenameNoReplace = [](const char*, const char*)
    {
        errno = EINVAL;
        return -1;
    };
    // The override lasts for the whole test, so both commits below meet the EINVAL refusal.
    const CSystemCallsOverride override(calls);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(taken.string()));
    ASSERT_TRUE(file.Write(AsBytes("mine")));
    const auto refused = file.CommitWithoutReplacing();
    ASSERT_FALSE(refused);
    EXPECT_EQ(ErrnoOf(refused.Error()), EEXIST);
    EXPECT_EQ(file.Error(), EEXIST);
    EXPECT_EQ(ReadFileBytes(taken), "someone else's");
    file.SetTarget((home.Work() / "free.txt").string());
    ASSERT_TRUE(file.CommitWithoutReplacing());
    EXPECT_EQ(ReadFileBytes(home.Work() / "free.txt"), "mine");
    EXPECT_EQ(EntriesIn(home.Work()), 2u) << "no temporary name left";
}

// A discarded temporary file of plain text is zeroed on disk before its name goes: a descriptor
// still open on it sees only zeros.
TEST(AtomicFile, DiscardedPlainTextIsZeroedBeforeItIsRemoved)
{
    // Runs once without and once with ZeroOnDiscard, so the plain run shows the zeros come from
    // that call and not from removal itself.
    for (const bool zero : {false, true})
    {
        SCOPED_TRACE(zero);
        CTestHome home;
        CAtomicFile file;
        ASSERT_TRUE(file.Open((home.Work() / "plain.txt").string()));
        if (zero)
            file.ZeroOnDiscard();
        ASSERT_TRUE(file.Write(AsBytes("secret words")));
        // A second descriptor keeps the file's data reachable after its name is removed, which
        // lets the test read what Discard left on disk.
        const int held = ::open(file.TempPath().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        file.Discard();
        std::string left(12, 'x');
        // pread at offset 0 reads exactly the 12 bytes of "secret words", whatever the held
        // descriptor's position.
        EXPECT_EQ(::pread(held, left.data(), left.size(), 0), 12);
        ::close(held);
        EXPECT_EQ(left, zero ? std::string(12, '\0') : std::string("secret words"));
        // Zero entries: the temporary name is removed in both runs, and no target was ever
        // created.
        EXPECT_EQ(EntriesIn(home.Work()), 0u);
    }
}

// Only names this program writes count as its own: the prefix and exactly its random suffix.
TEST(AtomicFile, TemporaryNamesAreTheProgramsOwnPatternOnly)
{
    // Accepted names have a suffix of 16 lowercase letters or digits; the refused rows differ by a
    // word instead of a suffix, 15 or 17 characters, capitals, a dot inside, or text before the
    // prefix.
    const struct
    {
        const char* name;
        bool own;
    } cases[] = {
        {".scrivel-tmp-0123456789abcdef", true},
        {".scrivel-wipe-abcdefghijklmnop", true},
        {".scrivel-wipe-notes", false},
        {".scrivel-tmp-user", false},
        {".scrivel-tmp-0123456789abcde", false},
        {".scrivel-tmp-0123456789abcdefg", false},
        {".scrivel-tmp-0123456789ABCDEF", false},
        {".scrivel-wipe-0123456789abcd.f", false},
        {"x.scrivel-tmp-0123456789abcdef", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAtomicFile::IsTempName(c.name), c.own) << c.name;
    // A freshly generated suffix behind the prefix must pass, so RandomNameSuffix and IsTempName
    // must agree on length and characters.
    EXPECT_TRUE(CAtomicFile::IsTempName(CAtomicFile::kTempPrefix + RandomNameSuffix()));
}
