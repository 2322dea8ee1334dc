#include "disk_output_file.h"

#include <sys/stat.h>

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

bool CDiskOutputFile::Commit()
{
    return m_file.Commit();
}

void CDiskOutputFile::Discard()
{
    m_file.Discard();
}
