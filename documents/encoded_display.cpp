// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/encoded_display.h"

#include "cipher/keystream.h"
#include "platform/secure_buffer.h"
#include "platform/text_bytes.h"

namespace
{
constexpr char kZeroByteStandIn = '?';
// The glyphs of the PC character set (code page 437) for the control codes 0x01 to 0x1F, 0x7F
// and 0x80 to 0x9F: every noise byte shows as a visible character.
constexpr char16_t kLowControlGlyphs[0x20] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDeleteGlyph = 0x2302;
constexpr char16_t kHighControlGlyphs[0x20] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
};

char16_t ShownCharacter(unsigned char b)
{
    if (b < 0x20)
        return kLowControlGlyphs[b];
    if (b == 0x7F)
        return kDeleteGlyph;
    if (b >= 0x80 && b < 0xA0)
        return kHighControlGlyphs[b - 0x80];
    return b;
}

bool HasLineBreak(std::string_view bytes)
{
    return bytes.find_first_of("\r\n") != std::string_view::npos;
}
} // namespace

std::string MakeNoiseText(size_t count, int64_t seconds)
{
    CMinStdGenerator noise;
    // The clock's seconds enter the generator as a 32-bit value, as in the text cipher.
    noise.Seed(static_cast<int32_t>(static_cast<uint32_t>(seconds)));
    std::string text(count, '\0');
    for (char& c : text)
    {
        const int32_t d = noise.Draw(kDrawLow, kDrawHigh) % 255;
        c = static_cast<char>(d != 0 ? d : kNoiseZeroDrawByte);
    }
    return text;
}

void HidePlainCharacters(std::string& noise, std::string_view plain)
{
    for (size_t i = 0; i < noise.size() && i < plain.size(); ++i)
    {
        if (noise[i] == plain[i])
            noise[i] = static_cast<char>(kNoiseZeroDrawByte);
    }
}

std::u16string NoiseDisplayText(std::string_view noise)
{
    std::u16string shown(noise.size(), u'\0');
    for (size_t i = 0; i < noise.size(); ++i)
        shown[i] = ShownCharacter(static_cast<unsigned char>(noise[i]));
    return shown;
}

CDecodedText DecodeDecryptedText(std::string_view bytes, const CPlainTextFormat& current)
{
    CSecretString text{std::string(bytes)};
    for (char& c : text.str())
    {
        if (c == '\0')
            c = kZeroByteStandIn;
    }
    CDecodedText decoded;
    if (current.eEncoding == ETextEncoding::Windows1252)
    {
        // Read as Windows-1252 even when the bytes happen to be valid UTF-8.
        const CSecretString utf8(Cp1252ToUtf8(text.str()));
        decoded = DecodePlainText(utf8.str());
        decoded.format.eEncoding = ETextEncoding::Windows1252;
    }
    else
    {
        decoded = DecodePlainText(text.str());
    }
    decoded.nTextBytes = bytes.size();
    if (!HasLineBreak(text.str()))
        decoded.format.eLineBreak = current.eLineBreak;
    return decoded;
}
