// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/text_bytes.h"

#include <string>
#include <string_view>

// How a plain file's bytes become the editor's text and back. The editor's text is UTF-8 with
// "\n" line breaks; the file keeps its own encoding and line-break style, which are written back
// unchanged.
enum class ELineBreak
{
    CrLf,
    Lf,
};

struct CPlainTextFormat
{
    ETextEncoding eEncoding = ETextEncoding::Utf8;
    // The program's own style, which a new document and a file without a line break get.
    ELineBreak eLineBreak = ELineBreak::Lf;
};

struct CDecodedText
{
    std::string strUtf8;     // "\n" line breaks
    CPlainTextFormat format; // as found in the file
    uint64_t nTextBytes = 0; // bytes before the first zero byte
};

// The bytes up to the first zero byte, decoded. A file is CR LF style when it has a line break
// and every LF in it follows a CR, else LF style (also when it has no line break: new lines then
// get the program's own LF, as in a new document). Each CR LF, LF and lone CR becomes "\n", as
// the edit control shows them; a file that mixes styles is written back in its one style.
CDecodedText DecodePlainText(std::string_view fileBytes);

// The same decoding a piece at a time, for a large text that is shown while it loads. The format
// of `text` (the part of a file before its first zero byte) is found from the whole of it first.
CPlainTextFormat ScanPlainText(std::string_view text);
// Where the piece of `text` that starts at `from` and holds at most about `maxBytes` ends: after
// its last LF, or, in a line longer than that, never between a CR and its LF nor inside a UTF-8
// character (so a little past `maxBytes` when a character is longer). Always past `from` while
// text remains. Pieces cut here decode to the same text as the whole.
size_t PlainTextPieceEnd(std::string_view text, size_t from, size_t maxBytes,
                         ETextEncoding eEncoding);
// One piece decoded to UTF-8 with "\n" line breaks, appended to `out`.
void DecodePlainTextPiece(std::string_view piece, ETextEncoding eEncoding, std::string& out);

// The text as bytes in `format`. Text that holds a character Windows-1252 has no byte for is
// written as UTF-8 and `format` is changed to say so, so nothing typed is lost.
std::string EncodePlainText(std::string_view utf8, CPlainTextFormat& format);
