// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/vbn_flows.h"

#include "platform/wipe.h"

#include <utility>

namespace
{
// Changed, NotWritable and any unlisted value all fall through to KeptChanged; all other outcomes
// keep the source under their own code.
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
    case EWipe::InUse:
        return EFileCode::KeptInUse;

    case EWipe::WrittenTo:
        return EFileCode::KeptWrittenTo;
    case EWipe::Changed:
    case EWipe::NotWritable:
        break;
    }
    return EFileCode::KeptChanged;
}
} // namespace

CFileResult WipeEncryptedSource(const std::string& path, CFileDescriptor& source,
                                const CFileStatus& before)
{
    return {CodeOf(WipeFile(path, source, before)), path};
}

// The order is fixed: check that the source still matches what was enciphered, commit, and wipe
// only after a commit that succeeded, was durable and was asked to wipe.
CFileResult CommitAndWipe(IOutputFile& output, const CFileStatus& outputStatus,
                          const std::string& path, const std::string& outputPath,
                          CFileDescriptor& source, const CFileStatus& opened, uint64_t enciphered,
                          bool wipe, const std::function<bool(std::string&)>* choose)
{
    // Bytes that no longer match the source are never committed.
    if (!SourceIsAsRead(path, source, opened, enciphered))
    {
        output.Discard();
        return {EFileCode::SourceChanged, path};
    }
    CFileResult committed = CommitEncrypted(output, outputStatus, path, outputPath, opened, choose);
    if (!committed.Ok() || !wipe)
        return committed;
    CFileResult kept;
    // DoneNotDurable counts as Ok, so it reaches here; the source is kept and the commit's result
    // rides along inside.
    if (committed.m_eCode == EFileCode::DoneNotDurable)
    {
        // Not known to be on disk: the source is all that is sure to be there.
        kept = {EFileCode::KeptNotDurable, path, committed.m_strPath};
        kept.m_pCommitted = committed.m_pCommitted;
        return kept;
    }
    kept = WipeEncryptedSource(path, source, opened);
    // A wiped source after a plain Done commit leaves nothing more to report.
    if (kept.m_eCode == EFileCode::Done)
        return committed;
    // The source was kept: that is the result; what the commit did to an older file is told too.
    if (committed.m_eCode != EFileCode::Done)
        kept.m_pCommitted = std::make_shared<const CFileResult>(std::move(committed));
    return kept;
}

// Three checks must all hold: every byte was enciphered; the open file's size, last-write and
// change times, compared to the nanosecond, are unchanged; and the path still names the same
// device and inode.
bool SourceIsAsRead(const std::string& path, const CFileDescriptor& source,
                    const CFileStatus& opened, uint64_t enciphered)
{
    auto same = [](const timespec& one, const timespec& other)
    { return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec; };
    if (enciphered != opened.m_nSize)
        return false;
    const auto now = GetFileStatusOfDescriptor(source.Get(), path);
    if (!now || now->m_nSize != opened.m_nSize || !same(now->m_lastWrite, opened.m_lastWrite) ||
        !same(now->m_change, opened.m_change))
        return false;
    const auto named = GetFileStatus(path);
    return named && named->m_nDevice == opened.m_nDevice && named->m_nInode == opened.m_nInode;
}
