#include "atomic_file.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
size_t EntriesIn(const fs::path& dir)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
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
