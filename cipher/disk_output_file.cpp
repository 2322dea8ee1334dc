// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/disk_output_file.h"

#include "platform/file_descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

bool CDiskOutputFile::Open(const std::string& target)
{
    // Private while it is incomplete; ApplyStatus gives it the source's permissions.
    return m_file.Open(target, 0600);
}

bool CDiskOutputFile::Write(const void* data, size_t size)
{
    return m_file.Write(data, size);
}

bool CDiskOutputFile::ApplyStatus(const CFileStatus& status)
{
    const int fd = m_file.Descriptor();
    if (fd < 0 || ::fchmod(fd, status.m_nMode & 0777) != 0)
        return false;
    const timespec times[2] = {status.m_lastAccess, status.m_lastWrite};
    return ::futimens(fd, times) == 0;
}

ECommit CDiskOutputFile::CommitAs(const std::string& target)
{
    m_file.SetTarget(target);
    if (m_file.CommitWithoutReplacing())
        return ECommit::Done;
    if (m_file.IsInPlace())
        return ECommit::NotDurable;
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
    CFileDescriptor written(::open(m_file.TempPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat a
    {
    };
    struct stat b
    {
    };
    if (!written.IsOpen() || ::fstat(written.Get(), &a) != 0 || ::fstat(fd, &b) != 0 ||
        !S_ISREG(b.st_mode) || a.st_size != b.st_size)
        return false;
    constexpr size_t kChunk = size_t{1} << 16;
    std::vector<char> left(kChunk), right(kChunk);
    for (int64_t offset = 0; offset < a.st_size;)
    {
        const ssize_t n = written.ReadFully(left.data(), kChunk, offset);
        if (n <= 0 || ReadFully(fd, right.data(), static_cast<size_t>(n), offset) != n ||
            std::memcmp(left.data(), right.data(), static_cast<size_t>(n)) != 0)
            return false;
        offset += n;
    }
    return true;
}
