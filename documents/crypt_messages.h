// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"

#include <string>

// The user's texts for what the cipher layer reports: it says what happened (a status, a result
// with its code); these say it to the user, the same in the editor and in scrivel-cli.

// The user's text for a failed operation (empty for Ok).
std::string CodeStringMessage(ECodeStringStatus status);

// Message box texts for a word array that could not be allocated.
inline constexpr const char* kEncryptMemoryShortageText =
    "Sorry, you have a shortage of available memory.    Please close down some other "
    "applications.   This encryption failed.";
inline constexpr const char* kLoadMemoryShortageText =
    "Sorry, you have a shortage of available memory.    Please close down some other "
    "applications, and try this opening again.";

// The user's text for a failed read or write of `path`.
std::string VltFileMessage(const std::string& path, const CVltFileResult& result);

namespace strong
{
// The question put to the user before a derivation beyond NeedsConsent.
std::string CostlyKdfQuestion(CKdfParams kdf);
// A short English description of a status, following "The file ".
const char* StatusText(EStatus status);
} // namespace strong
