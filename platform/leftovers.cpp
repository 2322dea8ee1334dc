// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/leftovers.h"

#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <vector>

bool ZeroAndSync(int fd, uint64_t size)
{
    static const uint8_t zeros[64 * 1024] = {};
    for (uint64_t offset = 0; offset < size;)
    {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof zeros, size - offset));
        const ssize_t n = SystemCalls().PWrite(fd, zeros, chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        offset += static_cast<uint64_t>(n);
    }
    return SystemCalls().Fsync(fd) == 0;
}

bool FinishLeftover(const std::string& path)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    // Held by its writer (or by a wipe still at work): not a leftover.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // The name must still be the file that was locked: its writer may have renamed it into
    // place in the meantime.
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        ::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return false;
    // A file with another name is not this program's alone: only the name goes.
    if (opened.st_nlink == 1 && !ZeroAndSync(fd.Get(), static_cast<uint64_t>(opened.st_size)))
        return false;
    if (SystemCalls().Unlink(path.c_str()) != 0)
        return false;
    (void)SyncFolder(FolderOf(path));
    return true;
}

void FinishLeftovers(const std::string& folder)
{
    std::vector<std::string> found;
    {
        CDirectorySearch search;
        if (!search.Open(folder))
            return;
        CDirectoryEntry entry;
        while (search.Next(entry))
        {
            if (!entry.m_bDirectory && !entry.m_bSymlink &&
                CAtomicFile::IsTempName(entry.m_strName))
                found.push_back(entry.m_strPath);
        }
    }
    for (const std::string& path : found)
        (void)FinishLeftover(path);
}

void FinishLeftoversOnce(const std::string& folder)
{
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0)
        return;
    static std::mutex mutex;
    static std::set<std::tuple<dev_t, ino_t, std::string>> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!done.emplace(st.st_dev, st.st_ino, folder).second)
            return;
    }
    FinishLeftovers(folder);
}
