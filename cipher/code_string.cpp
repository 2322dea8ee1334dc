#include "code_string.h"

#include "keystream.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <new>

namespace
{
constexpr unsigned char kMiddleDot = 0xB7;
constexpr char kAsterisk = '*';
// Words are read from a stream in blocks of this many.
constexpr size_t kReadBlockWords = 32768;

int32_t ReadLe32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void AppendLe32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int16_t WordOf(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

int32_t SignedCharOf(char ch)
{
    return static_cast<int32_t>(static_cast<signed char>(ch));
}

CPairedStream TextStream(std::string_view password, int32_t level)
{
    const CTextSeeds seeds = DeriveTextSeeds(password);
    return CPairedStream(static_cast<uint32_t>(seeds.first), static_cast<uint32_t>(seeds.second),
                         level);
}
} // namespace

int16_t* CCodeString::AllocateWords(size_t count)
{
    return new (std::nothrow) int16_t[count];
}

void CCodeString::Clear()
{
    m_pWords.reset();
    m_nCount = 0;
}

ECodeStringStatus CCodeString::Encrypt(std::string_view password, char* text, size_t length,
                                       ETextEncoding encoding, const ClockFunction& clock)
{
    if (length > std::numeric_limits<uint32_t>::max())
        return ECodeStringStatus::TextTooLong;
    CPairedStream stream = TextStream(password, m_nLevel);
    // The new array is taken before the old one goes, so a shortage leaves the record whole.
    CWords words(AllocateWords(length));
    if (!words)
        return ECodeStringStatus::NoMemoryToEncrypt;

    CMinStdGenerator noise;
    // The clock's seconds enter the generator as a 32-bit value, as they always have.
    noise.Seed(static_cast<int32_t>(static_cast<uint32_t>(clock())));
    const bool middleDotRule = encoding == ETextEncoding::Windows1252;

    size_t i = 0;
    for (; i < length && text[i] != 0; ++i)
    {
        const int32_t k = FactorOf(stream.Next());
        if (middleDotRule && static_cast<unsigned char>(text[i]) == kMiddleDot)
            text[i] = kAsterisk;
        const int32_t c = SignedCharOf(text[i]);
        words[i] = static_cast<int16_t>(k != 0 ? k * c : c);
        const int32_t n = noise.Draw(kDrawLow, kDrawHigh) % 255;
        if (n != 0)
            text[i] = static_cast<char>(n);
    }
    m_pWords = std::move(words);
    m_nCount = static_cast<uint32_t>(i);
    return ECodeStringStatus::Ok;
}

void CCodeString::Decrypt(std::string_view password, char* out)
{
    const uint32_t count = m_pWords ? m_nCount : 0;
    if (count != 0)
    {
        CPairedStream stream = TextStream(password, m_nLevel);
        for (uint32_t j = 0; j < count; ++j)
        {
            const int32_t k = FactorOf(stream.Next());
            const int32_t w = m_pWords[j];
            out[j] = static_cast<char>(static_cast<uint8_t>(k != 0 ? w / k : w));
        }
    }
    out[count] = 0;
    m_nCount = 0;
}

void CCodeString::StoreTo(std::string& bytes) const
{
    bytes.clear();
    bytes.reserve(kHeaderSize + 2 * static_cast<size_t>(m_nCount));
    AppendLe32(bytes, static_cast<uint32_t>(m_nLevel));
    AppendLe32(bytes, m_nCount);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        const auto w = static_cast<uint16_t>(m_pWords[i]);
        bytes += static_cast<char>(w & 0xFF);
        bytes += static_cast<char>(w >> 8);
    }
}

ECodeStringStatus CCodeString::LoadFrom(std::string_view bytes)
{
    if (bytes.size() < kHeaderSize)
    {
        Clear();
        return ECodeStringStatus::Truncated;
    }
    return LoadWords(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     bytes.substr(kHeaderSize));
}

ECodeStringStatus CCodeString::LoadFrom(std::istream& in, uint64_t size)
{
    unsigned char header[kHeaderSize];
    if (size < kHeaderSize || !in.read(reinterpret_cast<char*>(header), kHeaderSize))
    {
        Clear();
        return ECodeStringStatus::Truncated;
    }
    return LoadWords(header, size, &in, {});
}

// Reads the words after `header` from `in`, or from `bytes` when `in` is null.
ECodeStringStatus CCodeString::LoadWords(const unsigned char* header, uint64_t size,
                                         std::istream* in, std::string_view bytes)
{
    Clear();
    const int32_t level = ReadLe32(header);
    const auto count = static_cast<uint32_t>(ReadLe32(header + 4));
    // The count is checked against what the data holds before anything is allocated.
    if (count > (size - kHeaderSize) / 2)
        return ECodeStringStatus::Truncated;
    if (count == 0)
    {
        m_nLevel = level;
        return ECodeStringStatus::Ok;
    }
    CWords words(AllocateWords(count));
    if (!words)
        return ECodeStringStatus::NoMemoryToLoad;

    if (in == nullptr)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (uint32_t i = 0; i < count; ++i)
            words[i] = WordOf(p + 2 * static_cast<size_t>(i));
    }
    else
    {
        unsigned char block[2 * kReadBlockWords];
        for (uint32_t done = 0; done < count;)
        {
            const size_t n = std::min<size_t>(kReadBlockWords, count - done);
            if (!in->read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(2 * n)))
                return ECodeStringStatus::Truncated;
            for (size_t i = 0; i < n; ++i)
                words[done + i] = WordOf(block + 2 * i);
            done += static_cast<uint32_t>(n);
        }
    }
    m_pWords = std::move(words);
    m_nCount = count;
    m_nLevel = level;
    return ECodeStringStatus::Ok;
}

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
    }
    return {};
}
