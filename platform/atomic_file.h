#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// Writes a file the safe way: into a temporary file in the target's folder, then fsync and
// rename over the target, then fsync of the folder. Until Commit succeeds the target is
// untouched; an object destroyed without Commit removes its temporary file.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file beside `target` with the given permission bits (before umask).
    [[nodiscard]] bool Open(const std::string& target, mode_t mode = 0666);
    [[nodiscard]] bool Write(const void* data, size_t size);
    // Flushes, syncs and renames into place. False leaves the target as it was.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& TempPath() const { return m_tempPath; }
    const std::string& Target() const { return m_target; }
    // errno of the first failure, 0 if none.
    int Error() const { return m_error; }

    // Prefix of every temporary file name, so that folder walks can skip them.
    static constexpr const char* kTempPrefix = ".scrivel-tmp-";
    static bool IsTempName(const std::string& fileName);

private:
    // Every this many bytes written, the disk is asked to start writing them back.
    static constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

    int m_fd = -1;
    std::string m_target;
    std::string m_tempPath;
    int m_error = 0;
    uint64_t m_nWritten = 0;
    uint64_t m_nWriteBackFrom = 0;
};

// Writes `size` bytes to `target` atomically.
[[nodiscard]] bool WriteFileAtomically(const std::string& target, const void* data, size_t size,
                                       mode_t mode = 0666);

// Directory part of a path ("." when it has no '/').
std::string FolderOf(const std::string& path);
// Fsyncs a folder so that a rename in it is durable.
bool SyncFolder(const std::string& folder);
