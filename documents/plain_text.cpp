// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/plain_text.h"

namespace
{
// Turns a plain file's bytes into the editor's UTF-8 text with LF breaks and back. The text is cut
// at its first zero byte, and its encoding and line-break style are found from the whole of it.
// Each piece is then decoded with CR LF and lone CR made LF, so a large text can be cut by
// PlainTextPieceEnd and decoded piece by piece. EncodePlainText restores CR LF and falls back to
// UTF-8 when Windows-1252 lacks a character. A text whose only breaks are lone CRs counts as CR LF
// style here, since only LFs are checked.
bool IsCrLfStyle(std::string_view text)
{
    if (text.find_first_of("\r\n") == std::string_view::npos)
        return false;
    for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
    {
        if (i == 0 || text[i - 1] != '\r')
            return false;
    }
    return true;
}

// Appends `text` to `out` with each CR LF and lone CR as LF.
void AppendBreaksAsLf(std::string_view text, std::string& out)
{
    // Only CRs are sought: a lone LF stays inside the copied run, and a CR followed by LF skips
    // that LF, so "a\r\nb\rc" becomes "a\nb\nc".
    size_t start = 0;
    for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start))
    {
        out.append(text.substr(start, cr - start));
        out.push_back('\n');
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    out.append(text.substr(start));
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string LfToCrLf(std::string_view text)
{
    std::string out;
    // Reserves room for one added CR per 32 bytes; more breaks only make the string grow.
    out.reserve(text.size() + text.size() / 32);
    for (const char c : text)
    {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}
} // namespace

CDecodedText DecodePlainText(std::string_view fileBytes)
{
    CDecodedText decoded;
    const std::string_view text = TextPartOf(fileBytes);
    decoded.nTextBytes = text.size();
    decoded.format = ScanPlainText(text);
    DecodePlainTextPiece(text, decoded.format.eEncoding, decoded.strUtf8);
    return decoded;
}

CPlainTextFormat ScanPlainText(std::string_view text)
{
    CPlainTextFormat format;
    format.eEncoding = DetectEncoding(text);
    format.eLineBreak = IsCrLfStyle(text) ? ELineBreak::CrLf : ELineBreak::Lf;
    return format;
}

size_t PlainTextPieceEnd(std::string_view text, size_t from, size_t maxBytes,
                         ETextEncoding eEncoding)
{
    if (from >= text.size())
        return text.size();
    if (maxBytes >= text.size() - from)
        return text.size();
    // With maxBytes 0 the piece is still one byte, so the end is always past from. For
    // "abc\r\ndef" from 0 with maxBytes 4: end is 4, bytes 0 to 3 hold no LF, byte 3 is CR and
    // byte 4 LF, so 5 is returned.
    size_t end = from + (maxBytes == 0 ? 1 : maxBytes);
    const size_t lf = text.rfind('\n', end - 1);
    if (lf != std::string_view::npos && lf >= from)
        return lf + 1;
    // A CR whose LF is the next byte takes its LF along: apart they would be two line breaks.
    if (text[end - 1] == '\r' && text[end] == '\n')
        return end + 1;
    if (eEncoding == ETextEncoding::Utf8)
    {
        // Steps back off continuation bytes so the cut falls before a lead byte: an end on the
        // second byte of the two-byte "é" moves to its first.
        while (end > from && IsUtf8Continuation(text[end]))
            --end;
        if (end == from)
        {
            // A piece smaller than one character: the whole character.
            end = from + 1;
            while (end < text.size() && IsUtf8Continuation(text[end]))
                ++end;
        }
    }
    return end;
}

void DecodePlainTextPiece(std::string_view piece, ETextEncoding eEncoding, std::string& out)
{
    if (eEncoding == ETextEncoding::Utf8)
    {
        out.reserve(out.size() + piece.size());
        AppendBreaksAsLf(piece, out);
        return;
    }
    AppendBreaksAsLf(Cp1252ToUtf8(piece), out);
}

std::string EncodePlainText(std::string_view utf8, CPlainTextFormat& format)
{
    const std::string withBreaks =
        format.eLineBreak == ELineBreak::CrLf ? LfToCrLf(utf8) : std::string(utf8);
    if (format.eEncoding == ETextEncoding::Windows1252)
    {
        std::string bytes;
        if (Utf8ToCp1252(withBreaks, bytes))
            return bytes;
        // The caller's format is switched to UTF-8 to match the bytes returned.
        format.eEncoding = ETextEncoding::Utf8;
    }
    return withBreaks;
}
