// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/disk_output_file.h"

#include "platform/file_descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

// Writes an output through a CAtomicFile. Open creates the file private, Write hands data on, and
// ApplyStatus copies a source's permission bits and times onto the open descriptor. CommitAs names
// the target, commits without replacing and turns each failure into an ECommit code.
// HoldsSameBytesAs reopens the temporary file by its path and compares it with another descriptor:
// size first, then 64 KiB chunks at matching offsets.
CStatus<ESysError> CDiskOutputFile::Open(const std::string& target)
{
    // Private while it is incomplete; ApplyStatus gives it the source's permissions.
    return m_file.Open(target, 0600);
}

CStatus<ESysError> CDiskOutputFile::Write(std::span<const uint8_t> data)
{
    return m_file.Write(data);
}

CStatus<ESysError> CDiskOutputFile::ApplyStatus(const CFileStatus& status)
{
    const int fd = m_file.Descriptor();
    if (fd < 0)
        return Fail(ESysError{EBADF});
    const timespec times[2] = {status.m_lastAccess, status.m_lastWrite};
    // Only the 0777 permission bits are copied. times[0] is the access time and times[1] the
    // modification time, the order futimens expects. If fchmod fails, futimens is not tried.
    if (::fchmod(fd, status.m_nMode & 0777) != 0 || ::futimens(fd, times) != 0)
        return FailWithErrno();
    return Success();
}

ECommit CDiskOutputFile::CommitAs(const std::string& target)
{
    m_file.SetTarget(target);
    if (m_file.CommitWithoutReplacing().Ok())
        return ECommit::Done;
    // A failure once the file is already in place is NotDurable, not Failed.
    if (m_file.IsInPlace())
        return ECommit::NotDurable;
    // EEXIST on a still-open file means another file holds the name.
    return m_file.IsOpen() && m_file.Error() == EEXIST ? ECommit::NameTaken : ECommit::Failed;
}

void CDiskOutputFile::Discard()
{
    m_file.Discard();
}

bool CDiskOutputFile::HoldsSameBytesAs(int fd)
{
    if (!m_file.IsOpen())
        return false;
    // O_NOFOLLOW makes the open fail if the temporary path is a symbolic link, and the method then
    // returns false.
    CFileDescriptor written(::open(m_file.TempPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat a
    {
    };
    struct stat b
    {
    };
    // Any failed fstat, a non-regular fd or differing sizes give false before a byte is read.
    if (!written.IsOpen() || ::fstat(written.Get(), &a) != 0 || ::fstat(fd, &b) != 0 ||
        !S_ISREG(b.st_mode) || a.st_size != b.st_size)
        return false;
    constexpr size_t kChunk = size_t{1} << 16;
    std::vector<uint8_t> left(kChunk), right(kChunk);
    for (int64_t offset = 0; offset < a.st_size;)
    {
        const auto got = written.ReadFully(left, offset);
        // A zero-byte read before st_size ends the loop as a mismatch. Example: 150000 bytes are
        // compared as 65536, 65536 and 18928.
        if (!got || *got == 0)
            return false;
        const size_t n = *got;
        const auto again = ReadFully(fd, std::span(right).first(n), offset);
        if (!again || *again != n || std::memcmp(left.data(), right.data(), n) != 0)
            return false;
        offset += static_cast<int64_t>(n);
    }
    return true;
}
