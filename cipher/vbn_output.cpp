// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/vbn_flows.h"

#include "cipher/disk_output_file.h"
#include "platform/trash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace
{
// Looks and commits at one name before it is given up: each failed try means that another
// program took the name in the moment between the look and the commit.
constexpr int kMaxCommitTries = 100;

bool IsSame(const CFileStatus& one, const CFileStatus& other)
{
    return one.m_nDevice == other.m_nDevice && one.m_nInode == other.m_nInode;
}

// The `n`-th name of the .vbn `plainPath` (n >= 2): "NAME~n.vbn", ".vbn" last, so the folder
// commands still take it for an encrypted file.
std::string NumberedVbnPath(const std::string& plainPath, int n)
{
    constexpr std::string_view kVbn = ".vbn";
    return plainPath.substr(0, plainPath.size() - kVbn.size()) + "~" + std::to_string(n) +
           std::string(kVbn);
}

// The `n`-th name beside `path` (n >= 2): "name (n).ext".
std::string NumberedPlainPath(const std::string& path, int n)
{
    const CNameParts parts = SplitPath(path);
    return parts.m_strFolder + parts.m_strBase + " (" + std::to_string(n) + ")" +
           parts.m_strExtension;
}

using NumberedName = std::string (*)(const std::string&, int);

// A failed look at a name, or a failed commit, as the file's result.
CFileResult NameFailure(int error, const std::string& name, const std::string& failedPath)
{
    if (error == ENAMETOOLONG)
        return {EFileCode::NameTooLong, name};
    if (error == EISDIR)
        return {EFileCode::OutputIsFolder, name};
    CFileResult result{EFileCode::WriteFailed, failedPath};
    result.m_nError = error;
    return result;
}

// What putting one output in place has to know beyond the output itself.
struct CPlacement
{
    const CFileStatus& m_status; // the output's permissions and times
    const CFileStatus& m_self;   // the file read (source or .vbn): never replaced
    std::string m_strPath;       // its path
    std::string m_strFailedPath; // the path a failed write is told of
    bool m_bDecrypting = false;
    // For names chosen among others (an output folder, camouflage): gives the first name that is
    // free or this source's own again; null where the name is this source's alone.
    const std::function<bool(std::string&)>* m_pChoose = nullptr;
};

// How a commit ended, with the errno of a failure.
struct CCommitTry
{
    ECommit m_eCommit = ECommit::Failed;
    int m_nError = 0;
};

CCommitTry Try(IOutputFile& output, const std::string& name)
{
    const ECommit commit = output.CommitAs(name);
    return {commit, commit == ECommit::Failed ? output.Error() : 0};
}

// Commits the output under the first free "numbered(base, n)", n = 2, 3, ...: its name in
// `taken`.
CCommitTry CommitNumbered(IOutputFile& output, const std::string& base, NumberedName numbered,
                          std::string& taken)
{
    for (int n = 2; n < kMaxOutputNameTries + 2; ++n)
    {
        taken = numbered(base, n);
        CFileStatus found;
        const ELook look = LookAtName(taken, found);
        if (look == ELook::Failed)
            return {ECommit::Failed, errno};
        if (look == ELook::Found)
            continue;
        const CCommitTry commit = Try(output, taken);
        if (commit.m_eCommit != ECommit::NameTaken)
            return commit;
    }
    return {ECommit::Failed, EEXIST};
}

// Keeps the file at `path` (found as `found`) instead of committing the output when it holds the
// output's very bytes: it takes the output's permissions and times and is synced, which is all a
// replacement would have changed. False when it is not such a file or cannot be made so.
bool KeepSameBytes(IOutputFile& output, const std::string& path, const CFileStatus& found,
                   const CFileStatus& status)
{
    if (!S_ISREG(found.m_nMode))
        return false;
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    const auto looked = GetFileStatusOfDescriptor(fd.Get(), path);
    if (!looked || !IsSame(*looked, found) || !output.HoldsSameBytesAs(fd.Get()))
        return false;
    const CFileStatus& opened = *looked;
    const timespec times[2] = {status.m_lastAccess, status.m_lastWrite};
    return ((opened.m_nMode & 0777) == (status.m_nMode & 0777) ||
            ::fchmod(fd.Get(), status.m_nMode & 0777) == 0) &&
           ::futimens(fd.Get(), times) == 0 && ::fsync(fd.Get()) == 0;
}

// The result of a commit that ended with `commit` under `name`; `told` is what it did to other
// files (an older one in the Trash, a name beside). A failed commit puts back what went to the
// Trash.
CFileResult Committed(IOutputFile& output, CCommitTry commit, const std::string& name,
                      CFileResult told, const std::string& trashedAs, const CPlacement& place)
{
    if (commit.m_eCommit == ECommit::Done)
        return told;
    if (commit.m_eCommit == ECommit::NotDurable)
    {
        CFileResult result{EFileCode::DoneNotDurable, name};
        if (told.m_eCode != EFileCode::Done)
            result.m_pCommitted = std::make_shared<const CFileResult>(std::move(told));
        return result;
    }
    output.Discard();
    CFileResult failed = NameFailure(commit.m_nError, name, place.m_strFailedPath);
    // The older file goes back, unless its name was taken meanwhile; then it stays in the Trash,
    // and that is told too.
    if (!trashedAs.empty() && PutBackFromTrash(trashedAs, name).Ok())
        told = {};
    if (told.m_eCode == EFileCode::DoneOlderTrashed)
        failed.m_pCommitted = std::make_shared<const CFileResult>(std::move(told));
    return failed;
}

// Decrypting: a file found at the output's name is replaced only when it is not newer than the
// .vbn and not read-only; done when it may be.
CFileResult JudgeFound(const std::string& outputPath, const CFileStatus& found,
                       const CFileStatus& encrypted)
{
    if (encrypted.m_lastWrite.tv_sec < found.m_lastWrite.tv_sec)
        return {EFileCode::NewerOutput, outputPath};
    // Decryption never clears the attribute, so a read-only file stays as it is.
    if (found.m_bReadOnly && !found.m_bSymlink)
        return {EFileCode::ReadOnlyOutput, outputPath};
    return {};
}

// Puts the complete output in place as `outputPath`. The name is looked at and the output
// renamed without replacing, as often as other programs take the name in between: nothing there
// takes it; the file read itself under the name gets a numbered name beside it; a file with the
// output's bytes stays; any other file goes to the Trash (or, with no Trash, stays while the
// output gets a numbered name). A name that could not be looked at, or a folder, is a failure.
CFileResult Place(IOutputFile& output, std::string outputPath, const CPlacement& place)
{
    const NumberedName numbered = place.m_bDecrypting ? NumberedPlainPath : NumberedVbnPath;
    CFileResult told;
    std::string trashedAs;
    for (int attempt = 0; attempt < kMaxCommitTries; ++attempt)
    {
        CFileStatus found;
        const ELook look = LookAtName(outputPath, found);
        if (look == ELook::Failed)
            return Committed(output, {ECommit::Failed, errno}, outputPath, told, trashedAs, place);
        if (look == ELook::Nothing)
        {
            const CCommitTry commit = Try(output, outputPath);
            if (commit.m_eCommit != ECommit::NameTaken)
                return Committed(output, commit, outputPath, told, trashedAs, place);
            if (place.m_pChoose != nullptr && !(*place.m_pChoose)(outputPath))
                break;
            continue;
        }
        if (found.m_bDirectory)
            return Committed(output, {ECommit::Failed, EISDIR}, outputPath, told, trashedAs, place);
        // A chosen name that another run's file has taken since it was chosen: choose again.
        if (place.m_pChoose != nullptr)
        {
            std::string chosen = outputPath;
            if (!(*place.m_pChoose)(chosen))
                break;
            if (chosen != outputPath)
            {
                outputPath = std::move(chosen);
                continue;
            }
        }
        if (IsSame(found, place.m_self))
        {
            std::string beside;
            const CCommitTry commit = CommitNumbered(output, outputPath, numbered, beside);
            told = place.m_bDecrypting
                       ? CFileResult{EFileCode::DoneOwnNameBeside, place.m_strPath, beside}
                       : CFileResult{EFileCode::DoneWrittenBeside, outputPath, beside};
            return Committed(output, commit, beside, told, trashedAs, place);
        }
        if (place.m_bDecrypting)
        {
            if (CFileResult refused = JudgeFound(outputPath, found, place.m_self); !refused.Ok())
            {
                output.Discard();
                return refused;
            }
        }
        if (KeepSameBytes(output, outputPath, found, place.m_status))
        {
            output.Discard();
            return told;
        }
        if (auto moved = MoveToTrash(outputPath))
        {
            trashedAs = std::move(moved).Value();
            told = {EFileCode::DoneOlderTrashed, outputPath};
            continue;
        }
        std::string beside;
        const CCommitTry commit = CommitNumbered(output, outputPath, numbered, beside);
        told = {EFileCode::DoneWrittenBeside, outputPath, beside};
        return Committed(output, commit, beside, told, trashedAs, place);
    }
    output.Discard();
    return {place.m_pChoose != nullptr ? EFileCode::NoFreeOutputName : EFileCode::WriteFailed,
            place.m_strFailedPath};
}
} // namespace

std::unique_ptr<IOutputFile> MakeOutput(const CFileCipherContext& ctx)
{
    if (ctx.m_makeOutput)
        return ctx.m_makeOutput();
    return std::make_unique<CDiskOutputFile>();
}

CNameParts InOutputFolder(CNameParts parts, const CFileCipherContext& ctx)
{
    if (!ctx.m_strOutputFolder.empty())
    {
        parts.m_strFolder = ctx.m_strOutputFolder;
        if (parts.m_strFolder.back() != '/')
            parts.m_strFolder += '/';
    }
    return parts;
}

CResult<std::string, EFileCode>
ChooseOutputFolderPath(const std::string& plainPath,
                       const std::function<bool(const std::string&)>& isOwn)
{
    for (int n = 1; n <= kMaxOutputNameTries; ++n)
    {
        std::string candidate = n == 1 ? plainPath : NumberedVbnPath(plainPath, n);
        if (!FileExists(candidate) || isOwn(candidate))
            return candidate;
    }
    return Fail(EFileCode::NoFreeOutputName);
}

CFileResult CheckReplaceable(const std::string& outputPath, const CFileStatus& encrypted)
{
    CFileStatus existing;
    const ELook look = LookAtName(outputPath, existing);
    if (look == ELook::Failed)
        return NameFailure(errno, outputPath, outputPath);
    // Nothing there, or the encrypted file itself, which is never replaced.
    if (look == ELook::Nothing || IsSame(existing, encrypted))
        return {};
    if (existing.m_bDirectory)
        return {EFileCode::OutputIsFolder, outputPath};
    return JudgeFound(outputPath, existing, encrypted);
}

CFileResult CommitDecrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& encrypted)
{
    const CPlacement place{status, encrypted, path, outputPath, true};
    if (const auto applied = output.ApplyStatus(status); !applied)
        return Committed(output, {ECommit::Failed, ErrnoOf(applied.Error())}, outputPath, {}, {},
                         place);
    return Place(output, outputPath, place);
}

CFileResult CommitEncrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& source,
                            const std::function<bool(std::string&)>* choose)
{
    const CPlacement place{status, source, path, path, false, choose};
    if (const auto applied = output.ApplyStatus(status); !applied)
        return Committed(output, {ECommit::Failed, ErrnoOf(applied.Error())}, outputPath, {}, {},
                         place);
    return Place(output, outputPath, place);
}

CFileResult DecryptInto(const std::string& path, const std::string& fileName,
                        const CFileStatus& encrypted, const CFileStatus& outputStatus,
                        const CFileCipherContext& ctx,
                        const std::function<EFileCode(IOutputFile&)>& pass)
{
    const std::string outputPath = InOutputFolder(SplitPath(path), ctx).m_strFolder + fileName;
    if (CFileResult result = CheckReplaceable(outputPath, encrypted); !result.Ok())
        return result;
    std::unique_ptr<IOutputFile> output = MakeOutput(ctx);
    if (!output->Open(outputPath).Ok())
        return {EFileCode::WriteFailed, outputPath};
    // What a failed or stopped pass leaves is plain text: it is zeroed before it goes.
    output->HoldsPlainText();
    const EFileCode code = pass(*output);
    if (code != EFileCode::Done)
        return DiscardFailedPass(*output, code, path, outputPath);
    return CommitDecrypted(*output, outputStatus, path, outputPath, encrypted);
}

CFileResult DiscardFailedPass(IOutputFile& output, EFileCode code, const std::string& readPath,
                              const std::string& writePath)
{
    output.Discard();
    return {code, code == EFileCode::WriteFailed ? writePath : readPath};
}

EFileCode EncryptingPassCode(EFileCode passCode)
{
    if (passCode == EFileCode::Cancelled || passCode == EFileCode::NoMemory)
        return passCode;
    return EFileCode::WriteFailed;
}
