// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_selection.h"

#include "batch/batch_summary.h"
#include "batch/file_notices.h"

#include <algorithm>
#include <functional>

namespace
{
// Runs `action` on each path whose encrypted state matches wantEncrypted, in the order given, and
// adds each outcome to the counts. Ineligible paths are skipped before the stop check, so they
// neither count nor end the loop.
CFileCounts RunSelection(const std::vector<std::string>& paths, bool wantEncrypted,
                         const CFileJobContext& ctx,
                         const std::function<EFileOutcome(const std::string&)>& action)
{
    CFileCounts counts;
    ctx.m_ui.SetStatusText(kBatchBusyStatus);
    for (const std::string& path : paths)
    {
        if (IsBinaryEncryptedPath(path) != wantEncrypted)
            continue;
        // The stop is checked before each eligible file, never during one, so the file in hand
        // always finishes. With no progress object the loop never stops early.
        if (ctx.m_pProgress != nullptr && ctx.m_pProgress->IsCancelled())
        {
            counts.m_bStopped = true;
            break;
        }
        if (ctx.m_pProgress != nullptr)
            ctx.m_pProgress->BeginFile(path);
        counts.Add(action(path));
    }
    // Checked again after the loop, so a stop asked for during the last file still marks the
    // counts as stopped.
    if (ctx.m_pProgress != nullptr && ctx.m_pProgress->IsCancelled())
        counts.m_bStopped = true;
    // Also reached after a stop, so the status always goes back to ready.
    ctx.m_ui.SetStatusText(kBatchReadyStatus);
    return counts;
}
} // namespace

CFileCounts EncryptFileSelection(const std::vector<std::string>& paths,
                                 const CEncryptOptions& options, std::string_view password,
                                 const CFileJobContext& ctx)
{
    return RunSelection(paths, false, ctx,
                        [&](const std::string& path)
                        { return EncryptFileAndReport(path, options, password, ctx); });
}

CFileCounts DecryptFileSelection(const std::vector<std::string>& paths, std::string_view password,
                                 const CFileJobContext& ctx)
{
    return RunSelection(paths, true, ctx,
                        [&](const std::string& path) {
                            // The bool from DecryptFileAndReport is turned back into an outcome,
                            // so every non-failure counts as Done.
                            return DecryptFileAndReport(path, password, ctx) ? EFileOutcome::Done
                                                                             : EFileOutcome::Failed;
                        });
}

int32_t CountEligibleFiles(const std::vector<std::string>& paths, bool forDecryption)
{
    // Uses the same test as RunSelection, so with no stop the count equals the number of files the
    // matching loop hands on. With forDecryption true it counts the encrypted paths.
    return static_cast<int32_t>(
        std::count_if(paths.begin(), paths.end(),
                      [forDecryption](const std::string& path)
                      { return IsBinaryEncryptedPath(path) == forDecryption; }));
}
