// SPDX-License-Identifier: GPL-3.0-or-later
// The Trash at the top of a file system other than the home's: used only as the freedesktop.org
// rules allow, so that another local user cannot prepare a folder that receives the files.
#include "platform/trash.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A folder on a file system of its own (/dev/shm), so that the home trash cannot take its files.
// Its top is /dev/shm: the trash folders made there are removed again.
class CTopTrash
{
public:
    // Sets m_folder only when /dev/shm and XDG_DATA_HOME both exist, lie on different devices, and
    // /dev/shm is writable. Otherwise m_folder stays empty and Usable() is false. Because the
    // devices must differ, MoveToTrash cannot hand the file to the home trash and has to choose a
    // top-level trash.
    CTopTrash()
    {
        struct stat shm
        {
        };
        struct stat home
        {
        };
        // A null XDG_DATA_HOME leaves the folder unusable rather than stat-ing a null path.
        const char* data = std::getenv("XDG_DATA_HOME");
        if (::stat("/dev/shm", &shm) != 0 || data == nullptr || ::stat(data, &home) != 0 ||
            shm.st_dev == home.st_dev || ::access("/dev/shm", W_OK) != 0)
            return;
        // mkdtemp replaces the XXXXXX in place, so on success pattern holds the path of the folder
        // it made.
        char pattern[] = "/dev/shm/scrivel-trash-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        // Removes trash folders left at /dev/shm by an earlier run before any case runs.
        Clear();
    }
    // Clear runs even when the folder was never made, so Own() and Shared() are removed in either
    // case. remove_all runs only for a folder that was actually created.
    ~CTopTrash()
    {
        Clear();
        if (!m_folder.empty())
            fs::remove_all(m_folder);
    }
    CTopTrash(const CTopTrash&) = delete;
    CTopTrash& operator=(const CTopTrash&) = delete;

    bool Usable() const { return !m_folder.empty(); }
    const fs::path& Folder() const { return m_folder; }
    static fs::path Own() { return "/dev/shm/.Trash-" + std::to_string(::getuid()); }
    static fs::path Shared() { return "/dev/shm/.Trash"; }
    // The error_code overloads keep a missing folder from throwing. Every case calls this first,
    // so none sees the folders of the case before it.
    static void Clear()
    {
        std::error_code ec;
        fs::remove_all(Own(), ec);
        fs::remove_all(Shared(), ec);
    }

private:
    fs::path m_folder;
};
} // namespace

TEST(Trash, TopTrashFoldersAreUsedOnlyWhenTheRulesAllow)
{
    CTestHome home;
    CTopTrash top;
    if (!top.Usable())
        GTEST_SKIP() << "needs a writable /dev/shm on a file system other than the home's";
    const uid_t uid = ::getuid();
    struct CCase
    {
        const char* pszName;
        std::function<void()> prepare;
        // Either "own" or "shared"; the loop turns it into the expected path of the trashed file.
        const char* pszTrash; // where the file goes; null when no trash may take it
    };
    const fs::path own = CTopTrash::Own();
    const fs::path shared = CTopTrash::Shared();
    const fs::path decoy = top.Folder() / "decoy";
    // Each prepare() builds what another user could have left at the top. The null cases must be
    // refused outright, and the others must pick a specific trash.
    const CCase cases[] = {
        {"nothing there: $top/.Trash-$uid is made, private", [] {}, "own"},
        {"$top/.Trash-$uid open to all",
         [&]
         {
             // A per-user trash that is world-writable (0777) must be refused, even though its
             // files and info folders are already in place.
             fs::create_directories(own / "files");
             fs::create_directories(own / "info");
             ::chmod(own.c_str(), 0777);
         },
         nullptr},
        {"$top/.Trash-$uid a link to another folder",
         [&]
         {
             fs::create_directories(decoy / "files");
             fs::create_directories(decoy / "info");
             // The per-user trash is a link to decoy. A refused move must also leave decoy/files
             // empty, as the loop checks.
             fs::create_directory_symlink(decoy, own);
         },
         nullptr},
        {"$top/.Trash sticky: $top/.Trash/$uid",
         [&]
         {
             // With the sticky bit (01777) the shared trash is used through a subfolder named
             // after the numeric uid.
             fs::create_directory(shared);
             ::chmod(shared.c_str(), 01777);
         },
         "shared"},
        {"$top/.Trash not sticky: passed over for $top/.Trash-$uid",
         [&]
         {
             fs::create_directory(shared);
             ::chmod(shared.c_str(), 0777);
         },
         "own"},
        {"$top/.Trash a link to a sticky folder: passed over",
         [&]
         {
             // The sticky folder is reached only through a link at Shared(), so the shared trash
             // is passed over and the per-user one is made instead.
             fs::create_directory(decoy);
             ::chmod(decoy.c_str(), 01777);
             fs::create_directory_symlink(decoy, shared);
         },
         "own"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTopTrash::Clear();
        // decoy is removed separately because Clear only knows Own() and Shared().
        fs::remove_all(decoy);
        c.prepare();
        const fs::path file = top.Folder() / "old.txt";
        // Written anew for each case, because a successful move takes it away.
        WriteFileBytes(file, "older contents");
        const auto moved = MoveToTrash(file.string());
        EXPECT_EQ(moved.Ok(), c.pszTrash != nullptr);
        // An empty string on failure, so the refused cases never compare a path.
        const std::string trashedAs = moved.ValueOr("");
        if (c.pszTrash == nullptr)
        {
            EXPECT_EQ(ReadFileBytes(file), "older contents");
            EXPECT_FALSE(fs::exists(decoy / "files" / "old.txt"));
            continue;
        }
        const fs::path expected = std::string(c.pszTrash) == "own"
                                      ? own / "files/old.txt"
                                      : shared / std::to_string(uid) / "files/old.txt";
        EXPECT_EQ(fs::path(trashedAs), expected);
        EXPECT_EQ(ReadFileBytes(expected), "older contents");
        struct stat st
        {
        };
        // The grandparent of the trashed file is the trash root: Own(), or Shared()/uid. lstat
        // does not follow a link, so a root that is a link fails the 0700 mode and uid checks.
        ASSERT_EQ(::lstat(expected.parent_path().parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, uid);
    }
}
