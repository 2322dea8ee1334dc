// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/leftovers.h"

#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/system_calls.h"
#include "platform/wipe.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <vector>

CStatus<ESysError> ZeroAndSync(int fd, uint64_t size)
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
            return FailWithErrno();
        }
        offset += static_cast<uint64_t>(n);
    }
    if (SystemCalls().Fsync(fd) != 0)
        return FailWithErrno();
    return Success();
}

namespace
{
std::mutex& RecordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// (folder, former name) -> the wipe leftover met there.
std::map<std::pair<std::string, std::string>, CWipeLeftover>& WipeRecords()
{
    static std::map<std::pair<std::string, std::string>, CWipeLeftover> records;
    return records;
}

std::string WipedNameOf(int fd)
{
    char name[NAME_MAX + 1];
    const ssize_t size = ::fgetxattr(fd, kWipedNameAttribute, name, sizeof name);
    return size > 0 ? std::string(name, static_cast<size_t>(size)) : std::string();
}

bool SameInode(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Zeroes, syncs and removes the leftover `path` (status `st`, locked by the caller); false when
// that failed.
bool Finish(const std::string& path, const struct stat& st)
{
    // A file with another name is not this program's alone: only the name goes.
    if (st.st_nlink == 1)
    {
        // Opened for writing only now that it is locked: a wipe still at work on it holds a lease
        // that a writer's open would break.
        CFileDescriptor writable(
            ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened
        {
        };
        if (!writable.IsOpen() || ::fstat(writable.Get(), &opened) != 0 || !SameInode(opened, st) ||
            !ZeroAndSync(writable.Get(), static_cast<uint64_t>(opened.st_size)).Ok())
            return false;
    }
    if (SystemCalls().Unlink(path.c_str()) != 0)
        return false;
    (void)SyncFolder(FolderOf(path));
    return true;
}
} // namespace

CStatus<ELeftover> FinishLeftover(const std::string& path)
{
    // Read-only first: opening a file that a wipe holds under a lease for writing would tell the
    // wipe that a writer waits.
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return Fail(ELeftover::NotALeftover);
    // Held by its writer (or by a wipe still at work): not a leftover.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return Fail(ELeftover::InUse);
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // The name must still be the file that was locked: its writer may have renamed it into
    // place in the meantime.
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        ::lstat(path.c_str(), &named) != 0 || !SameInode(named, opened))
        return Fail(ELeftover::NotALeftover);
    const std::string wipedName = WipedNameOf(fd.Get());
    const bool finished = Finish(path, opened);
    if (!wipedName.empty())
    {
        const std::lock_guard<std::mutex> lock(RecordMutex());
        WipeRecords()[{FolderOf(path), wipedName}] = CWipeLeftover{path, finished};
    }
    if (!finished)
        return Fail(ELeftover::Unfinished);
    return Success();
}

std::optional<CWipeLeftover> FindWipeLeftover(const std::string& folder, const std::string& name)
{
    const std::lock_guard<std::mutex> lock(RecordMutex());
    const auto it = WipeRecords().find({folder, name});
    if (it == WipeRecords().end())
        return std::nullopt;
    return it->second;
}

void FinishLeftovers(const std::string& folder)
{
    std::vector<std::string> found;
    {
        CDirectorySearch search;
        if (!search.Open(folder).Ok())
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
