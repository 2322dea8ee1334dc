// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"
#include "batch/file_selection.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"

namespace
{
constexpr const char* kCommand = "encrypt";

// Only --level, --password-file and --output-dir are marked to carry a value; the other three are
// plain switches.
const CCliOption kOptions[] = {
    {"--level", true},         {"--camouflage", false}, {"--wipe", false},
    {"--password-file", true}, {"--output-dir", true},
};
} // namespace

int RunEncrypt(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    // Without --level the level is Strong; an unknown value is a usage error listing the accepted
    // names.
    const std::optional<ELevel> level = ParseLevelOption(parsed, ELevel::Strong);
    if (!level)
        return ReportUsageError(io, kCommand, kLevelValues);
    if (parsed.Positional().empty())
        return ReportUsageError(io, kCommand, "no file to encrypt");
    // Empty when --output-dir is absent; nullopt when it names no folder.
    const std::optional<std::string> outputDir = OutputDirArgument(parsed, error);
    if (!outputDir)
        return ReportUsageError(io, kCommand, error);

    CSecretString password;
    // true requests confirmation; on failure the reason is already printed, leaving only the exit
    // code.
    if (!ReadCommandPassword(io, parsed, true, PasswordFormOf(*level), password))
        return kExitUsage;
    const CEncryptOptions options{*level, parsed.Has("--camouflage"), parsed.Has("--wipe")};
    CCliFileBatch batch(io);
    batch.SetOutputFolder(*outputDir);
    // Strong keys are derived once here and shared by every file of the batch.
    if (*level == ELevel::Strong)
        batch.ShareStrongKeys(password.str());
    // Example: 3 attempted, 3 encrypted and 1 source kept passes 2 as succeeded, below 3, so the
    // exit is kExitSomeFailed.
    const CFileCounts counts =
        EncryptFileSelection(parsed.Positional(), options, password.str(), batch.Context());
    // A source that was to be wiped and was not counts as a failure in the exit status.
    return batch.Finish(EncryptionSummaryText(EBatchScope::SelectedFiles, counts.m_nSucceeded,
                                              options.m_bWipe, counts.m_nSourcesKept),
                        counts.m_nAttempted, counts.m_nSucceeded - counts.m_nSourcesKept,
                        counts.m_bStopped);
}
