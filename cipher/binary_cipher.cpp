// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/binary_cipher.h"

#include "cipher/vbn_flows.h"
#include "platform/atomic_file.h"
#include "platform/leftovers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

EFileOutcome CFileResult::Outcome() const
{
    switch (m_eCode)
    {
    case EFileCode::Done:
    case EFileCode::DoneOlderTrashed:
    case EFileCode::DoneWrittenBeside:
    case EFileCode::DoneOwnNameBeside:
    case EFileCode::DoneNotDurable:
    case EFileCode::EarlierWipeFinished:
        return EFileOutcome::Done;
    case EFileCode::KeptChanged:
    case EFileCode::KeptLinked:
    case EFileCode::KeptNotMovable:
    case EFileCode::KeptUnfinished:
    case EFileCode::KeptInUse:
    case EFileCode::KeptWrittenTo:
    case EFileCode::KeptNotDurable:
    case EFileCode::EarlierWipeUnfinished:
        return EFileOutcome::SourceKept;
    default:
        return EFileOutcome::Failed;
    }
}

namespace
{
// What a killed run left in the file's folder (and in the output folder) is finished before
// anything new is written there.
void FinishLeftoversAround(const std::string& path, const CFileCipherContext& ctx)
{
    FinishLeftoversOnce(FolderOf(path));
    if (!ctx.m_strOutputFolder.empty())
        FinishLeftoversOnce(ctx.m_strOutputFolder);
}

// Opens the source to encrypt and checks that it is the regular file that was asked for and may
// be wiped. It is read under a shared lock: a run that wipes it takes the lock for itself, so it
// is never wiped while another run reads it, nor read while it is wiped (SourceInUse).
CFileResult OpenSource(const std::string& path, bool wipe, CFileDescriptor& source,
                       CFileStatus& opened)
{
    const auto named = GetFileStatus(path);
    if (!named || named->m_bHidden || named->m_bSystem)
        return {EFileCode::MissingOrHidden, path};
    const CFileStatus& status = *named;
    // The attribute is tested, not only the access: root may write to a read-only file.
    if (status.m_bDirectory || (wipe && (status.m_bReadOnly || ::faccessat(AT_FDCWD, path.c_str(),
                                                                           W_OK, AT_EACCESS) != 0)))
        return {EFileCode::CannotOpen, path};
    // Opened for reading only, also when it is to be wiped: another run that opens it while it
    // is wiped is then a reader, never a writer that the wipe must give the file back to.
    source.Reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A wipe at work on it holds a lease that makes the open wait: it is in use.
    if (!source.IsOpen() && errno == EWOULDBLOCK)
        return {EFileCode::SourceInUse, path};
    if (!source.IsOpen())
        return {EFileCode::CannotOpen, path};
    const auto looked = GetFileStatusOfDescriptor(source.Get(), path);
    if (!looked || !S_ISREG(looked->m_nMode) || looked->m_nInode != status.m_nInode ||
        looked->m_nDevice != status.m_nDevice)
        return {EFileCode::CannotOpen, path};
    opened = *looked;
    if (::flock(source.Get(), LOCK_SH | LOCK_NB) != 0)
        return {EFileCode::SourceInUse, path};
    // Zeroing the file would zero its other names too.
    if (wipe && opened.m_nLinks > 1)
        return {EFileCode::HardLinked, path};
    return {};
}

// A source that is not there: the wipe of an earlier run that was stopped may have moved it
// aside, and FinishLeftoversAround may have finished it just now.
CFileResult Missing(const std::string& path)
{
    const auto leftover = FindWipeLeftover(FolderOf(path), FileNameOf(path));
    if (!leftover)
        return {EFileCode::MissingOrHidden, path};
    if (leftover->m_bFinished)
        return {EFileCode::EarlierWipeFinished, path};
    return {EFileCode::EarlierWipeUnfinished, path, leftover->m_strHiddenPath};
}

CFileResult EncryptOnce(const std::string& path, const CEncryptOptions& options,
                        std::string_view password, const CFileCipherContext& ctx)
{
    CFileDescriptor source;
    CFileStatus opened;
    CFileResult result = OpenSource(path, options.m_bWipe, source, opened);
    if (!result.Ok())
        return result;
    if (options.m_eLevel == ELevel::Strong)
        return EncryptStrongVbn(path, source, opened, options, password, ctx);
    return EncryptLegacyVbn(path, source, opened, options, password, ctx);
}

// A source that changes while it is read (a log still written) is read again this many times.
constexpr int kReadTries = 3;
} // namespace

bool IsBinaryEncryptedPath(const std::string& path)
{
    return path.find(".vbn") != std::string::npos;
}

CNameParts SplitPath(const std::string& path)
{
    CNameParts parts;
    const size_t slash = path.rfind('/');
    parts.m_strFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
    {
        parts.m_strBase = name;
        return parts;
    }
    parts.m_strBase = name.substr(0, dot);
    parts.m_strExtension = name.substr(dot);
    return parts;
}

std::string PlainEncryptedPath(const CNameParts& parts)
{
    if (parts.m_strExtension.empty())
        return parts.m_strFolder + parts.m_strBase + ".vbn";
    return parts.m_strFolder + parts.m_strBase + "_" + parts.m_strExtension + ".vbn";
}

CFileResult EncryptBinaryFile(const std::string& path, const CEncryptOptions& options,
                              std::string_view password, const CFileCipherContext& ctx)
{
    FinishLeftoversAround(path, ctx);
    CFileResult result = EncryptOnce(path, options, password, ctx);
    if (result.m_eCode == EFileCode::MissingOrHidden && !FileExists(path))
        return Missing(path);
    // Bytes that no longer matched the source were not committed: it is read again.
    for (int tries = 1; tries < kReadTries && result.m_eCode == EFileCode::SourceChanged; ++tries)
    {
        result = EncryptOnce(path, options, password, ctx);
        if (result.m_eCode == EFileCode::MissingOrHidden)
            return {EFileCode::SourceChanged, path};
    }
    return result;
}

CFileResult DecryptBinaryFile(const std::string& path, std::string_view password,
                              const CFileCipherContext& ctx)
{
    FinishLeftoversAround(path, ctx);
    CFileDescriptor source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.IsOpen())
        return {EFileCode::ReadFailed, path};
    const auto looked = GetFileStatusOfDescriptor(source.Get(), path);
    if (!looked || !S_ISREG(looked->m_nMode))
        return {EFileCode::ReadFailed, path};
    const CFileStatus& status = *looked;
    uint8_t start[12];
    const auto startSize = source.ReadFully(start, 0);
    if (startSize && *startSize >= 4 && strong::LooksStrong({start, *startSize}))
        return DecryptStrongVbn(path, source, status, password, ctx);
    return DecryptLegacyVbn(path, source, status, password, ctx);
}
