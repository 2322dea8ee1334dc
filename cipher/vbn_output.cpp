// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/vbn_flows.h"

#include "cipher/disk_output_file.h"
#include "platform/trash.h"

#include <utility>

namespace
{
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

bool ChooseOutputFolderPath(const std::string& plainPath,
                            const std::function<bool(const std::string&)>& isOwn,
                            std::string& result)
{
    for (int n = 1; n <= kMaxOutputNameTries; ++n)
    {
        const std::string candidate = n == 1 ? plainPath : NumberedVbnPath(plainPath, n);
        if (!FileExists(candidate) || isOwn(candidate))
        {
            result = candidate;
            return true;
        }
    }
    return false;
}

CFileResult CheckReplaceable(const std::string& outputPath, const CFileStatus& encrypted)
{
    CFileStatus existing;
    // Nothing there, or the encrypted file itself, which is never replaced (PutInPlace).
    if (!GetFileStatus(outputPath, existing) || IsSame(existing, encrypted))
        return {};
    if (encrypted.m_lastWrite.tv_sec < existing.m_lastWrite.tv_sec)
        return {EFileCode::NewerOutput, outputPath};
    // Decryption never clears the attribute, so a read-only file stays as it is.
    if (existing.m_bReadOnly && !existing.m_bSymlink)
        return {EFileCode::ReadOnlyOutput, outputPath};
    return {};
}

namespace
{
// A free name beside `path`: "name (2).ext", "name (3).ext", ...
std::string FreeNameBeside(const std::string& path)
{
    const CNameParts parts = SplitPath(path);
    for (int n = 2;; ++n)
    {
        std::string candidate = parts.m_strFolder + parts.m_strBase + " (" + std::to_string(n) +
                                ")" + parts.m_strExtension;
        if (!FileExists(candidate))
            return candidate;
    }
}

// A free name beside the .vbn `path`: "NAME~2.vbn", "NAME~3.vbn", ...
std::string FreeVbnNameBeside(const std::string& path)
{
    for (int n = 2;; ++n)
    {
        std::string candidate = NumberedVbnPath(path, n);
        if (!FileExists(candidate))
            return candidate;
    }
}

// Commits the output over `outputPath` when nothing is there or the same bytes are; a file there
// with other contents goes to the Trash first, or, when no Trash takes it, stays while the output
// is committed as `besideName(outputPath)`. False when committing failed; `result` then says
// whether the older file is left in the Trash.
bool ReplaceKeepingOlder(IOutputFile& output, const std::string& outputPath,
                         std::string (*besideName)(const std::string&), CFileResult& result)
{
    if (!FileExists(outputPath) || output.HoldsSameBytesAs(outputPath))
        return output.Commit();
    std::string trashedAs;
    if (MoveToTrash(outputPath, &trashedAs))
    {
        if (output.Commit())
        {
            result = {EFileCode::DoneOlderTrashed, outputPath};
            return true;
        }
        // A failed commit changes nothing: the older file goes back, unless the output took its
        // name after all (the rename was done, its sync failed); then it stays in the Trash.
        if (!PutBackFromTrash(trashedAs, outputPath))
            result = {EFileCode::DoneOlderTrashed, outputPath};
        return false;
    }
    const std::string beside = besideName(outputPath);
    result = {EFileCode::DoneWrittenBeside, outputPath, beside};
    return output.CommitAsNew(beside);
}

// A failed write of `writePath`, the output discarded; an older file the commit left in the Trash
// (`committed`) is told too.
CFileResult CommitFailed(IOutputFile& output, const std::string& writePath, CFileResult committed)
{
    output.Discard();
    CFileResult failed{EFileCode::WriteFailed, writePath};
    if (committed.m_eCode == EFileCode::DoneOlderTrashed)
        failed.m_pCommitted = std::make_shared<const CFileResult>(std::move(committed));
    return failed;
}

// Puts the output in place; false when committing failed.
bool PutInPlace(IOutputFile& output, const std::string& path, const std::string& outputPath,
                const CFileStatus& encrypted, CFileResult& result)
{
    CFileStatus existing;
    if (!GetFileStatus(outputPath, existing))
        return output.Commit(); // nothing there (the usual case, one look)
    if (IsSame(existing, encrypted))
    {
        const std::string beside = FreeNameBeside(outputPath);
        result = {EFileCode::DoneOwnNameBeside, path, beside};
        return output.CommitAsNew(beside);
    }
    return ReplaceKeepingOlder(output, outputPath, FreeNameBeside, result);
}

// Puts the encrypted output in place; false when committing failed.
bool PutEncryptedInPlace(IOutputFile& output, const std::string& outputPath,
                         const CFileStatus& source, CFileResult& result)
{
    // Nothing under the name (the usual case, one look), or a folder, which is no file to replace:
    // the commit fails then as it always did.
    CFileStatus existing;
    if (!GetFileStatus(outputPath, existing) || existing.m_bDirectory)
        return output.Commit();
    // Another name of the source (a hard link) is neither replaced nor moved to the Trash.
    if (IsSame(existing, source))
    {
        const std::string beside = FreeVbnNameBeside(outputPath);
        result = {EFileCode::DoneWrittenBeside, outputPath, beside};
        return output.CommitAsNew(beside);
    }
    return ReplaceKeepingOlder(output, outputPath, FreeVbnNameBeside, result);
}
} // namespace

CFileResult CommitDecrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& encrypted)
{
    CFileResult result;
    if (!output.ApplyStatus(status) || !PutInPlace(output, path, outputPath, encrypted, result))
        return CommitFailed(output, outputPath, std::move(result));
    return result;
}

CFileResult CommitEncrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& source)
{
    CFileResult result;
    if (!output.ApplyStatus(status) || !PutEncryptedInPlace(output, outputPath, source, result))
        return CommitFailed(output, path, std::move(result));
    return result;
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
    if (!output->Open(outputPath))
        return {EFileCode::WriteFailed, outputPath};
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
