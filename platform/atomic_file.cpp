#include "atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool CAtomicFile::IsTempName(const std::string& fileName)
{
    return fileName.rfind(kTempPrefix, 0) == 0;
}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Open(const std::string& target, mode_t mode)
{
    Discard();
    m_target = target;
    m_error = 0;
    const std::string folder = FolderOf(target);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[17];
        static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < 16; ++i)
            suffix[i] = digits[rng() % 36];
        suffix[16] = 0;
        std::string path = folder + "/" + kTempPrefix + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              mode);
        if (fd >= 0)
        {
            m_fd = fd;
            m_nWritten = 0;
            m_nWriteBackFrom = 0;
            m_tempPath = std::move(path);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    m_error = errno;
    return false;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    if (m_fd < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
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
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0)
    {
        m_error = errno;
        Discard();
        return false;
    }
    if (::close(m_fd) != 0)
    {
        m_fd = -1;
        m_error = errno;
        Discard();
        return false;
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
    {
        m_error = errno;
        Discard();
        return false;
    }
    m_tempPath.clear();
    SyncFolder(FolderOf(m_target));
    return true;
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty())
    {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool WriteFileAtomically(const std::string& target, const void* data, size_t size, mode_t mode)
{
    CAtomicFile file;
    return file.Open(target, mode) && file.Write(data, size) && file.Commit();
}
