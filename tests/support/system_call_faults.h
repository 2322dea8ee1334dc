#pragma once

#include "platform/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <string>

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
