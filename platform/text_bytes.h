// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <string>
#include <string_view>

// A document's text is bytes on disk: UTF-8 when the bytes are valid UTF-8, otherwise
// Windows-1252, the code page of documents written by earlier versions.

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Every byte has a character: the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become U+0081 ... as the usual best fit, so the round trip loses nothing.
std::string Cp1252ToUtf8(std::string_view cp1252);

enum class [[nodiscard]] ECp1252{
    NotUtf8, // `utf8` is not valid UTF-8
    NoByte,  // it holds a character that has no Windows-1252 byte
};
// The Windows-1252 bytes of `utf8`, written into the caller's `out` (a password goes straight
// into locked memory); `out` is unspecified after a failure.
CStatus<ECp1252> Utf8ToCp1252(std::string_view utf8, std::string& out);

// The bytes up to the first zero byte, as an edit control reads a file as its text.
std::string_view TextPartOf(std::string_view fileBytes);

enum class ETextEncoding
{
    Utf8,
    Windows1252,
};

// Valid UTF-8 is read as UTF-8, anything else as Windows-1252.
ETextEncoding DetectEncoding(std::string_view text);

// The checks made when a plain file has been read as text: F is the file's length, L the
// length of the text read from it.
struct CTextOpenCheck
{
    bool bNotText; // F > L + 2
    bool bEmpty;   // L == 0
};
CTextOpenCheck CheckOpenedText(uint64_t fileLength, uint64_t textLength);

// The part of a path after its last '/' (the whole path when it has none).
std::string FileNameForMessages(const std::string& path);
