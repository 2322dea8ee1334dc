// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_job_context.h"
#include "cipher/encrypt_options.h"
#include "cipher/strong_format.h"
#include "cli/cli_command.h"
#include "cli/cli_interaction.h"
#include "cli/cli_options.h"
#include "cli/cli_progress.h"
#include "cli/password_input.h"
#include "platform/secure_buffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the file commands share: the --level option, the password, the folder argument, the
// progress and summary of a batch.

// moderate, high or strong; `fallback` when the option is absent; nullopt for another value.
std::optional<ELevel> ParseLevelOption(const CCliArgs& args, ELevel fallback);
// The usage error of a --level value that is none of these.
inline constexpr const char* kLevelValues = "--level is strong, high or moderate";

// The password form that encrypting at `level` takes.
EPasswordForm PasswordFormOf(ELevel level);

// Reads the password named by --password-file, or asks for it on the terminal (twice when
// `bConfirm`), in `form`; false after printing why not.
[[nodiscard]] bool ReadCommandPassword(CCliStreams& io, const CCliArgs& args, bool bConfirm,
                                       EPasswordForm form, CSecretString& password);

// The one folder a folder command works on; nullopt with the usage message otherwise.
std::optional<std::string> FolderArgument(const CCliArgs& args, std::string& error);

// True for a folder (a link to one counts: the user named it).
bool IsFolder(const std::string& path);

// The --output-dir option ({"--output-dir", true}) of the commands that write files: the folder
// results go into, empty when absent (beside the sources); nullopt with the usage message when it
// names no folder.
std::optional<std::string> OutputDirArgument(const CCliArgs& args, std::string& error);

// One batch of file work: its progress bar and notices on standard error, then its summary.
class CCliFileBatch
{
public:
    explicit CCliFileBatch(CCliStreams& io);
    CCliFileBatch(const CCliFileBatch&) = delete;
    CCliFileBatch& operator=(const CCliFileBatch&) = delete;

    [[nodiscard]] const CFileJobContext& Context() const { return m_context; }
    // Gives the Strong files of the batch one set of keys, made on this thread from the Strong
    // form of the password: one key derivation for all the files it encrypts, one for each batch
    // of files it decrypts.
    void ShareStrongKeys(std::string_view strongForm);
    // Files asking for more than 4 times the usual key derivation are opened (else refused);
    // set before the keys are shared.
    void AllowCostlyKdf(bool allow) { m_bAllowCostlyKdf = allow; }
    // Writes the batch's results into `folder` instead of beside their sources (empty: beside).
    void SetOutputFolder(const std::string& folder) { m_context.m_strOutputFolder = folder; }
    // Sets a decrypting batch up from the Strong form of its password, which any file may need:
    // Strong files share keys made from it, and the result is the form handed to files of
    // Moderate and High (its Windows-1252 bytes). When no password of those levels can be this
    // one (no Windows-1252 form, or not 2 to 12 characters), their files are refused rather than
    // deciphered into garbage.
    [[nodiscard]] CSecretString PrepareDecryption(const CSecretString& strongForm);
    // Clears the progress bar, prints `summary` on standard output ("\r\n" as "\n") unless
    // quiet, and gives the exit code: 0 when every file handed on succeeded and nothing was
    // stopped.
    int Finish(const std::string& summary, int32_t attempted, int32_t succeeded, bool stopped);

private:
    CCliStreams& m_io;
    CCliProgress m_progress;
    CCliInteraction m_ui;
    CFileJobContext m_context;
    std::unique_ptr<strong::CKeys> m_pStrongKeys;
    bool m_bAllowCostlyKdf = false;
};
