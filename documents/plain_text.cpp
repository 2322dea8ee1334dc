#include "documents/plain_text.h"

namespace
{
bool IsCrLfStyle(std::string_view text)
{
    for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
    {
        if (i == 0 || text[i - 1] != '\r')
            return false;
    }
    return true;
}

std::string BreaksToLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r')
        {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            out.push_back('\n');
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string LfToCrLf(std::string_view text)
{
    std::string out;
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
    decoded.format.eEncoding = DetectEncoding(text);
    decoded.format.eLineBreak = IsCrLfStyle(text) ? ELineBreak::CrLf : ELineBreak::Lf;
    const std::string utf8 =
        decoded.format.eEncoding == ETextEncoding::Utf8 ? std::string(text) : Cp1252ToUtf8(text);
    decoded.strUtf8 = BreaksToLf(utf8);
    return decoded;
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
        format.eEncoding = ETextEncoding::Utf8;
    }
    return withBreaks;
}
