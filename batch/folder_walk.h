#pragma once

#include "cipher/file_cipher_context.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a walk did: files handed to the single-file operation and files that succeeded.
struct CWalkCounts
{
    int32_t m_nAttempted = 0;
    int32_t m_nSucceeded = 0;
    bool m_bStopped = false;    // the user asked to stop; files after that were left alone
    int32_t m_nSourcesKept = 0; // encrypted, but the source asked to be wiped was not
};

// Encrypts every file of `folder` (and, with includeSubfolders, of every folder below it, depth
// first) whose full path does not hold ".vbn". Returns how many succeeded. Symbolic links are
// never followed, each folder is walked once, and the program's own temporary files are
// passed over, after what a killed run left in the folder was finished (leftovers.h). Failures
// are shown by the single-file operation; the walk goes on.
int32_t EncryptFolderTree(const std::string& folder, int32_t level, bool camouflage, bool wipe,
                          std::string_view password, bool includeSubfolders,
                          const CFileCipherContext& ctx, CWalkCounts* pCounts = nullptr);

// Decrypts every file below `folder` whose full path holds ".vbn".
int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileCipherContext& ctx,
                          CWalkCounts* pCounts = nullptr);

// How many files a walk with these settings would hand on (wantEncrypted: the decrypting walk's
// ".vbn" files), counted without touching any: the files a progress display knows of in advance.
int32_t CountFolderTreeFiles(const std::string& folder, bool wantEncrypted, bool includeSubfolders);
