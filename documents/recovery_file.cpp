// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_file.h"

#include "platform/byte_order.h"
#include "platform/text_bytes.h"

#include <sodium.h>

#include <cstring>

namespace
{
// Seals and opens recovery records. Sealing lays the record out in a locked buffer through CWriter
// and writes a clear header of magic, version, algorithm, key identifier and nonce. It then
// encrypts the record with XChaCha20-Poly1305, the whole header as associated data. Opening checks
// the header in an order that gives each failure its own status, decrypts into a locked buffer and
// reads every field through CReader, which fails any read past the end. The buffer then moves into
// the result, whose text is a view into it.
constexpr char kKeyIdLabel[] = "Scrivel recovery key id";
// Fixed part of the record: time, origin, level, encoding, line breaks, path length.
constexpr size_t kFixedBefore = 8 + 1 + 1 + 1 + 1 + 4;

// Stored in the record's origin byte; the reader rejects any value above kEncryptedDocument.
enum EOrigin : uint8_t
{
    kPlainDocument = 0,
    kEncryptedDocument = 1,
};

// sodium_init runs once, on the first call; a failed start is remembered for the whole run.
bool SodiumReady()
{
    static const bool bReady = sodium_init() >= 0;
    return bReady;
}

// Writes into a locked buffer front to back.
class CWriter
{
public:
    // No bounds checks: SealRecoveryWithNonce sizes the buffer from the same fields it writes, so
    // the writes end exactly at its end.
    explicit CWriter(uint8_t* p) : m_p(p) {}
    void Byte(uint8_t b) { *m_p++ = b; }
    void Le32(uint32_t n)
    {
        StoreLe32(m_p, n);
        m_p += 4;
    }
    void Le64(uint64_t n)
    {
        StoreLe64(m_p, n);
        m_p += 8;
    }
    void Bytes(std::string_view bytes)
    {
        if (!bytes.empty())
            std::memcpy(m_p, bytes.data(), bytes.size());
        m_p += bytes.size();
    }

private:
    uint8_t* m_p;
};

// Reads from the opened record; every read is checked against what is left.
class CReader
{
public:
    CReader(const uint8_t* p, size_t size) : m_p(p), m_nLeft(size) {}
    bool Byte(uint8_t& b)
    {
        if (m_nLeft < 1)
            return false;
        b = *m_p++;
        --m_nLeft;
        return true;
    }
    bool Le32(uint32_t& n)
    {
        if (m_nLeft < 4)
            return false;
        n = LoadLe32(m_p);
        m_p += 4;
        m_nLeft -= 4;
        return true;
    }
    bool Le64(uint64_t& n)
    {
        if (m_nLeft < 8)
            return false;
        n = LoadLe64(m_p);
        m_p += 8;
        m_nLeft -= 8;
        return true;
    }
    // The length is compared while still 64-bit, so a huge length from the record fails rather
    // than being cut to size_t.
    bool Bytes(uint64_t n, const uint8_t*& at)
    {
        if (n > m_nLeft)
            return false;
        at = m_p;
        m_p += n;
        m_nLeft -= static_cast<size_t>(n);
        return true;
    }
    [[nodiscard]] size_t Left() const { return m_nLeft; }

private:
    const uint8_t* m_p;
    size_t m_nLeft;
};
} // namespace

void RecoveryKeyId(const uint8_t* key, uint8_t* id)
{
    // Keyed BLAKE2b (libsodium's generic hash) of the label without its closing zero,
    // kRecoveryKeyIdSize bytes out.
    crypto_generichash(id, kRecoveryKeyIdSize, reinterpret_cast<const uint8_t*>(kKeyIdLabel),
                       sizeof kKeyIdLabel - 1, key, kRecoveryKeySize);
}

bool SealRecovery(const uint8_t* key, const CRecoveryInfo& info, std::string_view utf8Text,
                  std::string& out)
{
    if (!SodiumReady())
        return false;
    uint8_t nonce[kRecoveryNonceSize];
    // A fresh random nonce for each seal, so no nonce seals twice under one key.
    randombytes_buf(nonce, sizeof nonce);
    return SealRecoveryWithNonce(key, nonce, info, utf8Text, out);
}

bool SealRecoveryWithNonce(const uint8_t* key, const uint8_t* nonce, const CRecoveryInfo& info,
                           std::string_view utf8Text, std::string& out)
{
    if (!SodiumReady())
        return false;
    // The 16 fixed bytes, the path, a 4-byte title length, the title, an 8-byte text length and
    // the text: a path of 8 bytes, a title of 5 and a text of 2 give 16 + 8 + 4 + 5 + 8 + 2 = 43.
    const size_t nPayload =
        kFixedBefore + info.strPath.size() + 4 + info.strTitle.size() + 8 + utf8Text.size();
    CLockedBuffer payload(nPayload);
    if (!payload)
        return false;
    CWriter writer(payload.data());
    writer.Le64(static_cast<uint64_t>(info.nSavedAt));
    const bool bEncrypted = info.eEncryptedLevel.has_value();
    writer.Byte(bEncrypted ? kEncryptedDocument : kPlainDocument);
    writer.Byte(bEncrypted ? static_cast<uint8_t>(LevelValue(*info.eEncryptedLevel)) : 0);
    writer.Byte(info.format.eEncoding == ETextEncoding::Windows1252 ? 1 : 0);
    writer.Byte(info.format.eLineBreak == ELineBreak::CrLf ? 1 : 0);
    // The reader takes no path above kRecoveryMaxPath nor title above kRecoveryMaxTitle.
    writer.Le32(static_cast<uint32_t>(info.strPath.size()));
    writer.Bytes(info.strPath);
    writer.Le32(static_cast<uint32_t>(info.strTitle.size()));
    writer.Bytes(info.strTitle);
    writer.Le64(utf8Text.size());
    writer.Bytes(utf8Text);

    // The 50-byte header, then the sealed payload, then the 16-byte tag: a 43-byte payload makes
    // 109 bytes. The version sits at offset 8, the algorithm at 9, the key identifier at 10 to 25
    // and the nonce at 26 to 49.
    out.assign(kRecoveryHeaderSize + nPayload + kRecoveryTagSize, '\0');
    auto* pOut = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(pOut, kRecoveryMagic, sizeof kRecoveryMagic);
    pOut[8] = kRecoveryVersion;
    pOut[9] = kRecoveryAlgorithm;
    RecoveryKeyId(key, pOut + 10);
    uint8_t* pNonce = pOut + 10 + kRecoveryKeyIdSize;
    std::memcpy(pNonce, nonce, kRecoveryNonceSize);
    unsigned long long nSealed = 0;
    // The whole header, nonce included, is associated data: a changed version, key identifier or
    // nonce makes the tag fail on opening.
    crypto_aead_xchacha20poly1305_ietf_encrypt(pOut + kRecoveryHeaderSize, &nSealed, payload.data(),
                                               nPayload, pOut, kRecoveryHeaderSize, nullptr, pNonce,
                                               key);
    return nSealed == nPayload + kRecoveryTagSize;
}

ERecoveryStatus OpenRecovery(const uint8_t* key, std::string_view bytes, CRecoveredDocument& out)
{
    const auto* pIn = reinterpret_cast<const uint8_t*>(bytes.data());
    // Magic first, so any other file, or one shorter than the magic, is NotRecovery rather than
    // Damaged.
    if (bytes.size() < sizeof kRecoveryMagic ||
        std::memcmp(pIn, kRecoveryMagic, sizeof kRecoveryMagic) != 0)
        return ERecoveryStatus::NotRecovery;
    if (bytes.size() < 10)
        return ERecoveryStatus::Damaged;
    // Judged before the size a header of this version needs, so a newer layout reports Newer even
    // when shorter.
    if (pIn[8] != kRecoveryVersion || pIn[9] != kRecoveryAlgorithm)
        return ERecoveryStatus::Newer;
    // 66 bytes at least: the header and the tag around an empty payload.
    if (bytes.size() < kRecoveryHeaderSize + kRecoveryTagSize)
        return ERecoveryStatus::Damaged;
    if (!SodiumReady())
        return ERecoveryStatus::NoMemory;
    uint8_t id[kRecoveryKeyIdSize];
    RecoveryKeyId(key, id);
    // Compared before decrypting, in constant time, so a file of another key is OtherKey rather
    // than a failed seal reported as Damaged.
    if (sodium_memcmp(id, pIn + 10, kRecoveryKeyIdSize) != 0)
        return ERecoveryStatus::OtherKey;

    const size_t nPayload = bytes.size() - kRecoveryHeaderSize - kRecoveryTagSize;
    // An empty payload still gets a one-byte buffer; nPayload stays 0, so the reader below finds
    // no fields and reports Damaged.
    CLockedBuffer payload(nPayload == 0 ? 1 : nPayload);
    if (!payload)
        return ERecoveryStatus::NoMemory;
    unsigned long long nOpened = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            payload.data(), &nOpened, nullptr, pIn + kRecoveryHeaderSize,
            bytes.size() - kRecoveryHeaderSize, pIn, kRecoveryHeaderSize,
            pIn + 10 + kRecoveryKeyIdSize, key) != 0 ||
        nOpened != nPayload)
        return ERecoveryStatus::Damaged;

    // The record, field by field; a value this version never writes is damage.
    CReader reader(payload.data(), nPayload);
    uint64_t nSavedAt = 0;
    uint8_t nOrigin = 0, nLevel = 0, nEncoding = 0, nBreaks = 0;
    uint32_t nPath = 0, nTitle = 0;
    uint64_t nText = 0;
    const uint8_t* pPath = nullptr;
    const uint8_t* pTitle = nullptr;
    const uint8_t* pText = nullptr;
    // Reads follow the write order; each length is checked against its cap before its bytes are
    // taken, and bytes left after the text are damage too.
    if (!reader.Le64(nSavedAt) || !reader.Byte(nOrigin) || !reader.Byte(nLevel) ||
        !reader.Byte(nEncoding) || !reader.Byte(nBreaks) || !reader.Le32(nPath) ||
        nPath > kRecoveryMaxPath || !reader.Bytes(nPath, pPath) || !reader.Le32(nTitle) ||
        nTitle > kRecoveryMaxTitle || !reader.Bytes(nTitle, pTitle) || !reader.Le64(nText) ||
        !reader.Bytes(nText, pText) || reader.Left() != 0)
        return ERecoveryStatus::Damaged;
    // Levels 0 to 2 only, and 0 for a plain document; the encoding and line-break bytes are flags.
    if (nOrigin > kEncryptedDocument || nLevel > 2 || (nOrigin == kPlainDocument && nLevel != 0) ||
        nEncoding > 1 || nBreaks > 1)
        return ERecoveryStatus::Damaged;
    const std::string_view path(reinterpret_cast<const char*>(pPath), nPath);
    const std::string_view title(reinterpret_cast<const char*>(pTitle), nTitle);
    const std::string_view text(reinterpret_cast<const char*>(pText), nText);
    // The path must be empty or absolute and hold no zero byte.
    if (!IsValidUtf8(path) || !IsValidUtf8(title) || !IsValidUtf8(text) ||
        path.find('\0') != std::string_view::npos || (!path.empty() && path.front() != '/'))
        return ERecoveryStatus::Damaged;

    // out is written only here, after every check has passed, so a failed open leaves it as it
    // was.
    out.info.nSavedAt = static_cast<int64_t>(nSavedAt);
    out.info.strPath.assign(path);
    out.info.strTitle.assign(title);
    out.info.format.eEncoding = nEncoding == 1 ? ETextEncoding::Windows1252 : ETextEncoding::Utf8;
    out.info.format.eLineBreak = nBreaks == 1 ? ELineBreak::CrLf : ELineBreak::Lf;
    if (nOrigin == kEncryptedDocument)
        out.info.eEncryptedLevel = LevelFromValue(nLevel);
    // The text is not copied: its offset into the payload is kept and the buffer moves into out,
    // where Text() views it.
    out.m_nTextOffset = static_cast<size_t>(pText - payload.data());
    out.m_nTextSize = static_cast<size_t>(nText);
    out.m_payload = std::move(payload);
    return ERecoveryStatus::Ok;
}

const char* RecoveryStatusText(ERecoveryStatus status)
{
    switch (status)
    {
    // Ok has no reason to give; each other text says why a file was not restored.
    case ERecoveryStatus::Ok:
        return "";
    case ERecoveryStatus::NotRecovery:
        return "it is not a recovery file of Scrivel";
    case ERecoveryStatus::Newer:
        return "it was written by a newer version of Scrivel";
    case ERecoveryStatus::OtherKey:
        return "it was sealed with another recovery key than the one in this desktop's password "
               "store";
    case ERecoveryStatus::Damaged:
        return "it is damaged";
    case ERecoveryStatus::NoMemory:
        return "there is not enough memory to open it";
    }
    return "";
}
