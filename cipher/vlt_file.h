// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/code_string.h"

#include <string>

// Encrypted text documents on disk: the record of CCodeString and nothing else.

// A path names an encrypted text document when it contains ".vlt" anywhere (case-sensitive).
bool IsEncryptedTextName(const std::string& path);

// The .vlt path that goes with `sourcePath`: cut before the last '.' of its file name, plus
// ".vlt"; a file name without a '.' gets ".vlt" appended (a dot in a folder name never counts).
std::string VltPathFor(const std::string& sourcePath);

enum class [[nodiscard]] EVltFileError{
    None,
    Open,   // the file could not be opened or is not a regular file
    Write,  // creating, writing or renaming into place failed
    Record, // the record itself failed; see eRecord
};

struct CVltFileResult
{
    EVltFileError eError = EVltFileError::None;
    int nErrno = 0;
    ECodeStringStatus eRecord = ECodeStringStatus::Ok;

    [[nodiscard]] bool Ok() const { return eError == EVltFileError::None; }
};

// Writes the record to `path` atomically: a failed write leaves no partial file and keeps an
// existing target as it was.
[[nodiscard]] CVltFileResult WriteVltFile(const std::string& path, const CCodeString& record);
// Loads the record from `path`; on failure the record is empty.
[[nodiscard]] CVltFileResult ReadVltFile(const std::string& path, CCodeString& record);
