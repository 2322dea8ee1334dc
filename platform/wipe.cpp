// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wipe.h"

#include "platform/atomic_file.h"
#include "platform/leftovers.h"
#include "platform/system_calls.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace
{
bool SameTime(const timespec& one, const timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

bool SameInode(const struct stat& st, const CFileStatus& read)
{
    return st.st_dev == read.m_nDevice && st.st_ino == read.m_nInode;
}

// The contents are still what was read: size and last write unchanged.
bool SameContents(const struct stat& st, const CFileStatus& read)
{
    return static_cast<uint64_t>(st.st_size) == read.m_nSize &&
           SameTime(st.st_mtim, read.m_lastWrite);
}

bool NameIsInode(const std::string& path, const CFileStatus& read)
{
    struct stat named
    {
    };
    return ::lstat(path.c_str(), &named) == 0 && SameInode(named, read);
}

// A broken lease is told with a signal, SIGIO by default, which would end the process: SIGURG is
// ignored unless a handler is set. The state of a lease is read with F_GETLEASE instead.
void QuietLeaseSignal(int fd)
{
    (void)::fcntl(fd, F_SETSIG, SIGURG);
}

// True when another process has the file open for writing: a read lease (taken on `readOnly`, a
// descriptor open for reading only, and let go at once) is refused then. False too where the file
// system grants no lease; the checks of size and times are all there is then.
bool WriterHasItOpen(int readOnly)
{
    QuietLeaseSignal(readOnly);
    if (::fcntl(readOnly, F_SETLEASE, F_RDLCK) == 0)
    {
        (void)::fcntl(readOnly, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN || errno == EBUSY;
}

// A write lease on the file for the life of the object, where the system grants one: it is
// refused while any other process has the file open (readers too, who lose nothing by the wipe).
// Held, any process that opens the file later waits (up to the system's lease-break time) until
// the lease is let go, and F_GETLEASE tells whether one waits to write.
class CWriteLease
{
public:
    explicit CWriteLease(int fd) : m_fd(fd)
    {
        QuietLeaseSignal(fd);
        m_bHeld = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    }
    ~CWriteLease()
    {
        if (m_bHeld)
            (void)::fcntl(m_fd, F_SETLEASE, F_UNLCK);
    }
    CWriteLease(const CWriteLease&) = delete;
    CWriteLease& operator=(const CWriteLease&) = delete;

    // A process waits to open the file for writing (or to truncate it). One that only reads may
    // wait until the wipe is over: it finds nothing of what was there.
    [[nodiscard]] bool WriterWaits() const
    {
        return m_bHeld && ::fcntl(m_fd, F_GETLEASE) == F_UNLCK;
    }

private:
    int m_fd;
    bool m_bHeld = false;
};

// Puts the file moved aside as `hidden` back under `path`, never over a file that has taken the
// name meanwhile (that one gets "NAME (kept N)" instead: it is not the program's to hide).
void PutBack(int fd, const std::string& hidden, const std::string& path)
{
    (void)::fremovexattr(fd, kWipedNameAttribute);
    bool back = RenameWithoutReplacing(hidden, path).Ok();
    for (int n = 2; !back && errno == EEXIST && n < 1000; ++n)
        back = RenameWithoutReplacing(hidden, path + " (kept " + std::to_string(n) + ")").Ok();
    (void)SyncFolder(FolderOf(path));
}

// Moves `path` to a free hidden name in its folder; false (errno set) when it may not be moved.
bool MoveAside(const std::string& path, std::string& hidden)
{
    const std::string folder = FolderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        hidden = JoinPath(folder, CAtomicFile::kWipePrefix + RandomNameSuffix());
        if (RenameWithoutReplacing(path, hidden).Ok())
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}
} // namespace

EWipe WipeFile(const std::string& path, CFileDescriptor& source, const CFileStatus& read)
{
    // A program that still has it open for writing (a log) would go on writing into a file
    // that is gone.
    if (WriterHasItOpen(source.Get()))
        return EWipe::InUse;
    // Opened only now, for writing: while it was read, another run that opens it to encrypt it
    // too is a reader, never mistaken for a writer below.
    CFileDescriptor file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen())
    {
        if (errno == EWOULDBLOCK || errno == ETXTBSY)
            return EWipe::InUse;
        return errno == ENOENT || errno == ELOOP ? EWipe::Changed : EWipe::NotWritable;
    }
    const int fd = file.Get();
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameInode(opened, read) ||
        !SameContents(opened, read) || !SameTime(opened.st_ctim, read.m_change))
        return EWipe::Changed;
    if (opened.st_nlink != 1)
        return EWipe::Linked;
    // Its reading lock goes, and this descriptor's lock is held until the file is gone, so that
    // no other run takes it for a leftover or reads it; a file someone else holds locked is in
    // use.
    source.Close();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return EWipe::InUse;
    const CWriteLease lease(fd);

    // The name goes with the file, for a later run to tell which source a leftover was.
    const std::string name = FileNameOf(path);
    (void)::fsetxattr(fd, kWipedNameAttribute, name.data(), name.size(), 0);
    std::string hidden;
    if (!MoveAside(path, hidden))
    {
        (void)::fremovexattr(fd, kWipedNameAttribute);
        return EWipe::NotMovable;
    }
    const std::string folder = FolderOf(path);
    // Another program may have saved a new file under the name just before it was moved: that
    // one is not the file that was read, and goes back.
    if (!NameIsInode(hidden, read))
    {
        PutBack(fd, hidden, path);
        return EWipe::Changed;
    }
    if (!SyncFolder(folder).Ok())
    {
        // Not known to be on disk: the whole file goes back under its name.
        if (RenameWithoutReplacing(hidden, path).Ok())
        {
            (void)::fremovexattr(fd, kWipedNameAttribute);
            (void)SyncFolder(folder);
            return EWipe::NotMovable;
        }
        return EWipe::Moved;
    }
    // Without a lease, the checks of the contents are all there is against a writer.
    if (::fstat(fd, &opened) != 0 || !SameContents(opened, read))
    {
        PutBack(fd, hidden, path);
        return EWipe::Changed;
    }
    if (lease.WriterWaits())
    {
        PutBack(fd, hidden, path);
        return EWipe::InUse;
    }
    if (!ZeroAndSync(fd, read.m_nSize).Ok())
        return EWipe::Moved;
    // Zeroing must have been all that happened to it: a writer that came meanwhile gets the file
    // back under its name (what it held is in the encrypted file).
    if (lease.WriterWaits() || ::fstat(fd, &opened) != 0 ||
        static_cast<uint64_t>(opened.st_size) != read.m_nSize)
    {
        PutBack(fd, hidden, path);
        return EWipe::WrittenTo;
    }
    if (SystemCalls().Unlink(hidden.c_str()) != 0)
        return EWipe::Moved;
    (void)SyncFolder(folder);
    return EWipe::Done;
}
