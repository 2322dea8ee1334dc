// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wipe.h"

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/leftovers.h"
#include "platform/system_calls.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

EWipe WipeFile(const std::string& path, int fd)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        ::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return EWipe::Failed;
    if (opened.st_nlink != 1)
        return EWipe::Linked;
    // Held until the file is gone, so that no other run takes it for a leftover. A file that
    // someone else holds locked is in use: it is left as it is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return EWipe::Failed;

    const std::string folder = FolderOf(path);
    std::string hidden;
    for (int attempt = 0; attempt < 100 && hidden.empty(); ++attempt)
    {
        std::string candidate = JoinPath(folder, CAtomicFile::kWipePrefix + RandomNameSuffix());
        if (!FileExists(candidate))
            hidden = std::move(candidate);
    }
    if (hidden.empty() || SystemCalls().Rename(path.c_str(), hidden.c_str()) != 0)
        return EWipe::NotMovable;
    if (!SyncFolder(folder))
    {
        // Not known to be on disk: the whole file goes back under its name.
        if (SystemCalls().Rename(hidden.c_str(), path.c_str()) == 0)
        {
            (void)SyncFolder(folder);
            return EWipe::NotMovable;
        }
        return EWipe::Moved;
    }
    if (!ZeroAndSync(fd, static_cast<uint64_t>(opened.st_size)))
        return EWipe::Moved;
    if (SystemCalls().Unlink(hidden.c_str()) != 0)
        return EWipe::Moved;
    (void)SyncFolder(folder);
    return EWipe::Done;
}
