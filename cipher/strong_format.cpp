// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/strong_format.h"

#include "cipher/aead.h"
#include "cipher/argon2id.h"
#include "platform/byte_order.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>

static_assert(strong::kKeySize == strong::CChunkAead::kKeySize);
static_assert(strong::kNonceSize == strong::CChunkAead::kNonceSize);
static_assert(strong::kTagSize == strong::CChunkAead::kTagSize);
// The batch salt is passed straight to libsodium's Argon2id as its salt, so the two sizes must
// match.
static_assert(strong::kBatchSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(strong::kBatchSaltSize >= 8); // the least salt Argon2 takes

namespace strong
{
namespace
{
bool IsKnownKdf(uint8_t id)
{
    return id == kKdfArgon2id13 || id == kKdfArgon2id13Lanes;
}

// The lower bounds depend on the kdf id, while the upper bounds are shared; ops and memory are
// each checked.
EStatus CheckCost(CKdfParams kdf)
{
    const CKdfParams least = kdf.nKdfId == kKdfArgon2id13Lanes ? kMinLanesKdf : kMinKdf;
    if (kdf.nOps < least.nOps || kdf.nMemKiB < least.nMemKiB)
        return EStatus::TooCheap;
    if (kdf.nOps > kMaxKdf.nOps || kdf.nMemKiB > kMaxKdf.nMemKiB)
        return EStatus::TooCostly;
    return EStatus::Ok;
}

// Distinct labels give the commitment and the chunk key unrelated values from one root key;
// changing either string changes every derived key, so existing files no longer open.
constexpr char kCommitmentLabel[] = "Scrivel Strong v2 key commitment";
constexpr char kChunkKeyLabel[] = "Scrivel Strong v2 chunk key";

// Keyed BLAKE2b-256 of a label (without its terminator) under `key`.
void LabelHash(const CKey& key, const char* label, size_t labelSize, uint8_t* out)
{
    crypto_generichash(out, 32, reinterpret_cast<const uint8_t*>(label), labelSize,
                       key.bytes.data(), key.bytes.size());
}

// The batch key: Argon2id 1.3 of the password, in one lane through libsodium or in kKdfLanes
// lanes through libargon2 on as many threads as there are usable cores (the result does not
// depend on the threads). Within the caps the only failure is memory that cannot be had.
CStatus<EStatus> Argon2id(std::span<const uint8_t> password,
                          const std::array<uint8_t, kBatchSaltSize>& salt, CKdfParams kdf,
                          std::span<uint8_t, kKeySize> out)
{
    if (kdf.nKdfId == kKdfArgon2id13)
    {
        // Memory is given in bytes; the size_t multiplication keeps a large KiB count from
        // overflowing 32 bits.
        if (crypto_pwhash(out.data(), out.size(), reinterpret_cast<const char*>(password.data()),
                          password.size(), salt.data(), kdf.nOps,
                          static_cast<size_t>(kdf.nMemKiB) * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            return Fail(EStatus::NoMemory);
        return Success();
    }
    const argon2id::CInput input{.password = password, .salt = salt};
    const argon2id::CParams params{.nPasses = kdf.nOps,
                                   .nMemKiB = kdf.nMemKiB,
                                   .nLanes = kKdfLanes,
                                   .nThreads = argon2id::UsableCores()};
    if (!argon2id::Hash(input, params, out))
        return Fail(EStatus::NoMemory);
    return Success();
}

// Each thread seals and opens its chunks with a cipher context of its own, made once.
CChunkAead& ThreadChunkAead()
{
    thread_local CChunkAead t_aead;
    return t_aead;
}

// The first chunk of a text is empty: it only authenticates the header.
size_t FirstChunkPlainSize(EKind kind)
{
    return kind == EKind::File ? kNameRecordSize : 0;
}
} // namespace

void Initialise()
{
    // sodium_init is thread-safe and returns 1 once it already ran.
    static const int s_nResult = sodium_init();
    (void)s_nResult;
}

void SystemRandom(std::span<uint8_t> out)
{
    Initialise();
    randombytes_buf(out.data(), out.size());
}

// Lanes are chosen with at least kKdfLanes cores, or with at least two cores when huge pages are
// not for all; one core always gets the single-lane id.
CKdfParams DefaultKdfFor(unsigned cores, bool hugePagesForAll)
{
    CKdfParams kdf = kDefaultKdf;
    const bool lanesFaster = cores >= kKdfLanes || (cores >= 2 && !hugePagesForAll);
    kdf.nKdfId = lanesFaster ? kKdfArgon2id13Lanes : kKdfArgon2id13;
    return kdf;
}

CKdfParams DefaultKdf()
{
    return DefaultKdfFor(argon2id::UsableCores(), argon2id::HugePagesForAll());
}

// Consent is needed when memory alone exceeds kConsentFactor times the default, or when ops times
// memory exceeds kConsentFactor times the default product; the product is formed in 64 bits.
bool NeedsConsent(CKdfParams kdf)
{
    const uint64_t work = uint64_t{kdf.nOps} * kdf.nMemKiB;
    const uint64_t defaultWork = uint64_t{kDefaultKdf.nOps} * kDefaultKdf.nMemKiB;
    return uint64_t{kdf.nMemKiB} > uint64_t{kConsentFactor} * kDefaultKdf.nMemKiB ||
           work > kConsentFactor * defaultWork;
}

bool HasStrongLevel(std::span<const uint8_t> data)
{
    return data.size() >= 4 && LoadLe32(data.data()) == static_cast<uint32_t>(kStrongLevel);
}

// Without the level field, the magic and whichever of bytes 8 to 11 are present must be known
// values; Parse uses this to call a file whose level was changed Tampered rather than NotStrong.
bool LooksStrong(std::span<const uint8_t> data)
{
    const uint8_t* bytes = data.data();
    const size_t size = data.size();
    if (HasStrongLevel(data))
        return true;
    if (size < 8 || std::memcmp(bytes + 4, kMagic, 4) != 0)
        return false;
    for (size_t i = 8; i < std::min<size_t>(size, 12); ++i)
    {
        const bool kind = i == 9 && (bytes[i] == static_cast<uint8_t>(EKind::Text) ||
                                     bytes[i] == static_cast<uint8_t>(EKind::File));
        const bool version =
            i == 8 && (bytes[i] == kVersion || bytes[i] == kVersionWithoutCommitment);
        const bool known = i == 8    ? version
                           : i == 9  ? kind
                           : i == 10 ? IsKnownKdf(bytes[i])
                                     : bytes[i] == kChunkLog2;
        if (!known)
            return false;
    }
    return true;
}

std::array<uint8_t, kHeaderSize> CHeader::Serialize() const
{
    std::array<uint8_t, kHeaderSize> out{};
    // The byte layout must stay in step with Parse: level, magic, version, kind, kdf id, chunk
    // log2, ops, memory, batch salt, file salt, nonce prefix and commitment. The version written
    // is always kVersion.
    StoreLe32(out.data(), static_cast<uint32_t>(kStrongLevel));
    std::memcpy(out.data() + 4, kMagic, 4);
    out[8] = kVersion;
    out[9] = static_cast<uint8_t>(eKind);
    out[10] = kdf.nKdfId;
    out[11] = kChunkLog2;
    StoreLe32(out.data() + 12, kdf.nOps);
    StoreLe32(out.data() + 16, kdf.nMemKiB);
    std::memcpy(out.data() + 20, batchSalt.data(), kBatchSaltSize);
    std::memcpy(out.data() + 36, fileSalt.data(), kFileSaltSize);
    std::memcpy(out.data() + 68, noncePrefix.data(), kNoncePrefixSize);
    std::memcpy(out.data() + 84, commitment.data(), kCommitmentSize);
    return out;
}

EStatus CHeader::Parse(std::span<const uint8_t> data, CHeader& header,
                       std::optional<EKind> expected)
{
    const uint8_t* bytes = data.data();
    const size_t size = data.size();
    if (!HasStrongLevel(data))
        return LooksStrong(data) ? EStatus::Tampered : EStatus::NotStrong;
    if (size < 12)
        return EStatus::Malformed;
    if (std::memcmp(bytes + 4, kMagic, 4) != 0)
        return EStatus::Unsupported;
    // Checked before the other fields so that an old file is reported as such.
    if (bytes[8] == kVersionWithoutCommitment)
        return EStatus::OldVersion;
    if (bytes[8] != kVersion ||
        (bytes[9] != static_cast<uint8_t>(EKind::Text) &&
         bytes[9] != static_cast<uint8_t>(EKind::File)) ||
        !IsKnownKdf(bytes[10]) || bytes[11] != kChunkLog2)
        return EStatus::Unsupported;
    header.eKind = static_cast<EKind>(bytes[9]);
    header.kdf.nKdfId = bytes[10];
    // The kind is read before the full size check, so a header cut short still reports WrongKind;
    // header is partly filled on any failure.
    if (expected && header.eKind != *expected)
        return EStatus::WrongKind;
    if (size < kHeaderSize)
        return EStatus::Malformed;
    header.kdf.nOps = LoadLe32(bytes + 12);
    header.kdf.nMemKiB = LoadLe32(bytes + 16);
    std::memcpy(header.batchSalt.data(), bytes + 20, kBatchSaltSize);
    std::memcpy(header.fileSalt.data(), bytes + 36, kFileSaltSize);
    std::memcpy(header.noncePrefix.data(), bytes + 68, kNoncePrefixSize);
    std::memcpy(header.commitment.data(), bytes + 84, kCommitmentSize);
    return CheckCost(header.kdf);
}

// --- keys ----------------------------------------------------------------------------------

CKeyBytes& CKeyBytes::operator=(const CKeyBytes& other)
{
    // memcpy on overlapping memory is undefined, hence the self-assignment test.
    if (this != &other)
        std::memcpy(data(), other.data(), kKeySize);
    return *this;
}

// The password buffer has one byte to spare; if it cannot be allocated, m_password is empty and
// BatchKey later returns NoMemory.
CKeys::CKeys(std::string_view password, CKdfParams params, RandomFill random)
    : m_password(password.size() + 1), m_params(params), m_random(std::move(random))
{
    Initialise();
    if (!m_random)
        m_random = SystemRandom;
    // Without locked memory the keys cannot be made: every derivation then fails as a shortage.
    if (m_password)
    {
        std::memcpy(m_password.data(), password.data(), password.size());
        m_nPasswordSize = password.size();
    }
}

bool CKeys::IsFor(std::string_view password) const
{
    // The sizes are compared first; sodium_memcmp then compares the bytes in constant time.
    return m_password && password.size() == m_nPasswordSize &&
           sodium_memcmp(m_password.data(), password.data(), m_nPasswordSize) == 0;
}

CKeys::~CKeys()
{
    SecureZero(m_batchSalt.data(), m_batchSalt.size());
}

EStatus CKeys::BatchKey(const std::array<uint8_t, kBatchSaltSize>& salt, CKdfParams kdf,
                        const CKey*& key, std::unique_lock<std::mutex>& lock,
                        const CostlyConsent& ask)
{
    // A cached key is returned before any cost check. Otherwise the cost bounds come first, then
    // consent; after asking, the loop looks again, because another thread may have derived or
    // agreed to the same parameters meanwhile.
    for (;;)
    {
        for (const CEntry& entry : m_cache)
        {
            if (entry.salt == salt && entry.kdf == kdf)
            {
                key = &entry.key;
                return EStatus::Ok;
            }
        }
        if (const EStatus cost = CheckCost(kdf); cost != EStatus::Ok)
            return cost;
        if (!NeedsConsent(kdf) || m_bAllowCostly ||
            std::find(m_agreed.begin(), m_agreed.end(), kdf) != m_agreed.end())
            break;
        // With no one to ask, a costly derivation is refused.
        if (!ask)
            return EStatus::Costly;
        // Asked with the keys free for other threads; what they did meanwhile is looked at again.
        lock.unlock();
        const bool agreed = ask(kdf);
        lock.lock();
        if (!agreed)
            return EStatus::Costly;
        if (std::find(m_agreed.begin(), m_agreed.end(), kdf) == m_agreed.end())
            m_agreed.push_back(kdf);
    }
    if (!m_password)
        return EStatus::NoMemory;
    CEntry entry;
    entry.salt = salt;
    entry.kdf = kdf;
    // Argon2id runs with the lock held, so other threads wait for it; the counter grows even when
    // derivation fails.
    ++m_nDerivations;
    const auto derived = Argon2id({m_password.data(), m_nPasswordSize}, salt, kdf,
                                  std::span<uint8_t, kKeySize>(entry.key.bytes.data(), kKeySize));
    // A failed derivation is not cached.
    if (!derived)
        return derived.Error();
    m_cache.push_back(entry);
    key = &m_cache.back().key;
    return EStatus::Ok;
}

EStatus CKeys::NewFile(EKind kind, CHeader& header, CKey& key)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The batch salt is drawn once per CKeys object, so every file written shares one batch key
    // and pays for Argon2 once; the file salt and nonce prefix are new for each file.
    if (!m_bHaveBatchSalt)
    {
        m_random(m_batchSalt);
        m_bHaveBatchSalt = true;
    }
    header = CHeader{};
    header.eKind = kind;
    header.kdf = m_params;
    header.batchSalt = m_batchSalt;
    m_random(header.fileSalt);
    m_random(header.noncePrefix);
    // The writer's own cost is never a question.
    const bool allowed = m_bAllowCostly;
    m_bAllowCostly = true;
    const EStatus status = FileKeys(header, key, header.commitment, lock, {});
    m_bAllowCostly = allowed;
    return status;
}

EStatus CKeys::FileKeys(const CHeader& header, CKey& key,
                        std::array<uint8_t, kCommitmentSize>& commitment,
                        std::unique_lock<std::mutex>& lock, const CostlyConsent& ask)
{
    const CKey* batchKey = nullptr;
    const EStatus status = BatchKey(header.batchSalt, header.kdf, batchKey, lock, ask);
    if (status != EStatus::Ok)
        return status;
    CKey root;
    // The root key is keyed BLAKE2b of the file salt under the batch key, so files that share a
    // batch key still get different chunk keys.
    crypto_generichash(root.bytes.data(), root.bytes.size(), header.fileSalt.data(),
                       header.fileSalt.size(), batchKey->bytes.data(), batchKey->bytes.size());
    LabelHash(root, kCommitmentLabel, sizeof kCommitmentLabel - 1, commitment.data());
    LabelHash(root, kChunkKeyLabel, sizeof kChunkKeyLabel - 1, key.bytes.data());
    return EStatus::Ok;
}

EStatus CKeys::KeyFor(const CHeader& header, CKey& key, const CostlyConsent& ask)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::array<uint8_t, kCommitmentSize> commitment{};
    const EStatus status = FileKeys(header, key, commitment, lock, ask);
    if (status != EStatus::Ok)
        return status;
    // The commitment is compared in constant time; on a mismatch the derived key is zeroed before
    // WrongPassword is returned.
    if (sodium_memcmp(commitment.data(), header.commitment.data(), kCommitmentSize) != 0)
    {
        SecureZero(key.bytes.data(), key.bytes.size());
        return EStatus::WrongPassword;
    }
    return EStatus::Ok;
}

// --- chunks --------------------------------------------------------------------------------

std::array<uint8_t, kNonceSize> ChunkNonce(const CHeader& header, uint64_t counter, bool last)
{
    // For example, counter 1 with last set ends in 00 00 00 00 00 00 01 01; bits of the counter
    // above 56 are dropped.
    std::array<uint8_t, kNonceSize> nonce{};
    std::memcpy(nonce.data(), header.noncePrefix.data(), kNoncePrefixSize);
    // Seven bytes of counter, big-endian, then the flag.
    for (int i = 0; i < 7; ++i)
        nonce[kNoncePrefixSize + i] = static_cast<uint8_t>(counter >> (8 * (6 - i)));
    // The flag makes the last chunk's nonce differ, so a stream cut after any full chunk fails to
    // open.
    nonce[kNonceSize - 1] = last ? 1 : 0;
    return nonce;
}

void SealChunk(const CKey& key, const std::array<uint8_t, kNonceSize>& nonce,
               std::span<const uint8_t> plain, std::span<const uint8_t> ad,
               std::span<uint8_t> sealed)
{
    ThreadChunkAead().Seal(CChunkAead::KeyBytes(key.bytes.data(), kKeySize), nonce, plain, ad,
                           sealed);
}

CStatus<EChunkOpen> OpenChunk(const CKey& key, const std::array<uint8_t, kNonceSize>& nonce,
                              std::span<const uint8_t> sealed, std::span<const uint8_t> ad,
                              std::span<uint8_t> plain)
{
    return ThreadChunkAead().Open(CChunkAead::KeyBytes(key.bytes.data(), kKeySize), nonce, sealed,
                                  ad, plain);
}

size_t FirstChunkSealedSize(EKind kind)
{
    // A text's first chunk is a tag alone; a file's also seals its name record.
    return FirstChunkPlainSize(kind) + kTagSize;
}

// Each full chunk seals to kSealedChunkSize, and a partial chunk adds rest + kTagSize. An empty
// input still gives one empty chunk of kTagSize, while an exact multiple has no trailing empty
// chunk.
uint64_t SealedDataSize(uint64_t plainSize)
{
    const uint64_t full = plainSize / kChunkSize;
    const uint64_t rest = plainSize % kChunkSize;
    if (plainSize != 0 && rest == 0)
        return full * kSealedChunkSize;
    return full * kSealedChunkSize + rest + kTagSize;
}

// This is the inverse of SealedDataSize. For example, full sealed chunks followed by a lone tag
// would give a plain size whose sealed size has no tag, so it is rejected unless there are no full
// chunks.
CResult<uint64_t, EStatus> PlainDataSize(uint64_t sealedSize)
{
    if (sealedSize < kTagSize)
        return Fail(EStatus::Malformed);
    const uint64_t full = sealedSize / kSealedChunkSize;
    const uint64_t rest = sealedSize % kSealedChunkSize;
    if (rest == 0)
        return full * kChunkSize;
    if (rest < kTagSize)
        return Fail(EStatus::Malformed);
    const uint64_t plainSize = full * kChunkSize + (rest - kTagSize);
    // A lone tag after full chunks is no writer's: data of a whole number of chunks ends with a
    // full last chunk.
    if (SealedDataSize(plainSize) != sealedSize)
        return Fail(EStatus::Malformed);
    return plainSize;
}

// --- texts ---------------------------------------------------------------------------------

EStatus SealText(CKeys& keys, std::string_view plain, std::string& image)
{
    // NewFile fails before anything is built, and the image is swapped in only at the end, so on
    // failure image is left as it was.
    CHeader header;
    CKey key;
    const EStatus status = keys.NewFile(EKind::Text, header, key);
    if (status != EStatus::Ok)
        return status;
    const auto head = header.Serialize();
    const uint64_t dataSize = SealedDataSize(plain.size());
    std::string out;
    out.resize(kHeaderSize + FirstChunkSealedSize(EKind::Text) + dataSize);
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, head.data(), kHeaderSize);
    p += kHeaderSize;
    // Counter 0 seals nothing, with the serialized header as associated data, so any change to the
    // header fails the first chunk.
    SealChunk(key, ChunkNonce(header, 0, false), {}, head, {p, kTagSize});
    p += kTagSize;
    const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
    uint64_t counter = 1;
    size_t offset = 0;
    // do-while gives an empty text one empty last chunk, matching SealedDataSize(0) = kTagSize.
    do
    {
        const size_t size = std::min(kChunkSize, plain.size() - offset);
        const bool last = offset + size == plain.size();
        SealChunk(key, ChunkNonce(header, counter, last), {in + offset, size}, {},
                  {p, size + kTagSize});
        p += size + kTagSize;
        offset += size;
        ++counter;
    } while (offset < plain.size());
    image.swap(out);
    return EStatus::Ok;
}

CResult<uint64_t, EStatus> TextSizeOf(std::string_view image)
{
    const size_t front = kHeaderSize + FirstChunkSealedSize(EKind::Text);
    if (image.size() < front)
        return Fail(EStatus::Malformed);
    return PlainDataSize(image.size() - front);
}

EStatus OpenText(CKeys& keys, std::string_view image, CSecretString& plain,
                 const CostlyConsent& ask)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    CHeader header;
    EStatus status = CHeader::Parse({bytes, image.size()}, header, EKind::Text);
    if (status != EStatus::Ok)
        return status;
    const auto sized = TextSizeOf(image);
    if (!sized)
        return sized.Error();
    const uint64_t plainSize = *sized;
    CKey key;
    // The key is derived only after the size has checked out, so a malformed image never costs an
    // Argon2 run.
    status = keys.KeyFor(header, key, ask);
    if (status != EStatus::Ok)
        return status;
    const uint8_t* p = bytes + kHeaderSize;
    // The commitment says the password is right: a first chunk that fails now was changed.
    if (!OpenChunk(key, ChunkNonce(header, 0, false), {p, kTagSize}, {bytes, kHeaderSize}, {}))
        return EStatus::Tampered;
    p += kTagSize;
    // Plaintext goes into a secret string that is dropped if a later chunk fails; plain is
    // assigned only when every chunk opened.
    CSecretString out(std::string(static_cast<size_t>(plainSize), '\0'));
    auto* o = reinterpret_cast<uint8_t*>(out.str().data());
    uint64_t counter = 1;
    uint64_t offset = 0;
    do
    {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kChunkSize, plainSize - offset));
        const bool last = offset + size == plainSize;
        if (!OpenChunk(key, ChunkNonce(header, counter, last), {p, size + kTagSize}, {},
                       {o + offset, size}))
            return EStatus::Tampered;
        p += size + kTagSize;
        offset += size;
        ++counter;
    } while (offset < plainSize);
    plain = std::move(out);
    return EStatus::Ok;
}

// --- names ---------------------------------------------------------------------------------

CStatus<EStatus> MakeNameRecord(std::string_view name, std::array<uint8_t, kNameRecordSize>& record)
{
    // The record is zeroed first because ReadNameRecord rejects any padding that is not zero.
    record.fill(0);
    if (name.empty() || name.size() > kMaxNameBytes)
        return Fail(EStatus::BadName);
    record[0] = static_cast<uint8_t>(name.size());
    std::memcpy(record.data() + 1, name.data(), name.size());
    return Success();
}

EStatus ReadNameRecord(const std::array<uint8_t, kNameRecordSize>& record, std::string& name)
{
    // The stored name is rejected when it is empty, ".", "..", holds '/' or a zero byte, or is not
    // valid UTF-8.
    const size_t size = record[0];
    const std::string_view stored(reinterpret_cast<const char*>(record.data() + 1), size);
    if (size == 0 || stored == "." || stored == ".." ||
        stored.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        !IsValidUtf8(stored))
        return EStatus::BadName;
    // The padding is zero in every file this program writes.
    for (size_t i = 1 + size; i < kNameRecordSize; ++i)
    {
        if (record[i] != 0)
            return EStatus::BadName;
    }
    name.assign(stored);
    return EStatus::Ok;
}
} // namespace strong
