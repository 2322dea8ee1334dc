// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/output_file.h"
#include "cipher/strong_format.h"
#include "platform/progress.h"

#include <string>

// What a file operation needs besides its arguments: an optional progress display with its stop
// request, where the output goes, the keys and whether a costly key derivation may run. Whom a
// file's result is told to is the caller's affair (batch/file_notices.h).
struct CFileCipherContext
{
    IProgress* m_pProgress = nullptr;
    // Empty: atomic files on disk.
    OutputFileMaker m_makeOutput;
    // Strong-level keys shared by the files of one batch (one Argon2id per batch), made from the
    // Strong form of the password (UTF-8); every Strong file of the batch uses them, whatever
    // form of the password the file operation is given. Null: each file derives its own.
    strong::CKeys* m_pStrongKeys = nullptr;
    // Decrypting: false when the password cannot be one of the Moderate or High levels (it has no
    // Windows-1252 form, or more than 12 characters). Their files are then refused as with a
    // wrong password, never deciphered into a name and bytes that were never stored.
    bool m_bLegacyPassword = true;
    // The folder the encrypted or decrypted files are written into. Empty: beside each source.
    std::string m_strOutputFolder{};
    // Asked before a Strong file's key is derived at a cost beyond strong::NeedsConsent (once per
    // cost for the keys of a batch). Empty: such a file is refused unless the keys allow it.
    strong::CostlyConsent m_askCostly{};
};
