// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_file.h"

#include "platform/atomic_file.h"
#include "platform/file_system.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool CInstallFile::Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

bool CInstallFile::WriteIfMissing(const std::string& path, const void* data, size_t size,
                                  mode_t mode)
{
    if (Exists(path))
        return false;
    CAtomicFile file;
    if (!file.Open(path, mode).Ok() ||
        !file.Write({static_cast<const uint8_t*>(data), size}).Ok() ||
        ::fsync(file.Descriptor()) != 0)
        return false;
    // link() publishes the finished file under its name and fails if the name is taken, so a
    // file that appeared in the meantime is left as it is. Discard then removes the temporary
    // name only.
    if (::link(file.TempPath().c_str(), path.c_str()) == 0)
    {
        file.Discard();
        (void)SyncFolder(FolderOf(path));
        return true;
    }
    if (errno == EEXIST)
        return false;
    // File systems without hard links: rename, after one more look.
    if (Exists(path))
        return false;
    return file.Commit().Ok();
}

bool CInstallFile::Write(const std::string& path, const void* data, size_t size, mode_t mode)
{
    return WriteFileAtomically(path, {static_cast<const uint8_t*>(data), size}, mode).Ok();
}

bool CInstallFile::MakeFolders(const std::string& path, mode_t mode)
{
    return ::MakeFolders(path, mode).Ok();
}
