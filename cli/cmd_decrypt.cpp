// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"
#include "batch/file_selection.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"

namespace
{
constexpr const char* kCommand = "decrypt";

const CCliOption kOptions[] = {
    {"--password-file", true},
    {"--allow-costly-kdf", false},
    {"--output-dir", true},
};
} // namespace

// Arguments are parsed, then at least one file name and the output folder are checked, then the
// password is read. A failed password read also exits with the usage status. The batch's Finish
// turns the counts and the stop state into the exit status.
int RunDecrypt(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    if (parsed.Positional().empty())
        return ReportUsageError(io, kCommand, "no file to decrypt");
    // A nullopt here comes with `error` filled by OutputDirArgument.
    const std::optional<std::string> outputDir = OutputDirArgument(parsed, error);
    if (!outputDir)
        return ReportUsageError(io, kCommand, error);

    // Any file may be Strong: the password is read in that form, the widest.
    CSecretString password;
    if (!ReadCommandPassword(io, parsed, false, EPasswordForm::Strong, password))
        return kExitUsage;
    CCliFileBatch batch(io);
    batch.AllowCostlyKdf(parsed.Has("--allow-costly-kdf"));
    batch.SetOutputFolder(*outputDir);
    // The per-file decryption is given the password PrepareDecryption returns, not the Strong form
    // as read.
    const CSecretString legacy = batch.PrepareDecryption(password);
    // Every positional argument is passed as the selection; the counts give attempted, succeeded
    // and whether a stop was asked.
    const CFileCounts counts =
        DecryptFileSelection(parsed.Positional(), legacy.str(), batch.Context());
    return batch.Finish(DecryptionSummaryText(EBatchScope::SelectedFiles, counts.m_nSucceeded),
                        counts.m_nAttempted, counts.m_nSucceeded, counts.m_bStopped);
}
