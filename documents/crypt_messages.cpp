// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/crypt_messages.h"

#include <cstring>

// Maps each cipher status to one fixed user text; Ok gives the empty string, which callers can
// take as no message.
std::string CodeStringMessage(ECodeStringStatus status)
{
    switch (status)
    {
    case ECodeStringStatus::Ok:
        return {};
    case ECodeStringStatus::NoMemoryToEncrypt:
        return kEncryptMemoryShortageText;
    case ECodeStringStatus::NoMemoryToLoad:
        return kLoadMemoryShortageText;
    case ECodeStringStatus::TextTooLong:
        return "The text is too long to be encrypted.";
    case ECodeStringStatus::Truncated:
        return "The encrypted text document is damaged or incomplete: it ends before the last "
               "of its characters.";
    case ECodeStringStatus::WrongPassword:
        return "The password is wrong, or the document was changed after it was encrypted.    "
               "The text stays encrypted; nothing of it is lost.";
    case ECodeStringStatus::Tampered:
        return "The encrypted text document was changed or cut short after it was encrypted.    "
               "The text stays encrypted.";
    case ECodeStringStatus::Unsupported:
        return "The encrypted text document was written by a newer version of Scrivel or is in "
               "an unknown format.";
    case ECodeStringStatus::NoMemoryForKey:
        // A key that could not be allocated is told with the same text as a failed encryption for
        // lack of memory.
        return kEncryptMemoryShortageText;
    case ECodeStringStatus::OldStrongVersion:
        return "The encrypted text document was written in the first Strong format (version 1), "
               "which has no key commitment and is no longer opened.";
    case ECodeStringStatus::NotATextDocument:
        return "This is a binary-encrypted file (.vbn), not an encrypted text document: decrypt "
               "it with Binary Encryption > Decrypt Files or scrivel-cli decrypt.";
    case ECodeStringStatus::TooCostly:
        return "The encrypted text document asks for more key derivation work than Scrivel ever "
               "does (at most 10 passes and 1 GiB of memory); it was not opened.";
    // The limits read as numbers: 4 passes over 256 MiB are 1024 pass-MiB, above the 768 of 4 x 3
    // passes over 64 MiB, so such a document asks for consent.
    case ECodeStringStatus::CostlyRefused:
        return "The encrypted text document asks for more than 4 times the usual key derivation "
               "work (more than 256 MiB of memory, or passes x memory above 4 x 3 passes over "
               "64 MiB); it is opened only when you agree (scrivel-cli: --allow-costly-kdf).";
    case ECodeStringStatus::BadCost:
        return "The encrypted text document is damaged: it asks for less key derivation work "
               "than Argon2id takes.";
    }
    // Reached only for a value outside the enumerators; it gives the same empty text as Ok.
    return {};
}

std::string VltFileMessage(const std::string& path, const CVltFileResult& result)
{
    // The system reason is appended only when an errno was recorded, so "Cannot open x" can stand
    // alone without a trailing colon.
    const auto reason = [&result]() -> std::string
    { return result.nErrno != 0 ? std::string(": ") + std::strerror(result.nErrno) : ""; };
    switch (result.eError)
    {
    case EVltFileError::None:
        return {};
    case EVltFileError::Open:
        return "Cannot open " + path + reason();
    case EVltFileError::Write:
        return "Cannot write " + path + reason();
    case EVltFileError::Record:
        // A record failure nests the text-document status message after the path, reusing
        // CodeStringMessage.
        return path + ": " + CodeStringMessage(result.eRecord);
    }
    return {};
}

namespace strong
{
// Returns string literals, so the pointer stays valid and the caller frees nothing.
const char* StatusText(EStatus status)
{
    // Each text follows "The file ".
    switch (status)
    {
    case EStatus::Ok:
        return "was opened";
    case EStatus::NotStrong:
        return "is not a Strong encrypted file";
    case EStatus::Unsupported:
        return "was written by a newer version of Scrivel or is in an unknown format";
    case EStatus::OldVersion:
        return "was written in the first Strong format (version 1), which has no key commitment "
               "and is no longer opened";
    case EStatus::WrongKind:
        return "is an encrypted text document (.vlt), not an encrypted file: open it in the "
               "editor or with scrivel-cli decrypt-text";
    case EStatus::TooCostly:
        return "asks for more key derivation work than Scrivel ever does (at most 10 passes "
               "and 1 GiB of memory)";
    case EStatus::TooCheap:
        return "is damaged: it asks for less key derivation work than Argon2id takes (at least "
               "1 pass and 8 KiB of memory for each lane)";
    case EStatus::Costly:
        return "asks for more than 4 times the usual key derivation work (more than 256 MiB of "
               "memory, or passes x memory above 4 x 3 passes over 64 MiB) and was not opened; "
               "it is opened only when you agree (scrivel-cli: --allow-costly-kdf)";
    case EStatus::Malformed:
        return "is damaged: its length is not one Scrivel writes";
    case EStatus::WrongPassword:
        return "could not be opened: the password is wrong, or the file was changed";
    case EStatus::Tampered:
        return "was changed or cut short after it was encrypted";
    case EStatus::BadName:
        return "holds a stored name that cannot be used as a file name";
    case EStatus::NoMemory:
        return "could not be opened: not enough memory";
    case EStatus::ReadFailed:
        return "could not be read";
    case EStatus::WriteFailed:
        return "could not be written";
    case EStatus::Cancelled:
        return "was not finished: stopped";
    }
    // Reached only for a value outside the enumerators: a generic failure that still reads after
    // "The file ".
    return "could not be opened";
}

// Memory is shown in whole MiB by integer division: nMemKiB 300000 gives 292 MiB, so a value just
// above a limit may read as equal to it.
std::string CostlyKdfQuestion(CKdfParams kdf)
{
    return "An encrypted file asks for " + std::to_string(kdf.nOps) + " passes over " +
           std::to_string(kdf.nMemKiB / 1024) +
           " MiB of memory to derive its key, more than 4 "
           "times what Scrivel uses (" +
           std::to_string(kDefaultKdf.nOps) + " passes over " +
           std::to_string(kDefaultKdf.nMemKiB / 1024) +
           " MiB).    This can take a long time "
           "and much memory.    A file you did not make this way may be crafted to slow your "
           "computer down.\r\n\r\nDerive the key anyway?";
}
} // namespace strong
