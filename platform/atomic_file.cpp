// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"

#include "platform/leftovers.h"
#include "platform/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Locks a file just created at `path` and makes sure it is still there: a run that cleans up
// leftovers may have taken it for one in the moment before the lock.
bool LockNewFile(int fd, const std::string& path)
{
    while (::flock(fd, LOCK_EX) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

CStatus<ESysError> SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FailWithErrno();
    const bool ok = SystemCalls().Fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    if (!ok)
        return Fail(ESysError{error});
    return Success();
}

std::string RandomNameSuffix()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(kRandomNameSuffixLength, '0');
    for (char& c : suffix)
        c = digits[rng() % 36];
    return suffix;
}

CStatus<ESysError> RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    const CSystemCalls& calls = SystemCalls();
    if (calls.RenameNoReplace(from.c_str(), to.c_str()) == 0)
        return Success();
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return FailWithErrno();
    // A hard link cannot replace anything either. Killed between the two steps, the temporary
    // name is a second name of the file, which a later run removes without zeroing.
    if (calls.Link(from.c_str(), to.c_str()) == 0)
    {
        (void)calls.Unlink(from.c_str());
        return Success();
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return FailWithErrno();
    struct stat st
    {
    };
    if (::lstat(to.c_str(), &st) == 0)
    {
        errno = EEXIST;
        return FailWithErrno();
    }
    if (errno != ENOENT || calls.Rename(from.c_str(), to.c_str()) != 0)
        return FailWithErrno();
    return Success();
}

bool CAtomicFile::IsTempName(const std::string& fileName)
{
    for (const char* prefix : {kTempPrefix, kWipePrefix})
    {
        const std::string_view name(fileName);
        const size_t length = std::char_traits<char>::length(prefix);
        if (name.size() != length + kRandomNameSuffixLength || name.substr(0, length) != prefix)
            continue;
        const std::string_view suffix = name.substr(length);
        if (std::all_of(suffix.begin(), suffix.end(),
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
            return true;
    }
    return false;
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

CFailure<ESysError> CAtomicFile::Failed(int error)
{
    m_error = error;
    return Fail(ESysError{error});
}

CStatus<ESysError> CAtomicFile::Open(const std::string& target, mode_t mode)
{
    Discard();
    m_target = target;
    m_error = 0;
    m_bInPlace = false;
    const std::string folder = FolderOf(target);
    FinishLeftoversOnce(folder);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string path = folder + "/" + kTempPrefix + RandomNameSuffix();
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
        {
            if (!LockNewFile(fd, path))
            {
                m_error = errno;
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_nWritten = 0;
            m_nWriteBackFrom = 0;
            m_tempPath = std::move(path);
            return Success();
        }
        if (errno != EEXIST)
            break;
    }
    return Failed(errno);
}

CStatus<ESysError> CAtomicFile::Write(std::span<const uint8_t> data)
{
    if (m_fd < 0)
        return Fail(ESysError{EBADF});
    while (!data.empty())
    {
        const ssize_t n = SystemCalls().Write(m_fd, data.data(), data.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (n == 0)
            return Failed(EIO);
        data = data.subspan(static_cast<size_t>(n));
        m_nWritten += static_cast<uint64_t>(n);
    }
    // Start the disk's writeback of what is complete, so that Commit's fsync finds little left
    // to wait for. Only a hint: fsync reports every error.
    if (m_nWritten - m_nWriteBackFrom >= kWriteBackStep)
    {
        (void)::sync_file_range(m_fd, static_cast<off_t>(m_nWriteBackFrom),
                                static_cast<off_t>(m_nWritten - m_nWriteBackFrom),
                                SYNC_FILE_RANGE_WRITE);
        m_nWriteBackFrom = m_nWritten;
    }
    return Success();
}

CStatus<ESysError> CAtomicFile::Commit()
{
    return Finish(true);
}

CStatus<ESysError> CAtomicFile::CommitWithoutReplacing()
{
    return Finish(false);
}

CStatus<ESysError> CAtomicFile::Finish(bool replace)
{
    if (m_fd < 0)
        return Fail(ESysError{EBADF});
    if (SystemCalls().Fsync(m_fd) != 0)
    {
        const int error = errno;
        Discard();
        return Failed(error);
    }
    // The file stays open, and so locked, until it has its name: a run cleaning up leftovers
    // never takes it for one.
    const bool renamed = replace ? SystemCalls().Rename(m_tempPath.c_str(), m_target.c_str()) == 0
                                 : RenameWithoutReplacing(m_tempPath, m_target).Ok();
    if (!renamed)
    {
        const int error = errno;
        // A name that is taken leaves the file for another try under another name.
        if (!replace && error == EEXIST)
            return Failed(error);
        Discard();
        return Failed(error);
    }
    m_tempPath.clear();
    m_bInPlace = true;
    // The rename is only known to be on disk once the folder is synced; what follows (a wipe of
    // the source) must not start before.
    const auto synced = SyncFolder(FolderOf(m_target));
    const int fd = m_fd;
    m_fd = -1;
    const bool closed = ::close(fd) == 0;
    if (!synced)
        return Failed(ErrnoOf(synced.Error()));
    if (!closed)
        return Failed(errno);
    return Success();
}

void CAtomicFile::Discard()
{
    // Removed while still locked, then closed.
    if (!m_tempPath.empty())
    {
        if (m_bZeroOnDiscard && m_fd >= 0)
        {
            struct stat st
            {
            };
            if (::fstat(m_fd, &st) == 0)
                (void)ZeroAndSync(m_fd, static_cast<uint64_t>(st.st_size));
        }
        (void)SystemCalls().Unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

CStatus<ESysError> WriteFileAtomically(const std::string& target, std::span<const uint8_t> data,
                                       mode_t mode)
{
    CAtomicFile file;
    if (auto opened = file.Open(target, mode); !opened)
        return opened;
    if (auto written = file.Write(data); !written)
        return written;
    return file.Commit();
}
