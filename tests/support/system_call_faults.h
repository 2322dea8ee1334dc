// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The system calls with every rename into a Trash refused (as across file systems), so a test
// meets a machine where no Trash can take a file.
inline CSystemCalls SystemCallsWithoutTrash()
{
    CSystemCalls calls = RealSystemCalls();
    calls.Rename = [](const char* from, const char* to)
    {
        if (std::string(to).find("/Trash/") != std::string::npos)
        {
            errno = EXDEV;
            return -1;
        }
        return std::rename(from, to);
    };
    return calls;
}

// The system calls with every rename of a file named `fileName` refused, as a sticky folder
// refuses to move a file that is someone else's.
inline CSystemCalls SystemCallsRefusingRenameOf(std::string fileName)
{
    CSystemCalls calls = RealSystemCalls();
    calls.Rename = [fileName](const char* from, const char* to)
    {
        if (std::filesystem::path(from).filename() == fileName)
        {
            errno = EPERM;
            return -1;
        }
        return std::rename(from, to);
    };
    return calls;
}

// Sets `calls` to fail every sync of a folder with EIO (a file's own sync goes through).
inline void FailFolderSyncs(CSystemCalls& calls)
{
    calls.Fsync = [](int fd)
    {
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
}
