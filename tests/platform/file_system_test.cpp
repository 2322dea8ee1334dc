// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_system.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FileSystem, AttributesAsTheProgramSeesThem)
{
    CTestHome home;
    const fs::path dir = home.Work();
    WriteFileBytes(dir / "plain.txt", "p");
    WriteFileBytes(dir / ".hidden", "h");
    WriteFileBytes(dir / "locked", "l");
    // Removing only the owner's write bit is enough for the file to count as read-only.
    fs::permissions(dir / "locked", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory(dir / "folder");
    // The link points to a regular file yet is expected as system and not as a folder, so
    // GetFileStatus reports the link itself and does not follow it.
    fs::create_symlink("plain.txt", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    // Hidden comes from a leading dot, system marks the link and the fifo, and only the real
    // folder is a directory.
    const struct
    {
        const char* name;
        bool readOnly, hidden, system, directory;
    } cases[] = {
        {"plain.txt", false, false, false, false}, {".hidden", false, true, false, false},
        {"locked", true, false, false, false},     {"folder", false, false, false, true},
        {"link", false, false, true, false},       {"fifo", false, false, true, false},
    };
    for (const auto& c : cases)
    {
        const auto looked = GetFileStatus((dir / c.name).string());
        ASSERT_TRUE(looked) << c.name;
        const CFileStatus& st = *looked;
        EXPECT_EQ(st.m_bReadOnly, c.readOnly) << c.name;
        EXPECT_EQ(st.m_bHidden, c.hidden) << c.name;
        EXPECT_EQ(st.m_bSystem, c.system) << c.name;
        EXPECT_EQ(st.m_bDirectory, c.directory) << c.name;
    }
    // A missing path yields an error carrying ENOENT, not a status with every flag false.
    const auto missing = GetFileStatus((dir / "missing").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(ErrnoOf(missing.Error()), ENOENT);
}

TEST(FileSystem, ApplyStatusSetsTimesAndTheReadOnlyBitOnly)
{
    CTestHome home;
    const fs::path from = home.Work() / "from";
    const fs::path to = home.Work() / "to";
    WriteFileBytes(from, "f");
    WriteFileBytes(to, "t");
    ::chmod(to.c_str(), 0640);
    // Access and modification times with distinct nanoseconds, so the copy can be checked to the
    // nanosecond; the source is then made 0444.
    const timespec times[2] = {{1111111111, 5}, {1222222222, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
    ::chmod(from.c_str(), 0444);

    const auto looked = GetFileStatus(from.string());
    ASSERT_TRUE(looked);
    const CFileStatus& st = *looked;
    // ApplyFileStatus copies the times and the read-only flag, not the mode: the target's 0640
    // becomes 0440, not the source's 0444.
    ASSERT_TRUE(ApplyFileStatus(to.string(), st).Ok());
    struct stat out
    {
    };
    ASSERT_EQ(::stat(to.c_str(), &out), 0);
    EXPECT_EQ(out.st_atim.tv_sec, 1111111111);
    EXPECT_EQ(out.st_mtim.tv_sec, 1222222222);
    EXPECT_EQ(out.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(out.st_mode & 0777, 0440u) << "write bits cleared, read bits kept";

    // ClearReadOnly adds back only the owner's write bit: 0440 becomes 0640.
    ASSERT_TRUE(ClearReadOnly(to.string()).Ok());
    ASSERT_EQ(::stat(to.c_str(), &out), 0);
    EXPECT_EQ(out.st_mode & 0777, 0640u);
    // The status may come without a creation time, so it is checked only when m_bHasCreationTime
    // says one was found.
    if (st.m_bHasCreationTime)
    {
        EXPECT_GT(st.m_creation.tv_sec, 0);
    }
}

TEST(FileSystem, DirectorySearchYieldsEveryEntryAndNeverFollowsLinks)
{
    CTestHome home;
    const fs::path dir = home.Work();
    WriteFileBytes(dir / "a", "a");
    WriteFileBytes(dir / ".b", "b");
    fs::create_directory(dir / "sub");
    // A link to a folder shows whether the search reports it as a link or follows it into a
    // folder.
    fs::create_directory_symlink("sub", dir / "sublink");

    CDirectorySearch search;
    ASSERT_TRUE(search.Open(dir.string()).Ok());
    std::vector<std::string> seen;
    CDirectoryEntry e;
    while (search.Next(e))
    {
        // Each name is tagged "/" for a folder and "@" for a link, so "sublink@" and not
        // "sublink/" proves the link was not followed.
        seen.push_back(e.m_strName + (e.m_bDirectory ? "/" : "") + (e.m_bSymlink ? "@" : ""));
        EXPECT_EQ(e.m_strPath, (dir / e.m_strName).string());
    }
    // Sorting removes any dependence on the order in which the folder yields its entries.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{".b", "a", "sub/", "sublink@"}));

    // Open on a regular file fails with ENOTDIR, and on a missing path with ENOENT.
    CDirectorySearch none;
    const auto file = none.Open((dir / "a").string());
    ASSERT_FALSE(file.Ok()) << "a file is not a folder";
    EXPECT_EQ(ErrnoOf(file.Error()), ENOTDIR);
    const auto missing = none.Open((dir / "missing").string());
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(ErrnoOf(missing.Error()), ENOENT);
}

TEST(FileSystem, DeletingALinkLeavesItsTarget)
{
    CTestHome home;
    const fs::path dir = home.Work();
    WriteFileBytes(dir / "target", "t");
    fs::create_symlink("target", dir / "link");
    // DeleteFile removes the link itself, leaving the file it pointed to.
    EXPECT_TRUE(DeleteFile((dir / "link").string()).Ok());
    EXPECT_FALSE(FileExists((dir / "link").string()));
    EXPECT_TRUE(FileExists((dir / "target").string()));
    // Deleting the same name again reports ENOENT and does not succeed.
    const auto again = DeleteFile((dir / "link").string());
    ASSERT_FALSE(again.Ok());
    EXPECT_EQ(ErrnoOf(again.Error()), ENOENT);
}

// One rule for every folder the program makes: missing folders appear with the mode asked for,
// and a link in the way is followed only when it and the folder it leads to are the user's or
// root's.
TEST(FileSystem, MakeFoldersFollowsOnlyLinksOfTheUserOrRoot)
{
    CTestHome home;
    const fs::path dir = home.Work();
    fs::create_directories(dir / "real");
    fs::create_directories(home.Root() / "elsewhere");
    fs::create_directory_symlink(home.Root() / "elsewhere", dir / "link");
    WriteFileBytes(dir / "file", "f");
    // Another user's link, and the user's link into another user's folder (root can make them).
    const bool bRoot = ::geteuid() == 0;
    // Changing owners needs root, so the two refused-link cases run only then.
    if (bRoot)
    {
        // Any uid that is neither the user nor root serves here.
        constexpr uid_t kOther = 54321;
        fs::create_directories(home.Root() / "theirs");
        fs::create_directory_symlink(home.Root() / "elsewhere", dir / "their_link");
        EXPECT_EQ(::lchown((dir / "their_link").c_str(), kOther, kOther), 0);
        // This link is the user's own, but the folder it leads to is owned by kOther.
        fs::create_directory_symlink(home.Root() / "theirs", dir / "into_theirs");
        EXPECT_EQ(::chown((home.Root() / "theirs").c_str(), kOther, kOther), 0);
    }

    // Rows cover a new nested path, an existing folder with and without a trailing slash, the
    // user's link and a path through it, a file in the way and a path through it, and the two
    // root-only refusals.
    const struct
    {
        const char* path;
        bool bOk;
        // Left value-initialized on succeeding rows and compared only when bOk is false.
        EMakeFolders failure; // when not ok
        bool bRootOnly;
    } cases[] = {
        {"new/a/b", true, {}, false},
        {"real", true, {}, false},
        {"real/c/", true, {}, false},
        {"link", true, {}, false},
        {"link/d", true, {}, false},
        {"file", false, EMakeFolders::NotAFolder, false},
        {"file/e", false, EMakeFolders::NotAFolder, false},
        {"their_link/f", false, EMakeFolders::Link, true},
        {"into_theirs/g", false, EMakeFolders::Link, true},
    };
    for (const auto& c : cases)
    {
        if (c.bRootOnly && !bRoot)
            continue;
        SCOPED_TRACE(c.path);
        const std::string path = (dir / c.path).string();
        // The asked mode 0750 is checked below against what the process umask leaves of it.
        const auto made = MakeFolders(path, 0750);
        ASSERT_EQ(made.Ok(), c.bOk);
        if (!c.bOk)
        {
            EXPECT_EQ(made.Error(), c.failure);
            continue;
        }
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    // The user's own link was followed; nothing was made through the refused ones.
    EXPECT_TRUE(fs::is_directory(home.Root() / "elsewhere" / "d"));
    EXPECT_FALSE(fs::exists(home.Root() / "elsewhere" / "f"));
    EXPECT_FALSE(fs::exists(home.Root() / "theirs" / "g"));
    struct stat st
    {
    };
    // lstat on the intermediate "new/a" checks that folders made along the way also get the asked
    // mode, minus the umask bits.
    ASSERT_EQ(::lstat((dir / "new/a").c_str(), &st), 0);
    EXPECT_EQ(
        st.st_mode & 07777, 0750 &
                                ~[]
                                {
                                    // The umask can only be read by setting it, so it is set to 0
                                    // and at once restored.
                                    const mode_t mask = ::umask(0);
                                    ::umask(mask);
                                    return mask;
                                }());
    // An empty path is refused.
    EXPECT_FALSE(MakeFolders("", 0700).Ok());

    // The system's own links (root's, to root's folders) are followed.
    const auto varRun = GetFileStatus("/var/run");
    // Checked only where /var/run is a root-owned link, since systems differ in how they lay it
    // out.
    if (varRun && varRun->m_bSymlink && varRun->m_nOwner == 0)
    {
        EXPECT_TRUE(MakeFolders("/var/run", 0700).Ok());
    }
}
