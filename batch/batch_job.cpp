#include "batch_job.h"

#include "batch_summary.h"
#include "batch_texts.h"
#include "file_selection.h"
#include "folder_walk.h"

namespace
{
constexpr size_t kMinPasswordBytes = 2;

CBinaryBatchResult RunFolder(const CBinaryBatchJob& job, const CFileCipherContext& ctx)
{
    CWalkCounts counts;
    ctx.m_ui.SetStatusText(kBatchBusyStatus);
    if (job.m_eKind == EBinaryBatch::EncryptFolder)
        (void)EncryptFolderTree(job.m_strFolder, job.m_nLevel, job.m_bCamouflage, job.m_bWipe,
                                job.m_strPassword.str(), job.m_bSubfolders, ctx, &counts);
    else
        (void)DecryptFolderTree(job.m_strFolder, job.m_strPassword.str(), job.m_bSubfolders, ctx,
                                &counts);
    ctx.m_ui.SetStatusText(kBatchReadyStatus);
    return {counts.m_nSucceeded, counts.m_nAttempted, counts.m_bStopped, {}};
}

CBinaryBatchResult RunSelection(const CBinaryBatchJob& job, const CFileCipherContext& ctx)
{
    // The selection loop sets the status texts itself.
    const CSelectionCounts counts =
        job.m_eKind == EBinaryBatch::EncryptFiles
            ? EncryptFileSelection(job.m_paths, job.m_nLevel, job.m_bCamouflage, job.m_bWipe,
                                   job.m_strPassword.str(), ctx)
            : DecryptFileSelection(job.m_paths, job.m_strPassword.str(), ctx);
    return {counts.m_nSucceeded, counts.m_nAttempted, counts.m_bStopped, {}};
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
        return CountFolderTreeFiles(job.m_strFolder, bDecrypt, job.m_bSubfolders);
    return CountEligibleFiles(job.m_paths, bDecrypt);
}

CBinaryBatchResult RunBinaryBatch(const CBinaryBatchJob& job, const CFileCipherContext& ctx)
{
    CBinaryBatchResult result =
        IsFolderBatch(job.m_eKind) ? RunFolder(job, ctx) : RunSelection(job, ctx);
    const EBatchScope scope =
        IsFolderBatch(job.m_eKind) ? EBatchScope::Folder : EBatchScope::SelectedFiles;
    result.m_strSummary = IsEncryption(job.m_eKind)
                              ? EncryptionSummaryText(scope, result.m_nDone, job.m_bWipe)
                              : DecryptionSummaryText(scope, result.m_nDone);
    return result;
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
