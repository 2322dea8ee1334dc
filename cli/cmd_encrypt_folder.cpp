#include "batch_summary.h"
#include "cli_interaction.h"
#include "cli_progress.h"
#include "commands.h"
#include "file_command_support.h"
#include "folder_walk.h"
#include "password_input.h"

namespace
{
constexpr const char* kCommand = "encrypt-folder";

const CCliOption kOptions[] = {
    {"--subfolders", false}, {"--level", true},         {"--camouflage", false},
    {"--wipe", false},       {"--password-file", true},
};
} // namespace

int RunEncryptFolder(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    const std::optional<int32_t> level = ParseLevelOption(parsed, 0);
    if (!level)
        return ReportUsageError(io, kCommand, "--level is moderate or high");
    if (parsed.Positional().size() != 1)
        return ReportUsageError(io, kCommand, "give exactly one folder");
    const std::string& folder = parsed.Positional().front();
    if (!IsFolder(folder))
        return ReportUsageError(io, kCommand, "not a folder: " + folder);

    CSecretString password;
    if (!ReadCliPassword(io, {parsed.Value("--password-file"), true}, password, error))
    {
        PrintError(io, error);
        return kExitUsage;
    }
    const bool wipe = parsed.Has("--wipe");
    CCliProgress progress(io.err, io.errIsTerminal);
    CCliInteraction ui(io, &progress);
    const CFileCipherContext ctx{ui, &progress, {}};
    CWalkCounts counts;
    const int32_t done =
        EncryptFolderTree(folder, *level, parsed.Has("--camouflage"), wipe, password.str(),
                          parsed.Has("--subfolders"), ctx, &counts);
    progress.Clear();
    PrintSummary(io, EncryptionSummaryText(EBatchScope::Folder, done, wipe));
    return BatchExitCode(counts.m_nAttempted, done, counts.m_bStopped);
}
