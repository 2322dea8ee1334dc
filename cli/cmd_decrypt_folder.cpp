// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"
#include "batch/folder_walk.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"

namespace
{
constexpr const char* kCommand = "decrypt-folder";

const CCliOption kOptions[] = {
    {"--subfolders", false},
    {"--password-file", true},
    {"--allow-costly-kdf", false},
};
} // namespace

// The same flow as decrypt, but on one folder, without --output-dir. The number of files done
// comes back as the return value, and the counts are filled through a pointer.
int RunDecryptFolder(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    const std::optional<std::string> folder = FolderArgument(parsed, error);
    if (!folder)
        return ReportUsageError(io, kCommand, error);

    // Any file may be Strong: the password is read in that form, the widest.
    CSecretString password;
    if (!ReadCommandPassword(io, parsed, false, EPasswordForm::Strong, password))
        return kExitUsage;
    CCliFileBatch batch(io);
    batch.AllowCostlyKdf(parsed.Has("--allow-costly-kdf"));
    const CSecretString legacy = batch.PrepareDecryption(password);
    CFileCounts counts;
    // --subfolders decides whether the walk descends below the folder.
    const int32_t done = DecryptFolderTree(*folder, legacy.str(), parsed.Has("--subfolders"),
                                           batch.Context(), &counts, FolderWalkThreads());
    // The returned count is used both in the summary text and as the succeeded count.
    return batch.Finish(DecryptionSummaryText(EBatchScope::Folder, done), counts.m_nAttempted, done,
                        counts.m_bStopped);
}
