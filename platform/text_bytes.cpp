// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_bytes.h"

#include <array>

namespace
{
// Characters of the bytes 0x80 to 0x9F; the undefined ones stand for themselves.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CharOfByte(unsigned char b)
{
    // Only the 32 bytes 0x80 to 0x9F are looked up. Every other byte, 0xA0 to 0xFF included, is
    // the code point of the same number.
    if (b >= 0x80 && b <= 0x9F)
        return kHighControls[b - 0x80];
    return b;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6), then 0xA9 (0x80 |
        // 0x29).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Windows-1252 needs nothing beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at `pos`; false on any malformed sequence.
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& c)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80)
    {
        c = b0;
        ++pos;
        return true;
    }
    size_t extra = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 are not accepted as lead bytes because they could only begin an overlong
    // two-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        extra = 1;
        c = b0 & 0x1F;
        min = 0x80;
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        extra = 2;
        c = b0 & 0x0F;
        min = 0x800;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        extra = 3;
        c = b0 & 0x07;
        min = 0x10000;
    }
    else
    {
        return false;
    }
    // All `extra` continuation bytes must lie within `s`. With `pos` on the last byte and a
    // two-byte lead, size - pos is 1 and the sequence fails.
    if (s.size() - pos <= extra)
        return false;
    for (size_t i = 1; i <= extra; ++i)
    {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    // This rejects overlong forms (0xE0 0x80 0x80 decodes to 0, below 0x800), values past U+10FFFF
    // that a 0xF4 lead can still reach, and the surrogates U+D800 to U+DFFF.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    pos += extra + 1;
    return true;
}
} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    char32_t c = 0;
    while (pos < bytes.size())
    {
        if (!DecodeUtf8(bytes, pos, c))
            return false;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    // Each byte becomes one to three UTF-8 bytes, so the input size is a lower bound.
    out.reserve(cp1252.size());
    for (const char ch : cp1252)
        AppendUtf8(out, CharOfByte(static_cast<unsigned char>(ch)));
    return out;
}

CStatus<ECp1252> Utf8ToCp1252(std::string_view utf8, std::string& out)
{
    out.clear();
    out.reserve(utf8.size());
    size_t pos = 0;
    char32_t c = 0;
    while (pos < utf8.size())
    {
        if (!DecodeUtf8(utf8, pos, c))
            return Fail(ECp1252::NotUtf8);
        // Code points below 0x80 and from 0xA0 to 0xFF are their own byte.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        {
            out += static_cast<char>(c);
            continue;
        }
        bool found = false;
        // Any other code point, U+0080 to U+009F included, is searched in the table. A match at
        // index i becomes byte 0x80 + i, which CharOfByte maps back to the same code point.
        for (size_t i = 0; i < kHighControls.size(); ++i)
        {
            if (kHighControls[i] == c)
            {
                out += static_cast<char>(0x80 + i);
                found = true;
                break;
            }
        }
        if (!found)
            return Fail(ECp1252::NoByte);
    }
    return Success();
}

std::string_view TextPartOf(std::string_view fileBytes)
{
    const size_t zero = fileBytes.find('\0');
    return zero == std::string_view::npos ? fileBytes : fileBytes.substr(0, zero);
}

ETextEncoding DetectEncoding(std::string_view text)
{
    return IsValidUtf8(text) ? ETextEncoding::Utf8 : ETextEncoding::Windows1252;
}

CTextOpenCheck CheckOpenedText(uint64_t fileLength, uint64_t textLength)
{
    // Written as a subtraction so that a text length near the top of the range cannot wrap.
    const bool notText = fileLength > textLength && fileLength - textLength > 2;
    // Up to two bytes past the text are allowed: a 12-byte file read as 10 bytes of text passes,
    // while a 13-byte one is not text.
    return {notText, textLength == 0};
}

std::string FileNameForMessages(const std::string& path)
{
    // A path ending in '/' gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
