// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

// The system calls that look at, write, sync, rename and remove files, in one table. The program
// calls them through SystemCalls(); a test puts in a table whose entries fail at a chosen moment
// (EIO, ENOSPC, EPERM), or let another process act at that moment, to show that no failure and
// no race loses data. Every entry returns as the system call does, with errno set on failure.
struct CSystemCalls
{
    std::function<ssize_t(int fd, const void* data, size_t size)> Write;
    std::function<ssize_t(int fd, const void* data, size_t size, off_t offset)> PWrite;
    std::function<int(int fd)> Fsync;
    std::function<int(const char* from, const char* to)> Rename;
    // renameat2(RENAME_NOREPLACE): EEXIST when `to` exists, EINVAL where the file system has no
    // such rename.
    std::function<int(const char* from, const char* to)> RenameNoReplace;
    std::function<int(const char* from, const char* to)> Link;
    std::function<int(const char* path)> Unlink;
    // statx of a name (AT_FDCWD, flags as statx takes them); the looks that decide whether a name
    // is free or what stands there go through it.
    std::function<int(const char* path, int flags, unsigned mask, struct statx* result)> Statx;
};

// The table in use.
const CSystemCalls& SystemCalls();
// The real system calls.
CSystemCalls RealSystemCalls();

// Puts `calls` in place for the lifetime of the object and then the previous table back.
// Not for use while another thread writes files.
class CSystemCallsOverride
{
public:
    explicit CSystemCallsOverride(CSystemCalls calls);
    ~CSystemCallsOverride();
    CSystemCallsOverride(const CSystemCallsOverride&) = delete;
    CSystemCallsOverride& operator=(const CSystemCallsOverride&) = delete;

private:
    CSystemCalls m_previous;
};
