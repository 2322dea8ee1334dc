#pragma once

#include "batch/file_counts.h"
#include "cipher/encrypt_options.h"
#include "cipher/file_cipher_context.h"

#include <cstdint>
#include <string>
#include <string_view>

// Encrypts every file of `folder` (and, with options.m_bIncludeSubfolders, of every folder below
// it, depth first) whose full path does not hold ".vbn". Returns how many succeeded. Symbolic links
// are never followed, each folder is walked once, and the program's own temporary files are passed
// over, after what a killed run left in the folder was finished (leftovers.h). Failures are told
// through ctx.m_ui as they happen (file_notices.h); the walk goes on.
int32_t EncryptFolderTree(const std::string& folder, const CEncryptOptions& options,
                          std::string_view password, const CFileCipherContext& ctx,
                          CFileCounts* pCounts = nullptr);

// Decrypts every file below `folder` whose full path holds ".vbn".
int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileCipherContext& ctx,
                          CFileCounts* pCounts = nullptr);

// How many files a walk with these settings would hand on (wantEncrypted: the decrypting walk's
// ".vbn" files), counted without touching any: the files a progress display knows of in advance.
int32_t CountFolderTreeFiles(const std::string& folder, bool wantEncrypted, bool includeSubfolders);
