#include "batch_summary.h"
#include "cli_interaction.h"
#include "cli_progress.h"
#include "commands.h"
#include "file_command_support.h"
#include "file_selection.h"
#include "password_input.h"

namespace
{
constexpr const char* kCommand = "decrypt";

const CCliOption kOptions[] = {
    {"--password-file", true},
};
} // namespace

int RunDecrypt(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    if (parsed.Positional().empty())
        return ReportUsageError(io, kCommand, "no file to decrypt");

    CSecretString password;
    if (!ReadCliPassword(io, {parsed.Value("--password-file"), false}, password, error))
    {
        PrintError(io, error);
        return kExitUsage;
    }
    CCliProgress progress(io.err, io.errIsTerminal);
    CCliInteraction ui(io, &progress);
    const CFileCipherContext ctx{ui, &progress, {}};
    const CSelectionCounts counts = DecryptFileSelection(parsed.Positional(), password.str(), ctx);
    progress.Clear();
    PrintSummary(io, DecryptionSummaryText(EBatchScope::SelectedFiles, counts.m_nSucceeded));
    return BatchExitCode(counts.m_nAttempted, counts.m_nSucceeded, counts.m_bStopped);
}
