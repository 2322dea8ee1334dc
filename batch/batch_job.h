// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_job_context.h"
#include "cipher/encrypt_options.h"
#include "platform/secure_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The four binary batch commands once their dialogs have been answered: what they hand to the
// file cipher, how many files that will be, and the summary they end with. The editor runs a job
// on a worker thread; nothing here knows of windows.
enum class EBinaryBatch
{
    EncryptFiles,
    DecryptFiles,
    EncryptFolder,
    DecryptFolder,
};

struct CBinaryBatchJob
{
    EBinaryBatch m_eKind = EBinaryBatch::EncryptFiles;
    std::vector<std::string> m_paths; // the chosen files, for the file commands
    std::string m_strFolder;          // the chosen folder, for the folder commands
    // Level, camouflage and wipe of an encryption; subfolders of a folder command (either way).
    CEncryptOptions m_options;
    // The password in the two forms the levels take: Windows-1252 bytes for Moderate and High
    // (the UTF-8 bytes when the text has no such form), UTF-8 bytes for Strong. SetJobPassword
    // fills both.
    CSecretString m_strPassword;
    CSecretString m_strStrongPassword;
    // Threads at work on the files of a folder command (folder_walk.h); 1: one file after the
    // other on the calling thread.
    int m_nThreads = 1;
};

struct CBinaryBatchResult
{
    int32_t m_nDone = 0;      // files encrypted or decrypted: the summary's count
    int32_t m_nAttempted = 0; // files handed to the file cipher
    bool m_bStopped = false;  // the user stopped the batch; later files were left alone
    std::string m_strSummary;
    int32_t m_nSourcesKept = 0; // encrypted, but the source asked to be wiped was not
    int32_t m_nUnshown = 0;     // per-file notices the user chose not to see
};

[[nodiscard]] bool IsEncryption(EBinaryBatch eKind);
[[nodiscard]] bool IsFolderBatch(EBinaryBatch eKind);

// How many files the job will hand on, as far as can be known before it runs (a folder is walked
// once to count them).
[[nodiscard]] int32_t CountJobFiles(const CBinaryBatchJob& job);

// Sets both forms of the job's password from `password` in the form of `level`: UTF-8 at the
// Strong level, Windows-1252 at the others.
void SetJobPassword(CBinaryBatchJob& job, const CSecretString& password, ELevel level);

// Runs the job: status "Processing...", every eligible file, status "Ready". Per-file failures
// reach the user through ctx as they happen; the result carries the summary notice's text.
// Strong files share one set of keys, so the whole job runs the key derivation once (and, when
// decrypting, once for each batch of files it meets): ctx.m_pStrongKeys when the caller brings
// them, else keys the job makes on the calling thread from the Strong form of the password.
// Decrypting with a password that has no Windows-1252 form or more than 12 characters, Moderate
// and High files are refused as with a wrong password, and nothing is written for them.
[[nodiscard]] CBinaryBatchResult RunBinaryBatch(const CBinaryBatchJob& job,
                                                const CFileJobContext& ctx);

// The form of the job's password that the length rule below applies to: the Strong form (2 to
// 256 UTF-8 bytes), unless the job encrypts at another level. Decrypting, any file may be Strong.
[[nodiscard]] const CSecretString& PasswordToCheck(const CBinaryBatchJob& job);

// The notice that ends an encryption with wipe that would wipe files of the program itself: a file
// chosen in `programFolder` (the folder the program runs from), or a folder batch over that
// folder or, with subfolders, over a folder that holds it. nullopt when the job may run.
[[nodiscard]] std::optional<std::string> ProgramFilesNotice(const CBinaryBatchJob& job,
                                                            const std::string& programFolder);

// A password shorter than 2 characters (bytes) ends the command: the notice to show then (empty
// for the commands that end silently), or nullopt for a password the command can use.
[[nodiscard]] std::optional<std::string> UnusablePasswordNotice(EBinaryBatch eKind,
                                                                std::string_view password);
