// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/vbn_flows.h"

#include "platform/wipe.h"

#include <sys/stat.h>
#include <utility>

namespace
{
// True while the source is still what was read: its size and last write unchanged.
bool IsUnchanged(const CFileDescriptor& source, const CFileStatus& before, uint64_t enciphered)
{
    struct stat st = {};
    return ::fstat(source.Get(), &st) == 0 && static_cast<uint64_t>(st.st_size) == enciphered &&
           st.st_mtim.tv_sec == before.m_lastWrite.tv_sec &&
           st.st_mtim.tv_nsec == before.m_lastWrite.tv_nsec;
}

EFileCode CodeOf(EWipe wipe)
{
    switch (wipe)
    {
    case EWipe::Done:
        return EFileCode::Done;
    case EWipe::Linked:
        return EFileCode::KeptLinked;
    case EWipe::NotMovable:
        return EFileCode::KeptNotMovable;
    case EWipe::Moved:
        return EFileCode::KeptUnfinished;
    case EWipe::Failed:
        break;
    }
    return EFileCode::KeptChanged;
}
} // namespace

CFileResult WipeEncryptedSource(const std::string& path, const CFileDescriptor& source,
                                const CFileStatus& before, uint64_t enciphered)
{
    // A source that changed while it was read is not what the .vbn holds: it is kept.
    if (!IsUnchanged(source, before, enciphered))
        return {EFileCode::KeptChanged, path};
    return {CodeOf(WipeFile(path, source.Get())), path};
}

CFileResult WipeAfterCommit(CFileResult committed, const std::string& path,
                            const CFileDescriptor& source, const CFileStatus& before,
                            uint64_t enciphered)
{
    CFileResult wiped = WipeEncryptedSource(path, source, before, enciphered);
    if (wiped.m_eCode == EFileCode::Done)
        return committed;
    // The source was kept: that is the result; what the commit did to an older file is told too.
    if (committed.m_eCode != EFileCode::Done)
        wiped.m_pCommitted = std::make_shared<const CFileResult>(std::move(committed));
    return wiped;
}
