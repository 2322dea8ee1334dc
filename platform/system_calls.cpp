// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace
{
// The table is built from the real calls on first use, so SystemCalls() works even when called
// during another file's static initialisation.
CSystemCalls& Table()
{
    static CSystemCalls table = RealSystemCalls();
    return table;
}
} // namespace

CSystemCalls RealSystemCalls()
{
    CSystemCalls calls;
    calls.Write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    calls.PWrite = [](int fd, const void* data, size_t size, off_t offset)
    { return ::pwrite(fd, data, size, offset); };
    calls.Fsync = [](int fd) { return ::fsync(fd); };
    // std::rename replaces an existing `to`; RenameNoReplace is the entry that does not.
    calls.Rename = [](const char* from, const char* to) { return std::rename(from, to); };
    calls.RenameNoReplace = [](const char* from, const char* to)
    { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); };
    calls.Link = [](const char* from, const char* to) { return ::link(from, to); };
    calls.Unlink = [](const char* path) { return ::unlink(path); };
    calls.Statx = [](const char* path, int flags, unsigned mask, struct statx* result)
    { return ::statx(AT_FDCWD, path, flags, mask, result); };
    return calls;
}

const CSystemCalls& SystemCalls()
{
    return Table();
}

// The table in use moves into m_previous before `calls` goes in. Nested overrides therefore each
// restore the table they found, and they must end in reverse order.
CSystemCallsOverride::CSystemCallsOverride(CSystemCalls calls) : m_previous(std::move(Table()))
{
    Table() = std::move(calls);
}

CSystemCallsOverride::~CSystemCallsOverride()
{
    Table() = std::move(m_previous);
}
