#pragma once

#include "cli_command.h"
#include "cli_interaction.h"
#include "cli_options.h"
#include "cli_progress.h"
#include "file_cipher_context.h"
#include "secure_buffer.h"

#include <cstdint>
#include <optional>
#include <string>

// What the file commands share: the --level option, the password, the folder argument, the
// progress and summary of a batch.

// moderate or high; `fallback` when the option is absent; nullopt for another value.
std::optional<int32_t> ParseLevelOption(const CCliArgs& args, int32_t fallback);

// Reads the password named by --password-file, or asks for it on the terminal (twice when
// `bConfirm`); false after printing why not.
[[nodiscard]] bool ReadCommandPassword(CCliStreams& io, const CCliArgs& args, bool bConfirm,
                                       CSecretString& password);

// The one folder a folder command works on; nullopt with the usage message otherwise.
std::optional<std::string> FolderArgument(const CCliArgs& args, std::string& error);

// True for a folder (a link to one counts: the user named it).
bool IsFolder(const std::string& path);

// One batch of file work: its progress bar and notices on standard error, then its summary.
class CCliFileBatch
{
public:
    explicit CCliFileBatch(CCliStreams& io);
    CCliFileBatch(const CCliFileBatch&) = delete;
    CCliFileBatch& operator=(const CCliFileBatch&) = delete;

    const CFileCipherContext& Context() const { return m_context; }
    // Clears the progress bar, prints `summary` on standard output ("\r\n" as "\n") and gives
    // the exit code: 0 when every file handed on succeeded and nothing was stopped.
    int Finish(const std::string& summary, int32_t attempted, int32_t succeeded, bool stopped);

private:
    CCliStreams& m_io;
    CCliProgress m_progress;
    CCliInteraction m_ui;
    CFileCipherContext m_context;
};
