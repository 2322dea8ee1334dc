#include "batch_summary.h"
#include "cli_interaction.h"
#include "cli_progress.h"
#include "commands.h"
#include "file_command_support.h"
#include "file_selection.h"
#include "password_input.h"

namespace
{
constexpr const char* kCommand = "encrypt";

const CCliOption kOptions[] = {
    {"--level", true},
    {"--camouflage", false},
    {"--wipe", false},
    {"--password-file", true},
};
} // namespace

int RunEncrypt(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    // Moderate, as the binary encryption dialogs open.
    const std::optional<int32_t> level = ParseLevelOption(parsed, 0);
    if (!level)
        return ReportUsageError(io, kCommand, "--level is moderate or high");
    if (parsed.Positional().empty())
        return ReportUsageError(io, kCommand, "no file to encrypt");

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
    const CSelectionCounts counts = EncryptFileSelection(
        parsed.Positional(), *level, parsed.Has("--camouflage"), wipe, password.str(), ctx);
    progress.Clear();
    PrintSummary(io, EncryptionSummaryText(EBatchScope::SelectedFiles, counts.m_nSucceeded, wipe));
    return BatchExitCode(counts.m_nAttempted, counts.m_nSucceeded, counts.m_bStopped);
}
