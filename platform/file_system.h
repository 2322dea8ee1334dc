// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"
#include "platform/sys_error.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <sys/types.h>

// File status as the program sees it: the attribute bits and the three file times of the
// system it was first written for, mapped onto POSIX.
//   read-only: the owner's write bit is clear
//   hidden:    the name starts with '.'
//   system:    anything that is not a regular file or a directory, and every symbolic link
struct CFileStatus
{
    bool m_bReadOnly = false;
    bool m_bHidden = false;
    bool m_bSystem = false;
    bool m_bDirectory = false;
    bool m_bSymlink = false;
    bool m_bHasCreationTime = false;
    mode_t m_nMode = 0; // the whole st_mode
    uint64_t m_nSize = 0;
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
    nlink_t m_nLinks = 0; // how many names the file has
    uid_t m_nOwner = 0;
    timespec m_lastWrite{};
    timespec m_lastAccess{};
    timespec m_change{};   // the inode's last change (ctime): any write, rename or chmod moves it
    timespec m_creation{}; // read where the file system keeps it; never set
};

// Status of a path; a symbolic link is described itself, never its target.
CResult<CFileStatus, ESysError> GetFileStatus(const std::string& path);
// What one look at a name found. A look that failed (EIO, EACCES, a name too long...) is not
// "nothing there": nothing may be put under a name that could not be looked at.
enum class [[nodiscard]] ELook{
    Nothing, // ENOENT
    Found,
    Failed, // errno says why
};
ELook LookAtName(const std::string& path, CFileStatus& status);
// Status of an open file; `path` supplies the name for the hidden attribute.
CResult<CFileStatus, ESysError> GetFileStatusOfDescriptor(int fd, const std::string& path);

// Applies the last-write and last-access times and the read-only attribute of `status`; the
// other permission bits stay as they are. Creation times cannot be set on this system.
// A symbolic link at `path` is refused (ELOOP).
CStatus<ESysError> ApplyFileStatus(const std::string& path, const CFileStatus& status);
CStatus<ESysError> ApplyFileStatusToDescriptor(int fd, const CFileStatus& status);

// Gives the owner write permission back; the other bits stay. A symbolic link is refused (ELOOP).
CStatus<ESysError> ClearReadOnly(const std::string& path);
// Removes a file (never a directory); a symbolic link is removed itself.
CStatus<ESysError> DeleteFile(const std::string& path);
// True when something of that name exists (a dangling symbolic link counts).
bool FileExists(const std::string& path);

// Why MakeFolders stopped; errno tells more.
enum class [[nodiscard]] EMakeFolders{
    NotAFolder, // a component is a file, or the path is empty
    Link,       // a component is a link another user owns or that leads to another user's folder
    Failed,     // a look or mkdir failed
};

// Creates the folder `path` and every missing folder above it with `mode`; a folder that exists
// is left as it is. Components that exist are looked at from the top down without following
// links. A symbolic link is followed only when the link and the folder it leads to both belong
// to the user or to root: the system's own layout (/var/run to /run) and the user's own choices
// (a ~/.config kept in a dotfiles folder) work, while a link that another user owns, or that
// leads into another user's folder, is refused (Link), so that nobody else can send the user's
// private folders elsewhere.
CStatus<EMakeFolders> MakeFolders(const std::string& path, mode_t mode = 0700);

// Why a file's first bytes could not be read or a new file not be made; errno tells more.
enum class [[nodiscard]] EFileAccess{
    Missing, // ENOENT
    Exists,  // EEXIST: the name is taken
    Failed,
};
// Reads the first bytes of the file `path` (never through a symbolic link) into `into`; gives
// how many were read (fewer at the end of the file).
CResult<size_t, EFileAccess> ReadFileStart(const std::string& path, std::span<uint8_t> into);
// Creates the empty file `path` with `mode`; Exists when the name is taken (never replaced).
CStatus<EFileAccess> CreateNewFile(const std::string& path, mode_t mode);

// The name after the last '/'.
std::string FileNameOf(const std::string& path);
// folder + "/" + name, without doubling a trailing '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// One entry of a folder as a directory search returns it.
struct CDirectoryEntry
{
    std::string m_strName;
    std::string m_strPath;     // the folder as given, '/', the name
    bool m_bDirectory = false; // a real directory, never a link to one
    bool m_bSymlink = false;
};

// Every entry of one folder, in the order the file system returns them; "." and ".." are left
// out. Symbolic links are reported as links and never followed.
class CDirectorySearch
{
public:
    CDirectorySearch() = default;
    ~CDirectorySearch();
    CDirectorySearch(const CDirectorySearch&) = delete;
    CDirectorySearch& operator=(const CDirectorySearch&) = delete;

    // Fails when the folder cannot be read (missing, not a folder, no permission).
    CStatus<ESysError> Open(const std::string& folder);
    // The next entry, as the folder lists it; false at the end (the end of a listing is no
    // failure: a folder that cannot be read further ends there).
    [[nodiscard]] bool Next(CDirectoryEntry& entry);
    void Close();

    // Device and inode of the open folder, for walks that must visit each folder once.
    [[nodiscard]] dev_t Device() const { return m_nDevice; }
    [[nodiscard]] ino_t Inode() const { return m_nInode; }

private:
    void* m_pDir = nullptr; // DIR*
    std::string m_strFolder;
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
};
