// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_job.h"

#include "batch/batch_notices.h"
#include "batch/batch_summary.h"
#include "batch/batch_texts.h"
#include "batch/file_selection.h"
#include "batch/folder_walk.h"
#include "cipher/strong_format.h"
#include "platform/text_bytes.h"

#include <filesystem>
#include <memory>

namespace
{
constexpr size_t kMinPasswordBytes = 2;
// The longest password the Moderate and High levels take, in Windows-1252 characters.
constexpr size_t kMaxLegacyPasswordChars = 12;

bool EncryptsStrong(const CBinaryBatchJob& job)
{
    return IsEncryption(job.m_eKind) && job.m_options.m_eLevel == ELevel::Strong;
}

// The password the file cipher is handed: encrypting at Strong, the Strong form; else the form of
// the other levels (decrypting, Strong files take the batch's keys instead).
const std::string& CipherPassword(const CBinaryBatchJob& job)
{
    return EncryptsStrong(job) ? job.m_strStrongPassword.str() : job.m_strPassword.str();
}

// True when the job's password can be one that Moderate and High files were made with: its
// Strong form has a Windows-1252 form of 2 to 12 characters.
bool CanBeLegacyPassword(const CBinaryBatchJob& job)
{
    const std::string& utf8 = job.m_strStrongPassword.str();
    // Room taken beforehand: the converted copy is the password too and must leave no trace.
    CSecretString cp1252;
    cp1252.str().reserve(utf8.size());
    return Utf8ToCp1252(utf8, cp1252.str()) && cp1252.size() >= kMinPasswordBytes &&
           cp1252.size() <= kMaxLegacyPasswordChars;
}

CBinaryBatchResult RunFolder(const CBinaryBatchJob& job, const CFileJobContext& ctx)
{
    CFileCounts counts;
    ctx.m_ui.SetStatusText(kBatchBusyStatus);
    if (job.m_eKind == EBinaryBatch::EncryptFolder)
        (void)EncryptFolderTree(job.m_strFolder, job.m_options, CipherPassword(job), ctx, &counts,
                                job.m_nThreads);
    else
        (void)DecryptFolderTree(job.m_strFolder, job.m_strPassword.str(),
                                job.m_options.m_bIncludeSubfolders, ctx, &counts, job.m_nThreads);
    ctx.m_ui.SetStatusText(kBatchReadyStatus);
    return {counts.m_nSucceeded, counts.m_nAttempted, counts.m_bStopped, {}, counts.m_nSourcesKept};
}

CBinaryBatchResult RunSelection(const CBinaryBatchJob& job, const CFileJobContext& ctx)
{
    // The selection loop sets the status texts itself.
    const CFileCounts counts =
        job.m_eKind == EBinaryBatch::EncryptFiles
            ? EncryptFileSelection(job.m_paths, job.m_options, CipherPassword(job), ctx)
            : DecryptFileSelection(job.m_paths, job.m_strPassword.str(), ctx);
    return {counts.m_nSucceeded, counts.m_nAttempted, counts.m_bStopped, {}, counts.m_nSourcesKept};
}
} // namespace

bool IsEncryption(EBinaryBatch eKind)
{
    return eKind == EBinaryBatch::EncryptFiles || eKind == EBinaryBatch::EncryptFolder;
}

bool IsFolderBatch(EBinaryBatch eKind)
{
    return eKind == EBinaryBatch::EncryptFolder || eKind == EBinaryBatch::DecryptFolder;
}

int32_t CountJobFiles(const CBinaryBatchJob& job)
{
    const bool bDecrypt = !IsEncryption(job.m_eKind);
    if (IsFolderBatch(job.m_eKind))
        return CountFolderTreeFiles(job.m_strFolder, bDecrypt, job.m_options.m_bIncludeSubfolders);
    return CountEligibleFiles(job.m_paths, bDecrypt);
}

void SetJobPassword(CBinaryBatchJob& job, const CSecretString& password, ELevel level)
{
    job.m_strPassword.Clear();
    job.m_strStrongPassword.Clear();
    if (level != ELevel::Strong)
    {
        job.m_strPassword = password;
        // Character by character into room taken beforehand: a growing buffer would leave
        // copies of the password behind in memory it gave back.
        std::string& utf8 = job.m_strStrongPassword.str();
        utf8.reserve(3 * password.size());
        for (const char ch : password.str())
            utf8 += Cp1252ToUtf8(std::string_view(&ch, 1));
        return;
    }
    job.m_strStrongPassword = password;
    job.m_strPassword.str().reserve(password.size());
    if (!Utf8ToCp1252(password.str(), job.m_strPassword.str()))
        job.m_strPassword = password;
}

CBinaryBatchResult RunBinaryBatch(const CBinaryBatchJob& job, const CFileJobContext& ctx)
{
    // Encrypting at another level needs no keys; decrypting, any file may be Strong. Keys that
    // no Strong file asks for never run the key derivation.
    std::unique_ptr<strong::CKeys> ownKeys;
    // Each file's notice offers not to show more of them during this batch.
    CBatchNotices notices(ctx.m_ui);
    CFileJobContext batchCtx = ctx.ThroughRun(notices, ctx.m_pProgress);
    // Decrypting, a password no Moderate or High file can have been made with refuses those
    // files: their only test of the password, the stored name, lets some wrong ones through.
    if (!IsEncryption(job.m_eKind))
        batchCtx.m_bLegacyPassword = CanBeLegacyPassword(job);
    if (batchCtx.m_pStrongKeys == nullptr && (EncryptsStrong(job) || !IsEncryption(job.m_eKind)))
    {
        ownKeys = std::make_unique<strong::CKeys>(job.m_strStrongPassword.str());
        // A file that asks for far more key derivation than usual is opened only if the user
        // agrees, once per cost; the question goes where the file's notices go.
        batchCtx.AskCostlyKdf();
        batchCtx.m_pStrongKeys = ownKeys.get();
    }
    CBinaryBatchResult result =
        IsFolderBatch(job.m_eKind) ? RunFolder(job, batchCtx) : RunSelection(job, batchCtx);
    const EBatchScope scope =
        IsFolderBatch(job.m_eKind) ? EBatchScope::Folder : EBatchScope::SelectedFiles;
    result.m_nUnshown = notices.Unshown();
    const CBatchOutcome outcome{result.m_nAttempted - result.m_nDone, result.m_nUnshown,
                                result.m_bStopped};
    result.m_strSummary = IsEncryption(job.m_eKind)
                              ? EncryptionSummaryText(scope, result.m_nDone, job.m_options.m_bWipe,
                                                      result.m_nSourcesKept, outcome)
                              : DecryptionSummaryText(scope, result.m_nDone, outcome);
    return result;
}

std::optional<std::string> ProgramFilesNotice(const CBinaryBatchJob& job,
                                              const std::string& programFolder)
{
    if (!IsEncryption(job.m_eKind) || !job.m_options.m_bWipe || programFolder.empty())
        return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(programFolder, ec);
    if (ec)
        return std::nullopt;
    bool bTouches = false;
    if (IsFolderBatch(job.m_eKind))
    {
        const fs::path folder = fs::weakly_canonical(job.m_strFolder, ec);
        const fs::path below = ec ? fs::path() : program.lexically_relative(folder);
        bTouches = !below.empty() &&
                   (below == "." || (job.m_options.m_bIncludeSubfolders && *below.begin() != ".."));
    }
    else
    {
        for (const std::string& path : job.m_paths)
        {
            const fs::path file = fs::weakly_canonical(path, ec);
            bTouches = bTouches || (!ec && file.parent_path() == program);
        }
    }
    if (!bTouches)
        return std::nullopt;
    return std::string(kProgramFilesNotice1) + program.string() + kProgramFilesNotice2;
}

const CSecretString& PasswordToCheck(const CBinaryBatchJob& job)
{
    return IsEncryption(job.m_eKind) && job.m_options.m_eLevel != ELevel::Strong
               ? job.m_strPassword
               : job.m_strStrongPassword;
}

std::optional<std::string> UnusablePasswordNotice(EBinaryBatch eKind, std::string_view password)
{
    if (password.size() >= kMinPasswordBytes)
        return std::nullopt;
    switch (eKind)
    {
    case EBinaryBatch::EncryptFiles:
    case EBinaryBatch::EncryptFolder:
        return std::string(kUnusablePasswordNotice);
    case EBinaryBatch::DecryptFolder:
        return std::string(kUnusablePasswordFolderDecryptNotice);
    case EBinaryBatch::DecryptFiles:
        break;
    }
    return std::string();
}
