// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/sys_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

// Writes a file the safe way: into a temporary file in the target's folder, then fsync and
// rename over the target, then fsync of the folder. Until Commit succeeds the target is
// untouched; an object destroyed without Commit removes its temporary file. The temporary file
// is locked (flock) from its creation until it is renamed or removed, so that a later run can
// tell the leftover of a killed one (unlocked) from a file still being written.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file beside `target` with the given permission bits (before umask).
    // Every step fails with the errno of the failure (also kept as Error()).
    CStatus<ESysError> Open(const std::string& target, mode_t mode = 0666);
    CStatus<ESysError> Write(std::span<const uint8_t> data);
    // Flushes, syncs and renames into place. Fails when any step failed; the target is as it
    // was unless only the sync of the folder after the rename failed (then IsInPlace() is true:
    // the file has its name, but the rename is not known to be on disk).
    CStatus<ESysError> Commit();
    // Renames into place only if nothing has that name yet: fails with EEXIST otherwise, the
    // temporary file kept for another try.
    CStatus<ESysError> CommitWithoutReplacing();
    // Changes the name Commit gives the file.
    void SetTarget(const std::string& target) { m_target = target; }
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // What the file holds is plain text: a discarded temporary file is zeroed and synced before
    // it is removed, so that no plain text is left in the file system's free blocks.
    void ZeroOnDiscard() { m_bZeroOnDiscard = true; }
    // The last commit renamed the file into place (even when syncing its folder then failed).
    [[nodiscard]] bool IsInPlace() const { return m_bInPlace; }

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] int Descriptor() const { return m_fd; }
    [[nodiscard]] const std::string& TempPath() const { return m_tempPath; }
    [[nodiscard]] const std::string& Target() const { return m_target; }
    // errno of the first failure, 0 if none.
    [[nodiscard]] int Error() const { return m_error; }

    // Prefix of every temporary file name, so that folder walks can skip them (IsTempName also
    // takes kWipePrefix).
    static constexpr const char* kTempPrefix = ".scrivel-tmp-";
    // True for a name this program writes: a prefix followed by exactly the random suffix of
    // RandomNameSuffix(). A user's ".scrivel-wipe-notes" is not one.
    static bool IsTempName(const std::string& fileName);
    // Prefix of a source that a wipe has moved out of the way (wipe.h); skipped the same way.
    static constexpr const char* kWipePrefix = ".scrivel-wipe-";

private:
    CStatus<ESysError> Finish(bool replace);
    // Keeps `error` as the failure's errno and fails with it.
    CFailure<ESysError> Failed(int error);

    // Every this many bytes written, the disk is asked to start writing them back.
    static constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

    int m_fd = -1;
    std::string m_target;
    std::string m_tempPath;
    int m_error = 0;
    bool m_bZeroOnDiscard = false;
    bool m_bInPlace = false;
    uint64_t m_nWritten = 0;
    uint64_t m_nWriteBackFrom = 0;
};

// Writes `data` to `target` atomically.
CStatus<ESysError> WriteFileAtomically(const std::string& target, std::span<const uint8_t> data,
                                       mode_t mode = 0666);

// Directory part of a path ("." when it has no '/').
std::string FolderOf(const std::string& path);
// Fsyncs a folder so that a rename in it is durable.
CStatus<ESysError> SyncFolder(const std::string& folder);
// 16 random lower-case letters and digits, for hidden names that must not collide.
std::string RandomNameSuffix();
inline constexpr size_t kRandomNameSuffixLength = 16;
// Renames `from` to `to` only when nothing is named `to` (EEXIST otherwise). Where the file
// system has no such rename, a hard link and the removal of `from` do the same; where it has
// neither (FAT), the name is looked at just before a plain rename.
CStatus<ESysError> RenameWithoutReplacing(const std::string& from, const std::string& to);
