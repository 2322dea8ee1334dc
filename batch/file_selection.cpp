#include "batch/file_selection.h"

#include "batch/batch_summary.h"
#include "cipher/binary_cipher.h"

#include <algorithm>
#include <functional>

namespace
{
CSelectionCounts RunSelection(const std::vector<std::string>& paths, bool wantEncrypted,
                              const CFileCipherContext& ctx,
                              const std::function<EFileResult(const std::string&)>& action)
{
    CSelectionCounts counts;
    ctx.m_ui.SetStatusText(kBatchBusyStatus);
    for (const std::string& path : paths)
    {
        if (IsBinaryEncryptedPath(path) != wantEncrypted)
            continue;
        if (ctx.m_pProgress != nullptr && ctx.m_pProgress->IsCancelled())
        {
            counts.m_bStopped = true;
            break;
        }
        if (ctx.m_pProgress != nullptr)
            ctx.m_pProgress->BeginFile(path);
        ++counts.m_nAttempted;
        const EFileResult result = action(path);
        if (result != EFileResult::Failed)
            ++counts.m_nSucceeded;
        if (result == EFileResult::SourceKept)
            ++counts.m_nSourcesKept;
    }
    if (ctx.m_pProgress != nullptr && ctx.m_pProgress->IsCancelled())
        counts.m_bStopped = true;
    ctx.m_ui.SetStatusText(kBatchReadyStatus);
    return counts;
}
} // namespace

CSelectionCounts EncryptFileSelection(const std::vector<std::string>& paths, int32_t level,
                                      bool camouflage, bool wipe, std::string_view password,
                                      const CFileCipherContext& ctx)
{
    return RunSelection(
        paths, false, ctx,
        [&](const std::string& path)
        { return EncryptAndWipeBinaryFile(path, level, camouflage, wipe, password, ctx); });
}

CSelectionCounts DecryptFileSelection(const std::vector<std::string>& paths,
                                      std::string_view password, const CFileCipherContext& ctx)
{
    return RunSelection(paths, true, ctx,
                        [&](const std::string& path) {
                            return DecryptBinaryFile(path, password, ctx) ? EFileResult::Done
                                                                          : EFileResult::Failed;
                        });
}

int32_t CountEligibleFiles(const std::vector<std::string>& paths, bool forDecryption)
{
    return static_cast<int32_t>(
        std::count_if(paths.begin(), paths.end(),
                      [forDecryption](const std::string& path)
                      { return IsBinaryEncryptedPath(path) == forDecryption; }));
}
