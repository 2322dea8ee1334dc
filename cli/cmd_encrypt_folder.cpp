// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"
#include "batch/folder_walk.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"

namespace
{
constexpr const char* kCommand = "encrypt-folder";

// Unlike encrypt there is no --output-dir; --level and --password-file carry values.
const CCliOption kOptions[] = {
    {"--subfolders", false}, {"--level", true},         {"--camouflage", false},
    {"--wipe", false},       {"--password-file", true},
};
} // namespace

// Encrypts the files of exactly one folder, with its subfolders when --subfolders is given.
int RunEncryptFolder(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    const std::optional<ELevel> level = ParseLevelOption(parsed, ELevel::Strong);
    if (!level)
        return ReportUsageError(io, kCommand, kLevelValues);
    // Exactly one positional argument, and it must be a folder.
    const std::optional<std::string> folder = FolderArgument(parsed, error);
    if (!folder)
        return ReportUsageError(io, kCommand, error);

    // The confirmation and password form follow the chosen level as in encrypt.
    CSecretString password;
    if (!ReadCommandPassword(io, parsed, true, PasswordFormOf(*level), password))
        return kExitUsage;
    // The fourth field carries --subfolders to the walk.
    const CEncryptOptions options{*level, parsed.Has("--camouflage"), parsed.Has("--wipe"),
                                  parsed.Has("--subfolders")};
    CCliFileBatch batch(io);
    // One key derivation for every file the walk finds.
    if (*level == ELevel::Strong)
        batch.ShareStrongKeys(password.str());
    CFileCounts counts;
    // `done` is the count the summary reports, and the walk fills `counts` too; with done 10 and 2
    // sources kept, 8 is passed against 10 attempted, a failure exit.
    const int32_t done = EncryptFolderTree(*folder, options, password.str(), batch.Context(),
                                           &counts, FolderWalkThreads());
    // A source that was to be wiped and was not counts as a failure in the exit status.
    return batch.Finish(
        EncryptionSummaryText(EBatchScope::Folder, done, options.m_bWipe, counts.m_nSourcesKept),
        counts.m_nAttempted, done - counts.m_nSourcesKept, counts.m_bStopped);
}
