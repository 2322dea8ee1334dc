// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_job_context.h"
#include "cipher/binary_cipher.h"
#include "documents/user_interaction.h"

#include <string>
#include <string_view>

// The user's side of the single-file operations: the one place a file result becomes text, and
// the operations as the commands run them (wait cursor, the operation, its notice).

// The notice text of `result`; empty for a result with nothing to tell (done, stopped) and for
// a memory shortage, which is a message (kMemoryShortageText).
std::string FileResultMessage(const CFileResult& result);

// Tells the user what `result` calls for: its notice, the memory message, or nothing.
// Returns its outcome.
EFileOutcome ReportFileResult(IUserInteraction& ui, const CFileResult& result);

// EncryptBinaryFile and DecryptBinaryFile under the wait cursor, their results told through
// ctx.m_ui.
EFileOutcome EncryptFileAndReport(const std::string& path, const CEncryptOptions& options,
                                  std::string_view password, const CFileJobContext& ctx);
bool DecryptFileAndReport(const std::string& path, std::string_view password,
                          const CFileJobContext& ctx);
