// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_counts.h"
#include "batch/file_job_context.h"
#include "cipher/encrypt_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The loop of the commands that encrypt or decrypt chosen files: status "Processing...", each
// eligible path in order (no ".vbn" in it for encryption, ".vbn" in it for decryption; the
// others are passed over silently), status "Ready". Stops between files when asked to. Each
// file's failure is told through ctx.m_ui as it happens (file_notices.h).
CFileCounts EncryptFileSelection(const std::vector<std::string>& paths,
                                 const CEncryptOptions& options, std::string_view password,
                                 const CFileJobContext& ctx);
CFileCounts DecryptFileSelection(const std::vector<std::string>& paths, std::string_view password,
                                 const CFileJobContext& ctx);

// How many of `paths` the encrypting (or, forDecryption, the decrypting) loop hands on.
int32_t CountEligibleFiles(const std::vector<std::string>& paths, bool forDecryption);
