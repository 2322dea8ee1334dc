// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_counts.h"
#include "batch/file_job_context.h"
#include "cipher/encrypt_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How many files a folder command on threads lists before it hands them on.
inline constexpr size_t kMostFilesListed = 50000;

// Encrypts every file of `folder` (and, with options.m_bIncludeSubfolders, of every folder below
// it, depth first) whose full path does not hold ".vbn". Returns how many succeeded. Symbolic links
// are never followed, each folder is walked once, and the program's own temporary files are passed
// over, after what a killed run left in the folder was finished (leftovers.h). Failures are told
// through ctx.m_ui (file_notices.h); the walk goes on.
//
// With `threads` above 1 the files of different folders are encrypted at the same time, those of
// one folder one after the other in the walk's order: their output names (plain, the next free
// one beside a kept file, camouflaged) are chosen against each other. ctx.m_ui and
// ctx.m_pProgress still hear of every file in the walk's order and on the calling thread, and a
// question waits until everything before it was told. A stop lets the files in hand finish (one
// per thread) and starts no other. An output folder takes one thread. The files are listed
// `mostListed` at a time (memory for their paths), each lot handed on before the walk goes on.
int32_t EncryptFolderTree(const std::string& folder, const CEncryptOptions& options,
                          std::string_view password, const CFileJobContext& ctx,
                          CFileCounts* pCounts = nullptr, int threads = 1,
                          size_t mostListed = kMostFilesListed);

// Decrypts every file below `folder` whose full path holds ".vbn". On threads, the files of one
// folder are decrypted one after the other: their stored names may be the same.
int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileJobContext& ctx,
                          CFileCounts* pCounts = nullptr, int threads = 1,
                          size_t mostListed = kMostFilesListed);

// How many files a walk with these settings would hand on (wantEncrypted: the decrypting walk's
// ".vbn" files), counted without touching any: the files a progress display knows of in advance.
int32_t CountFolderTreeFiles(const std::string& folder, bool wantEncrypted, bool includeSubfolders);

// The threads a folder command puts to work: one for each core, at most 4.
[[nodiscard]] int FolderWalkThreads();
