// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

// Owns one open file descriptor and closes it on every path out of a scope.
class CFileDescriptor
{
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() { Close(); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes the descriptor held and takes `fd`.
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }

    // Reads until `size` bytes or the end of the file; -1 on an error. With an offset the
    // read starts there and leaves the file position alone (threads may share the file).
    ssize_t ReadFully(void* data, size_t size, int64_t offset = -1) const;

private:
    int m_fd = -1;
};

// CFileDescriptor::ReadFully on a descriptor that is not owned.
inline ssize_t ReadFully(int fd, void* data, size_t size, int64_t offset = -1)
{
    size_t done = 0;
    while (done < size)
    {
        char* p = static_cast<char*>(data) + done;
        const ssize_t n = offset < 0
                              ? ::read(fd, p, size - done)
                              : ::pread(fd, p, size - done, static_cast<off_t>(offset + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

inline ssize_t CFileDescriptor::ReadFully(void* data, size_t size, int64_t offset) const
{
    return ::ReadFully(m_fd, data, size, offset);
}
