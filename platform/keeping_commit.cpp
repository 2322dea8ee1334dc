// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keeping_commit.h"

#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/trash.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
// Bounds the loop when other programs keep taking the name between the look and the rename; after
// this many tries the call fails with EEXIST.
constexpr int kMaxTries = 100;

// True when the regular files open as `one` and `other` hold the same bytes.
bool SameBytes(int one, int other)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    // Only `other` is checked for being a regular file. Sizes must match before any byte is
    // compared.
    if (::fstat(one, &a) != 0 || ::fstat(other, &b) != 0 || !S_ISREG(b.st_mode) ||
        a.st_size != b.st_size)
        return false;
    constexpr size_t kChunk = size_t{1} << 16;
    std::vector<uint8_t> left(kChunk), right(kChunk);
    // Compares in chunks of 64 KiB, read at explicit offsets so that neither file's position
    // moves. A zero or short read before the size that fstat gave, as when a file shrank
    // meanwhile, counts as different bytes.
    for (int64_t offset = 0; offset < a.st_size;)
    {
        const auto got = ReadFully(one, left, offset);
        if (!got || *got == 0)
            return false;
        const size_t n = *got;
        const auto again = ReadFully(other, std::span(right).first(n), offset);
        if (!again || *again != n || std::memcmp(left.data(), right.data(), n) != 0)
            return false;
        offset += static_cast<int64_t>(n);
    }
    return true;
}

bool HoldsSameBytes(const CAtomicFile& file, const std::string& path)
{
    CFileDescriptor written(::open(file.TempPath().c_str(), O_RDONLY | O_CLOEXEC));
    // O_NONBLOCK keeps the open of a FIFO placed under the name from waiting, and O_NOFOLLOW
    // refuses a link.
    CFileDescriptor other(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return written.IsOpen() && other.IsOpen() && SameBytes(written.Get(), other.Get());
}
} // namespace

EKeepingCommit CommitKeepingOlder(CAtomicFile& file, std::string* trashedAs)
{
    const std::string target = file.Target();
    std::string trashed;
    int error = EEXIST; // what ends the tries when other programs keep taking the name
    for (int attempt = 0; attempt < kMaxTries; ++attempt)
    {
        CFileStatus found;
        const ELook look = LookAtName(target, found);
        if (look == ELook::Failed)
        {
            // errno here was set by the failed look in LookAtName.
            error = errno;
            break;
        }
        if (look == ELook::Nothing)
        {
            if (file.CommitWithoutReplacing().Ok())
            {
                if (trashedAs != nullptr)
                    *trashedAs = trashed;
                return trashed.empty() ? EKeepingCommit::Done : EKeepingCommit::OlderTrashed;
            }
            error = file.Error();
            // EEXIST while the file is still open means another program took the name since the
            // look; the next try looks at the newcomer.
            if (error == EEXIST && file.IsOpen())
                continue;
            break;
        }
        if (found.m_bDirectory)
        {
            error = EISDIR;
            break;
        }
        // The very same bytes: nothing to replace, nothing to keep.
        if (HoldsSameBytes(file, target))
        {
            file.Discard();
            return EKeepingCommit::Done;
        }
        auto moved = MoveToTrash(target);
        if (!moved)
        {
            error = EEXIST;
            break;
        }
        // The name is free again, so the next try commits.
        trashed = std::move(moved).Value();
    }
    // A commit that renamed the file but could not sync the folder stays in place; otherwise the
    // temporary file is removed.
    if (!file.IsInPlace())
        file.Discard();
    // The older file comes back only while nothing is under its name; once it is back, `trashed`
    // is cleared, so the caller is told that nothing is left in the Trash.
    if (!trashed.empty() && !file.IsInPlace() && PutBackFromTrash(trashed, target).Ok())
        trashed.clear();
    if (trashedAs != nullptr)
        *trashedAs = trashed;
    // errno is set last because Discard and PutBackFromTrash may change it.
    errno = error;
    return EKeepingCommit::Failed;
}
