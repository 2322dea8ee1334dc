// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/code_string.h"

#include "cipher/keystream.h"
#include "cipher/strong_format.h"
#include "platform/byte_order.h"
#include "platform/byte_span.h"
#include "platform/secure_buffer.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <new>

namespace
{
// Only Windows-1252 text applies this value: Encrypt replaces this byte with '*' before encoding
// it, so a decrypted text shows an asterisk in its place.
constexpr unsigned char kMiddleDot = 0xB7;
constexpr char kAsterisk = '*';
// Words are read from a stream in blocks of this many.
constexpr size_t kReadBlockWords = 32768;

// Reads one stored word with the low byte first and reinterprets the 16 bits as signed, so bytes
// 0x34 0x12 give 0x1234 and bytes 0xFF 0xFF give -1; StoreTo writes words in the same order.
int16_t WordOf(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

// Sign-extends through signed char whatever the signedness of plain char, so the byte 0xE9 always
// becomes -23 and Encrypt gives the same words on every platform.
int32_t SignedCharOf(char ch)
{
    return static_cast<int32_t>(static_cast<signed char>(ch));
}

// Encrypt and Decrypt both build the stream here from the same password and level and take one
// value per character in the same order, so the factors line up only when the password matches.
CPairedStream TextStream(std::string_view password, ELevel level)
{
    const CTextSeeds seeds = DeriveTextSeeds(password);
    return CPairedStream(static_cast<uint32_t>(seeds.first), static_cast<uint32_t>(seeds.second),
                         level);
}
} // namespace

int16_t* CCodeString::AllocateWords(size_t count)
{
    // Nothrow new gives null instead of throwing, and callers turn null into a NoMemory status.
    return new (std::nothrow) int16_t[count];
}

void CCodeString::Clear()
{
    // The level and the costly-KDF consent are kept; only the cipher text goes.
    m_pWords.reset();
    m_nCount = 0;
    m_strSealed.clear();
}

namespace
{
// Overwrites the text with noise as the legacy levels do, so the display looks the same.
void FillNoise(std::span<char> text, const ClockFunction& clock)
{
    CMinStdGenerator noise;
    // The clock's value is cut to 32 bits and reinterpreted as signed, as Encrypt does for its own
    // noise.
    noise.Seed(static_cast<int32_t>(static_cast<uint32_t>(clock())));
    for (char& c : text)
    {
        const int32_t n = noise.Draw(kDrawLow, kDrawHigh) % 255;
        // A zero draw becomes 1, so no noise byte is zero and the text still runs to the same
        // terminator.
        c = static_cast<char>(n != 0 ? n : 1);
    }
}

ECodeStringStatus StatusOf(strong::EStatus status)
{
    // NotStrong and Unsupported both report Unsupported, and every status not listed falls to
    // Tampered.
    switch (status)
    {
    case strong::EStatus::Ok:
        return ECodeStringStatus::Ok;
    case strong::EStatus::NoMemory:
        return ECodeStringStatus::NoMemoryForKey;
    case strong::EStatus::WrongPassword:
        return ECodeStringStatus::WrongPassword;
    case strong::EStatus::NotStrong:
    case strong::EStatus::Unsupported:
        return ECodeStringStatus::Unsupported;
    case strong::EStatus::OldVersion:
        return ECodeStringStatus::OldStrongVersion;
    case strong::EStatus::WrongKind:
        return ECodeStringStatus::NotATextDocument;
    case strong::EStatus::TooCostly:
        return ECodeStringStatus::TooCostly;
    case strong::EStatus::TooCheap:
        return ECodeStringStatus::BadCost;
    case strong::EStatus::Costly:
        return ECodeStringStatus::CostlyRefused;
    case strong::EStatus::Malformed:
        return ECodeStringStatus::Truncated;
    default:
        return ECodeStringStatus::Tampered;
    }
}
} // namespace

ECodeStringStatus CCodeString::EncryptStrong(std::string_view password, std::span<char> text,
                                             const ClockFunction& clock, strong::CKeys* keys)
{
    // The text ends at its first zero byte or at the span's end, whichever comes first.
    const auto count =
        static_cast<size_t>(std::find(text.begin(), text.end(), '\0') - text.begin());
    if (count > std::numeric_limits<uint32_t>::max())
        return ECodeStringStatus::TextTooLong;
    std::unique_ptr<strong::CKeys> local;
    // Given keys are reused only if they were derived from this password; otherwise keys of its
    // own are derived and freed on return.
    if (keys == nullptr || !keys->IsFor(password))
    {
        local = std::make_unique<strong::CKeys>(password);
        keys = local.get();
    }
    std::string image;
    try
    {
        // Sealing goes into a local image first, so a refusal or a bad_alloc returns before the
        // text or the record is touched.
        const strong::EStatus status =
            strong::SealText(*keys, std::string_view(text.data(), count), image);
        if (status != strong::EStatus::Ok)
            return StatusOf(status);
    }
    catch (const std::bad_alloc&)
    {
        return ECodeStringStatus::NoMemoryToEncrypt;
    }
    FillNoise(text.first(count), clock);
    m_pWords.reset();
    // The swap hands the old image to `image`, which is destroyed on return; the level is left as
    // it is, as only a Strong record gets here.
    m_strSealed.swap(image);
    m_nCount = static_cast<uint32_t>(count);
    return ECodeStringStatus::Ok;
}

ECodeStringStatus CCodeString::DecryptStrong(std::string_view password, std::span<char> out,
                                             strong::CKeys* keys)
{
    std::unique_ptr<strong::CKeys> local;
    if (keys == nullptr || !keys->IsFor(password))
    {
        local = std::make_unique<strong::CKeys>(password);
        keys = local.get();
    }
    if (local)
        local->AllowCostly(m_bAllowCostlyKdf);
    CSecretString plain;
    // On any failure the function returns here, so the record stays sealed and `out` is not
    // written.
    const strong::EStatus status = strong::OpenText(*keys, m_strSealed, plain);
    if (status != strong::EStatus::Ok)
        return StatusOf(status);
    // first() and the index check the room in a checked build.
    std::copy(plain.str().begin(), plain.str().end(), out.first(plain.size()).begin());
    out[plain.size()] = 0;
    // The record is emptied only after the plain text has been copied out.
    Clear();
    return ECodeStringStatus::Ok;
}

bool CCodeString::NeedsCostlyConsent(strong::CKdfParams* kdf) const
{
    strong::CHeader header;
    // A record that is not Strong, has a header that does not parse, or has a cost that needs no
    // consent all give false, and then `kdf` is not written.
    if (!IsStrong() ||
        strong::CHeader::Parse(
            {reinterpret_cast<const uint8_t*>(m_strSealed.data()), m_strSealed.size()}, header) !=
            strong::EStatus::Ok ||
        !strong::NeedsConsent(header.kdf))
        return false;
    if (kdf != nullptr)
        *kdf = header.kdf;
    return true;
}

ECodeStringStatus CCodeString::LoadStrong(std::string image)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    strong::CHeader header;
    // Asking for the Text kind makes a binary-encrypted image fail with WrongKind, which StatusOf
    // reports as NotATextDocument.
    const strong::EStatus status =
        strong::CHeader::Parse({bytes, image.size()}, header, strong::EKind::Text);
    if (status != strong::EStatus::Ok)
        return StatusOf(status);
    const auto sized = strong::TextSizeOf(image);
    if (!sized)
        return ECodeStringStatus::Truncated;
    const uint64_t size = *sized;
    if (size > std::numeric_limits<uint32_t>::max())
        return ECodeStringStatus::TextTooLong;
    // The record changes only after every check has passed, and the level becomes Strong whatever
    // it was before.
    m_pWords.reset();
    m_strSealed = std::move(image);
    m_nCount = static_cast<uint32_t>(size);
    m_nLevel = kStrongLevel;
    return ECodeStringStatus::Ok;
}

ECodeStringStatus CCodeString::Encrypt(std::string_view password, std::span<char> text,
                                       ETextEncoding encoding, const ClockFunction& clock,
                                       strong::CKeys* keys)
{
    if (Level() == ELevel::Strong)
        return EncryptStrong(password, text, clock, keys);
    const size_t length = text.size();
    // The word array is sized for the whole span, although the loop stops at the first zero byte.
    if (length > std::numeric_limits<uint32_t>::max())
        return ECodeStringStatus::TextTooLong;
    CPairedStream stream = TextStream(password, Level());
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
        // Example: the stream value 12345 gives the factor 123, so 'A' (65) is stored as 7995.
        // Even 254 × -128 = -32512 fits in a 16-bit word.
        const int32_t k = FactorOf(stream.Next());
        // The swap happens before encoding, so the word holds '*', and a zero noise draw leaves
        // the '*' in the text.
        if (middleDotRule && static_cast<unsigned char>(text[i]) == kMiddleDot)
            text[i] = kAsterisk;
        const int32_t c = SignedCharOf(text[i]);
        words[i] = static_cast<int16_t>(k != 0 ? k * c : c);
        const int32_t n = noise.Draw(kDrawLow, kDrawHigh) % 255;
        if (n != 0)
            text[i] = static_cast<char>(n);
    }
    // With no sealed image, Decrypt takes the word path, and the count is the number of characters
    // encoded, not the span's length.
    m_strSealed.clear();
    m_pWords = std::move(words);
    m_nCount = static_cast<uint32_t>(i);
    return ECodeStringStatus::Ok;
}

ECodeStringStatus CCodeString::Decrypt(std::string_view password, std::span<char> out,
                                       strong::CKeys* keys)
{
    // A sealed image means a Strong record, whatever the stored level says.
    if (!m_strSealed.empty())
        return DecryptStrong(password, out, keys);
    const uint32_t count = m_pWords ? m_nCount : 0;
    if (count != 0)
    {
        CPairedStream stream = TextStream(password, Level());
        for (uint32_t j = 0; j < count; ++j)
        {
            const int32_t k = FactorOf(stream.Next());
            const int32_t w = m_pWords[j];
            // The division undoes Encrypt's multiplication exactly: 7995 / 123 = 65, and -2829 /
            // 123 = -23 gives the byte 233. With a wrong password the factors differ, and the
            // result is garbage, not an error.
            out[j] = static_cast<char>(static_cast<uint8_t>(k != 0 ? w / k : w));
        }
    }
    // Even an empty record writes its terminator, so `out` must hold at least one byte.
    out[count] = 0;
    // Only the count is reset: the words stay until the next load or encryption, and IsEncoded
    // turns false.
    m_nCount = 0;
    return ECodeStringStatus::Ok;
}

void CCodeString::StoreTo(std::string& bytes) const
{
    if (!m_strSealed.empty())
    {
        // A Strong record's stored form is its image, copied as it is.
        bytes = m_strSealed;
        return;
    }
    bytes.clear();
    // The stored form is 8 header bytes and then 2 bytes per word.
    bytes.reserve(kHeaderSize + 2 * static_cast<size_t>(m_nCount));
    AppendLe32(bytes, static_cast<uint32_t>(m_nLevel));
    AppendLe32(bytes, m_nCount);
    for (uint32_t i = 0; i < m_nCount; ++i)
    {
        const auto w = static_cast<uint16_t>(m_pWords[i]);
        // Low byte first, the inverse of WordOf: the word -2 (0xFFFE) is stored as FE FF.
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
    // The whole buffer goes to LooksStrong, and a Strong image is kept whole, header included.
    if (strong::LooksStrong({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
    {
        Clear();
        return LoadStrong(std::string(bytes));
    }
    // The first 8 bytes are the header, and the words follow them; `size` covers the whole buffer,
    // so the count check in LoadWords measures what is actually there.
    return LoadWords(AsBytes(bytes).first<kHeaderSize>(), bytes.size(), nullptr,
                     bytes.substr(kHeaderSize));
}

ECodeStringStatus CCodeString::LoadFrom(std::istream& in, uint64_t size)
{
    unsigned char header[kHeaderSize];
    // The header is read first, so the stream's form can be told before anything large is
    // allocated.
    if (size < kHeaderSize || !in.read(reinterpret_cast<char*>(header), kHeaderSize))
    {
        Clear();
        return ECodeStringStatus::Truncated;
    }
    if (strong::LooksStrong(header))
    {
        Clear();
        // A Strong image is small next to what a text document can hold; the rest is read
        // whole, after the size check of the header.
        if (size > (uint64_t{1} << 32) + 4096)
            return ECodeStringStatus::TextTooLong;
        std::string image(reinterpret_cast<const char*>(header), kHeaderSize);
        try
        {
            // The record is already cleared, so a failed allocation leaves it empty.
            image.resize(static_cast<size_t>(size));
        }
        catch (const std::bad_alloc&)
        {
            return ECodeStringStatus::NoMemoryToLoad;
        }
        // A stream that ends early gives Truncated.
        if (!in.read(image.data() + kHeaderSize, static_cast<std::streamsize>(size - kHeaderSize)))
            return ECodeStringStatus::Truncated;
        return LoadStrong(std::move(image));
    }
    return LoadWords(header, size, &in, {});
}

// Reads the words after `header` from `in`, or from `bytes` when `in` is null.
ECodeStringStatus CCodeString::LoadWords(std::span<const uint8_t, kHeaderSize> header,
                                         uint64_t size, std::istream* in, std::string_view bytes)
{
    // Clearing first means every failure below leaves an empty record, and the level changes only
    // on success.
    Clear();
    const auto level = static_cast<int32_t>(LoadLe32(header.data()));
    const uint32_t count = LoadLe32(header.data() + 4);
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
        // A 64 KiB buffer on the stack takes the words in pieces of at most 32768.
        unsigned char block[2 * kReadBlockWords];
        for (uint32_t done = 0; done < count;)
        {
            const size_t n = std::min<size_t>(kReadBlockWords, count - done);
            if (!in->read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(2 * n)))
                return ECodeStringStatus::Truncated;
            for (size_t i = 0; i < n; ++i)
                words[done + i] = WordOf(block + 2 * i);
            // n is at most 32768, so the narrowing cannot overflow.
            done += static_cast<uint32_t>(n);
        }
    }
    m_pWords = std::move(words);
    m_nCount = count;
    m_nLevel = level;
    return ECodeStringStatus::Ok;
}
