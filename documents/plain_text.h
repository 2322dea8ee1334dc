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
    ELineBreak eLineBreak = ELineBreak::CrLf;
};

struct CDecodedText
{
    std::string strUtf8;     // "\n" line breaks
    CPlainTextFormat format; // as found in the file
    uint64_t nTextBytes = 0; // bytes before the first zero byte
};

// The bytes up to the first zero byte, decoded. A file is LF style when some LF in it does not
// follow a CR, else CR LF style (also when it has no line break: new lines then get the
// program's own CR LF). Each CR LF, LF and lone CR becomes "\n", as the edit control shows
// them; a file that mixes styles is written back in its one style.
CDecodedText DecodePlainText(std::string_view fileBytes);

// The text as bytes in `format`. Text that holds a character Windows-1252 has no byte for is
// written as UTF-8 and `format` is changed to say so, so nothing typed is lost.
std::string EncodePlainText(std::string_view utf8, CPlainTextFormat& format);
