// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The real system calls with every rename (replacing or not) and hard link from `from` to `to`
// refused with `error` where `refuse(from, to)` holds.
inline CSystemCalls SystemCallsRefusingRenames(std::function<bool(const char*, const char*)> refuse,
                                               int error)
{
    CSystemCalls calls = RealSystemCalls();
    auto wrap = [refuse, error](std::function<int(const char*, const char*)> real)
    {
        return [refuse, error, real](const char* from, const char* to)
        {
            if (refuse(from, to))
            {
                errno = error;
                return -1;
            }
            return real(from, to);
        };
    };
    calls.Rename = wrap(calls.Rename);
    calls.RenameNoReplace = wrap(calls.RenameNoReplace);
    calls.Link = wrap(calls.Link);
    return calls;
}

// The system calls with every rename into a Trash refused (as across file systems), so a test
// meets a machine where no Trash can take a file.
inline CSystemCalls SystemCallsWithoutTrash()
{
    return SystemCallsRefusingRenames(
        [](const char*, const char* to)
        { return std::string(to).find("/Trash/") != std::string::npos; },
        EXDEV);
}

// The system calls with every rename of a file named `fileName` refused, as a sticky folder
// refuses to move a file that is someone else's.
inline CSystemCalls SystemCallsRefusingRenameOf(std::string fileName)
{
    return SystemCallsRefusingRenames(
        [fileName](const char* from, const char*)
        { return std::filesystem::path(from).filename() == fileName; },
        EPERM);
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
