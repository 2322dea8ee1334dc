// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"
#include "platform/system_calls.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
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
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    EXPECT_EQ(EntriesIn(home.Work()), 2u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

TEST(AtomicFile, AbandonedWriteLeavesNoTraceAndKeepsTarget)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.txt";
    WriteFileBytes(target, "keep me");
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.string()));
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_TRUE(CAtomicFile::IsTempName(fs::path(file.TempPath()).filename().string()));
    }
    EXPECT_EQ(ReadFileBytes(target), "keep me");
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

TEST(AtomicFile, FailsCleanlyWhenTheFolderIsMissingOrTheTargetIsAFolder)
{
    CTestHome home;
    EXPECT_FALSE(WriteFileAtomically((home.Work() / "missing" / "x.txt").string(), "a", 1));
    fs::create_directory(home.Work() / "dir");
    EXPECT_FALSE(WriteFileAtomically((home.Work() / "dir").string(), "a", 1));
    EXPECT_TRUE(fs::is_directory(home.Work() / "dir"));
    EXPECT_EQ(EntriesIn(home.Work()), 1u);
}

// Each failing step of Commit is reported; the temporary file never stays, and the target is
// only replaced by a rename that happened (the folder's sync comes after it).
TEST(AtomicFile, CommitFailsWhenAnyStepFailsIncludingTheFolderSync)
{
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
        CTestHome home;
        const fs::path target = home.Work() / "doc.txt";
        WriteFileBytes(target, "old");
        CAtomicFile file;
        ASSERT_TRUE(file.Open(target.string()));
        ASSERT_TRUE(file.Write("new", 3));
        CSystemCalls calls = RealSystemCalls();
        c.inject(calls);
        {
            const CSystemCallsOverride override(calls);
            EXPECT_FALSE(file.Commit());
        }
        EXPECT_EQ(file.Error(), EIO);
        EXPECT_EQ(ReadFileBytes(target), c.pszTarget);
        EXPECT_EQ(EntriesIn(home.Work()), 1u);
    }
}

TEST(AtomicFile, CommitWithoutReplacingLeavesAnExistingFile)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.txt";
    WriteFileBytes(target, "someone else's");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write("mine", 4));
    EXPECT_FALSE(file.CommitWithoutReplacing());
    EXPECT_EQ(ReadFileBytes(target), "someone else's");
    EXPECT_EQ(EntriesIn(home.Work()), 1u);

    ASSERT_TRUE(file.Open(target.string()));
    ASSERT_TRUE(file.Write("mine", 4));
    file.SetTarget((home.Work() / "doc (2).txt").string());
    ASSERT_TRUE(file.CommitWithoutReplacing());
    EXPECT_EQ(ReadFileBytes(home.Work() / "doc (2).txt"), "mine");
    EXPECT_EQ(EntriesIn(home.Work()), 2u);
}
