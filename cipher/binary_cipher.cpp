// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/binary_cipher.h"

#include "cipher/vbn_flows.h"
#include "platform/atomic_file.h"
#include "platform/leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>

EFileOutcome CFileResult::Outcome() const
{
    switch (m_eCode)
    {
    case EFileCode::Done:
    case EFileCode::DoneOlderTrashed:
    case EFileCode::DoneWrittenBeside:
    case EFileCode::DoneOwnNameBeside:
        return EFileOutcome::Done;
    case EFileCode::KeptChanged:
    case EFileCode::KeptLinked:
    case EFileCode::KeptNotMovable:
    case EFileCode::KeptUnfinished:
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

// Opens the source to encrypt, for writing too when it is to be wiped, and checks that it is
// the regular file that was asked for and may be wiped.
CFileResult OpenSource(const std::string& path, bool wipe, CFileDescriptor& source,
                       CFileStatus& opened)
{
    CFileStatus status;
    if (!GetFileStatus(path, status) || status.m_bHidden || status.m_bSystem)
        return {EFileCode::MissingOrHidden, path};
    // The attribute is tested, not only the open: root may open a read-only file for writing.
    if (status.m_bDirectory || (wipe && status.m_bReadOnly))
        return {EFileCode::CannotOpen, path};
    source.Reset(::open(path.c_str(), (wipe ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC));
    if (!source.IsOpen() || !GetFileStatusOfDescriptor(source.Get(), path, opened) ||
        !S_ISREG(opened.m_nMode) || opened.m_nInode != status.m_nInode ||
        opened.m_nDevice != status.m_nDevice)
        return {EFileCode::CannotOpen, path};
    // Zeroing the file would zero its other names too.
    if (wipe && opened.m_nLinks > 1)
        return {EFileCode::HardLinked, path};
    return {};
}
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
    CFileDescriptor source;
    CFileStatus opened;
    CFileResult result = OpenSource(path, options.m_bWipe, source, opened);
    if (!result.Ok())
        return result;
    if (options.m_eLevel == ELevel::Strong)
        return EncryptStrongVbn(path, source, opened, options, password, ctx);
    return EncryptLegacyVbn(path, source, opened, options, password, ctx);
}

CFileResult DecryptBinaryFile(const std::string& path, std::string_view password,
                              const CFileCipherContext& ctx)
{
    FinishLeftoversAround(path, ctx);
    CFileDescriptor source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    CFileStatus status;
    if (!source.IsOpen() || !GetFileStatusOfDescriptor(source.Get(), path, status) ||
        !S_ISREG(status.m_nMode))
        return {EFileCode::ReadFailed, path};
    uint8_t start[12];
    const ssize_t startSize = source.ReadFully(start, sizeof start, 0);
    if (startSize >= 4 && strong::LooksStrong(start, static_cast<size_t>(startSize)))
        return DecryptStrongVbn(path, source, status, password, ctx);
    return DecryptLegacyVbn(path, source, status, password, ctx);
}
