// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_system.h"

#include "platform/file_descriptor.h"
#include "platform/system_calls.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
// These are all three write bits: marking a file read-only clears every one of them, while
// clearing read-only gives back only the owner's.
constexpr mode_t kAllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Resets status first so that a field a plain stat lacks, such as the creation time, stays
// cleared. A link is neither regular nor a directory, so it is counted as system too. Hidden is
// judged from the last component only: "/a/.b" is hidden, "/.a/b" is not.
void FillFromStat(const struct stat& st, const std::string& path, CFileStatus& status)
{
    status = CFileStatus{};
    status.m_nMode = st.st_mode;
    status.m_bDirectory = S_ISDIR(st.st_mode);
    status.m_bSymlink = S_ISLNK(st.st_mode);
    status.m_bSystem = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    status.m_bReadOnly = (st.st_mode & S_IWUSR) == 0;
    const std::string name = FileNameOf(path);
    status.m_bHidden = !name.empty() && name[0] == '.';
    status.m_nSize = static_cast<uint64_t>(st.st_size);
    status.m_nDevice = st.st_dev;
    status.m_nInode = st.st_ino;
    status.m_nLinks = st.st_nlink;
    status.m_nOwner = st.st_uid;
    status.m_lastWrite = st.st_mtim;
    status.m_lastAccess = st.st_atim;
    status.m_change = st.st_ctim;
}

// One look at a file: statx where the system has it (the creation time comes with the rest),
// else the plain stat without one. False when the file cannot be looked at.
bool ReadStatus(int dirFd, const char* path, int flags, const std::string& name,
                CFileStatus& status)
{
#ifdef STATX_BTIME
    struct statx stx
    {
    };
    // Asks for the birth time beside the basic fields; the kernel may still leave it out, and
    // stx_mask tells when it did.
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // A look relative to the current folder goes through SystemCalls(); a look relative to an open
    // descriptor calls statx directly.
    const int looked = dirFd == AT_FDCWD ? SystemCalls().Statx(path, flags, mask, &stx)
                                         : ::statx(dirFd, path, flags, mask, &stx);
    if (looked == 0)
    {
        // Copies only the fields that FillFromStat reads into a stat, so that the statx path and
        // the fstatat path share one filler.
        struct stat st
        {
        };
        st.st_mode = stx.stx_mode;
        st.st_size = static_cast<off_t>(stx.stx_size);
        st.st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        st.st_ino = stx.stx_ino;
        st.st_nlink = stx.stx_nlink;
        st.st_uid = stx.stx_uid;
        st.st_mtim = {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
        st.st_atim = {stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
        st.st_ctim = {stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec};
        FillFromStat(st, name, status);
        // A file system that keeps no birth time clears this bit; m_bHasCreationTime then stays
        // false from the reset in FillFromStat.
        if ((stx.stx_mask & STATX_BTIME) != 0)
        {
            status.m_bHasCreationTime = true;
            status.m_creation = {stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec};
        }
        return true;
    }
    // Only a statx that is missing (ENOSYS) or refused (EPERM) falls back to fstatat; any other
    // error, such as ENOENT, is the answer, with errno left for the caller.
    if (errno != ENOSYS && errno != EPERM)
        return false;
#endif
    struct stat st
    {
    };
    if (::fstatat(dirFd, path, &st, flags) != 0)
        return false;
    FillFromStat(st, name, status);
    return true;
}

mode_t ModeWithReadOnly(mode_t mode, bool readOnly)
{
    // Keeps the permission, setuid, setgid and sticky bits and drops the type bits. Example:
    // 0100644 with readOnly gives 0444; 0100444 without readOnly gives 0644.
    mode &= 07777;
    return readOnly ? (mode & ~kAllWriteBits) : (mode | S_IWUSR);
}
} // namespace

std::string FileNameOf(const std::string& path)
{
    // Example: "a/b/c.txt" gives "c.txt", "a/" gives an empty name, and a path without '/' is
    // returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // Example: ("", "x") gives "x", ("/", "x") gives "/x", ("a", "x") gives "a/x".
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

CResult<CFileStatus, ESysError> GetFileStatus(const std::string& path)
{
    CFileStatus status;
    if (!ReadStatus(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, path, status))
        return FailWithErrno();
    return status;
}

ELook LookAtName(const std::string& path, CFileStatus& status)
{
    const auto looked = GetFileStatus(path);
    if (looked)
    {
        status = *looked;
        return ELook::Found;
    }
    // Every error other than ENOENT is Failed, so that a caller never takes a name it could not
    // look at for a free one.
    return ErrnoOf(looked.Error()) == ENOENT ? ELook::Nothing : ELook::Failed;
}

CResult<CFileStatus, ESysError> GetFileStatusOfDescriptor(int fd, const std::string& path)
{
    CFileStatus status;
    // An empty path with AT_EMPTY_PATH looks at fd itself; `path` only decides the hidden
    // attribute.
    if (!ReadStatus(fd, "", AT_EMPTY_PATH, path, status))
        return FailWithErrno();
    return status;
}

namespace
{
// The status of `path` itself for a change of its attributes; a symbolic link is refused.
CResult<struct stat, ESysError> StatusToChange(const std::string& path)
{
    struct stat st
    {
    };
    // lstat sees a link as itself. chmod follows links, so refusing a link here keeps the change
    // from reaching whatever the link points to.
    if (::lstat(path.c_str(), &st) != 0)
        return FailWithErrno();
    if (S_ISLNK(st.st_mode))
        return Fail(ESysError{ELOOP});
    return st;
}

CStatus<ESysError> SucceededIf(bool done)
{
    // Reads errno left by the call just made, so nothing may run between that call and this check.
    if (!done)
        return FailWithErrno();
    return Success();
}
} // namespace

CStatus<ESysError> ApplyFileStatus(const std::string& path, const CFileStatus& status)
{
    const auto st = StatusToChange(path);
    if (!st)
        return Fail(st.Error());
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {status.m_lastAccess, status.m_lastWrite};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return FailWithErrno();
    // The mode is built from the lstat above, so only the write bits change and every other bit
    // keeps what the file had.
    return SucceededIf(::chmod(path.c_str(), ModeWithReadOnly(st->st_mode, status.m_bReadOnly)) ==
                       0);
}

CStatus<ESysError> ApplyFileStatusToDescriptor(int fd, const CFileStatus& status)
{
    struct stat st
    {
    };
    // fstat gives the current bits, so that ModeWithReadOnly changes only the write bits.
    if (::fstat(fd, &st) != 0)
        return FailWithErrno();
    const timespec times[2] = {status.m_lastAccess, status.m_lastWrite};
    if (::futimens(fd, times) != 0)
        return FailWithErrno();
    return SucceededIf(::fchmod(fd, ModeWithReadOnly(st.st_mode, status.m_bReadOnly)) == 0);
}

CStatus<ESysError> ClearReadOnly(const std::string& path)
{
    const auto st = StatusToChange(path);
    if (!st)
        return Fail(st.Error());
    // Adds only the owner's write bit; the group and other write bits stay as they were.
    return SucceededIf(::chmod(path.c_str(), (st->st_mode & 07777) | S_IWUSR) == 0);
}

CStatus<ESysError> DeleteFile(const std::string& path)
{
    return SucceededIf(::unlink(path.c_str()) == 0);
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    // lstat, so a dangling link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

CDirectorySearch::~CDirectorySearch()
{
    Close();
}

CStatus<ESysError> CDirectorySearch::Open(const std::string& folder)
{
    // Closes any earlier listing, so one object can list several folders in turn.
    Close();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FailWithErrno();
    struct stat st
    {
    };
    // On failure fdopendir leaves fd open, so it is closed below; on success the DIR holds fd, and
    // closedir in Close releases it.
    DIR* dir = ::fstat(fd, &st) == 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr)
    {
        // Keeps errno before close runs, since close could overwrite it.
        const ESysError error = LastSysError();
        ::close(fd);
        return Fail(error);
    }
    m_pDir = dir;
    m_strFolder = folder;
    // Device and inode come from the descriptor that the listing reads, so they describe the
    // folder actually listed even if its name was moved meanwhile.
    m_nDevice = st.st_dev;
    m_nInode = st.st_ino;
    return Success();
}

bool CDirectorySearch::Next(CDirectoryEntry& entry)
{
    DIR* dir = static_cast<DIR*>(m_pDir);
    if (dir == nullptr)
        return false;
    for (;;)
    {
        // readdir returns null both at the end and on an error and tells them apart only by errno;
        // clearing errno first lets the two be told apart afterwards.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (d == nullptr)
            return false;
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        // The entry's type as the folder gives it; only a file system that does not keep it needs
        // a look at the entry itself.
        mode_t type = 0;
        switch (d->d_type)
        {
        case DT_REG:
            type = S_IFREG;
            break;
        case DT_DIR:
            type = S_IFDIR;
            break;
        case DT_LNK:
            type = S_IFLNK;
            break;
        // Here d_type is DT_UNKNOWN or another type: fstatat is run relative to the open folder
        // without following links. An entry that vanished or cannot be looked at is skipped, not
        // reported.
        default:
        {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Keeps only the type bits, which S_ISDIR and S_ISLNK below test.
            type = st.st_mode & S_IFMT;
        }
        }
        entry.m_strName = name;
        entry.m_strPath = JoinPath(m_strFolder, name);
        entry.m_bDirectory = S_ISDIR(type);
        entry.m_bSymlink = S_ISLNK(type);
        return true;
    }
}

void CDirectorySearch::Close()
{
    if (m_pDir != nullptr)
    {
        ::closedir(static_cast<DIR*>(m_pDir));
        // Clearing the pointer makes a second Close, such as the one in the destructor, do
        // nothing.
        m_pDir = nullptr;
    }
}

CStatus<EMakeFolders> MakeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return Fail(EMakeFolders::NotAFolder);
    // From the top down, so that every component is judged before anything is made below it.
    const uid_t user = ::geteuid();
    // A component counts as trusted when the effective user or root owns it.
    const auto trusted = [user](const CFileStatus& status)
    { return status.m_nOwner == user || status.m_nOwner == 0; };
    // Walks the ends of components and skips runs of '/'. For "/a//b" the folders looked at are
    // "/a" and then "/a//b". A path of only slashes is never looked at and succeeds.
    size_t end = path.find_first_not_of('/');
    while (end != std::string::npos)
    {
        end = path.find('/', end);
        const std::string folder = path.substr(0, end);
        if (end != std::string::npos)
            end = path.find_first_not_of('/', end);
        CFileStatus status;
        ELook look = LookAtName(folder, status);
        if (look == ELook::Nothing)
        {
            // A folder that this call has just made is not looked at again.
            if (::mkdir(folder.c_str(), mode) == 0)
                continue;
            if (errno != EEXIST)
                return Fail(EMakeFolders::Failed);
            // Made by someone else meanwhile: judged as any folder that was there.
            look = LookAtName(folder, status);
        }
        if (look != ELook::Found)
            return Fail(EMakeFolders::Failed);
        // A link is judged twice: first its own owner, from the look that does not follow it, then
        // the owner of the folder it leads to. Both must be the user or root.
        if (status.m_bSymlink)
        {
            if (!trusted(status))
            {
                errno = ELOOP;
                return Fail(EMakeFolders::Link);
            }
            CFileStatus target;
            // flags 0 follows the link; errno from a failed look is left for the caller.
            if (!ReadStatus(AT_FDCWD, folder.c_str(), 0, folder, target))
                return Fail(EMakeFolders::Failed);
            if (!trusted(target))
            {
                errno = ELOOP;
                return Fail(EMakeFolders::Link);
            }
            // The target's status replaces the link's, so the test below is about where the link
            // leads.
            status = target;
        }
        if (!status.m_bDirectory)
        {
            errno = ENOTDIR;
            // A file, or a link that leads to a file, ends the walk with errno ENOTDIR.
            return Fail(EMakeFolders::NotAFolder);
        }
    }
    return Success();
}

CResult<size_t, EFileAccess> ReadFileStart(const std::string& path, std::span<uint8_t> into)
{
    // With O_NOFOLLOW a link at `path` fails to open with an error other than ENOENT, so it is
    // reported as Failed, not Missing.
    const CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.IsOpen())
        return Fail(errno == ENOENT ? EFileAccess::Missing : EFileAccess::Failed);
    // Reads until `into` is full or the file ends; a short count only means that the file was
    // shorter.
    const auto got = fd.ReadFully(into);
    if (!got)
        return Fail(EFileAccess::Failed);
    return *got;
}

CStatus<EFileAccess> CreateNewFile(const std::string& path, mode_t mode)
{
    // O_CREAT with O_EXCL fails with EEXIST when the name is taken, and a dangling link counts as
    // taken.
    const CFileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.IsOpen())
        return Fail(errno == EEXIST ? EFileAccess::Exists : EFileAccess::Failed);
    // The descriptor is closed on return; only the creation of the file matters here.
    return Success();
}
