// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/sys_error.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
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

    [[nodiscard]] int Get() const { return m_fd; }
    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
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

    // Reads until `into` is full or the file ends; gives how many bytes were read. With an
    // offset the read starts there and leaves the file position alone (threads may share the
    // file).
    CResult<size_t, ESysError> ReadFully(std::span<uint8_t> into, int64_t offset = -1) const;

private:
    int m_fd = -1;
};

// CFileDescriptor::ReadFully on a descriptor that is not owned.
inline CResult<size_t, ESysError> ReadFully(int fd, std::span<uint8_t> into, int64_t offset = -1)
{
    size_t done = 0;
    while (done < into.size())
    {
        uint8_t* p = into.data() + done;
        const size_t left = into.size() - done;
        const ssize_t n = offset < 0 ? ::read(fd, p, left)
                                     : ::pread(fd, p, left, static_cast<off_t>(offset + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return FailWithErrno();
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

inline CResult<size_t, ESysError> CFileDescriptor::ReadFully(std::span<uint8_t> into,
                                                             int64_t offset) const
{
    return ::ReadFully(m_fd, into, offset);
}
