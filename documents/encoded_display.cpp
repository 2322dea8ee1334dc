#include "encoded_display.h"

#include "keystream.h"
#include "secure_buffer.h"
#include "text_bytes.h"

namespace
{
// UTF-8 of the control pictures for LF and CR.
constexpr const char* kLineFeedPicture = "\xE2\x90\x8A";
constexpr const char* kCarriageReturnPicture = "\xE2\x90\x8D";
constexpr char kZeroByteStandIn = '?';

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

std::string NoiseDisplayText(std::string_view noise)
{
    std::string utf8;
    utf8.reserve(noise.size() * 2);
    for (const char c : noise)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n')
            utf8 += kLineFeedPicture;
        else if (b == '\r')
            utf8 += kCarriageReturnPicture;
        else if (b < 0x80)
            utf8 += c;
        else
        {
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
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
