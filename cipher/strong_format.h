// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Strong level: Argon2id key derivation and XChaCha20-Poly1305 in chunks (the STREAM
// construction: a per-file nonce prefix, the chunk counter and a last-chunk flag make each
// chunk's nonce). docs/formats.md describes the layout byte by byte.

#include "cipher/aead.h"
#include "cipher/encrypt_options.h"
#include "platform/result.h"
#include "platform/secure_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace strong
{
inline constexpr size_t kHeaderSize = 116;
inline constexpr uint8_t kMagic[4] = {'S', 'C', 'R', 'V'};
// Version 2 commits to the file key in the header. Version 1, without the commitment, was never
// released; its files are refused.
inline constexpr uint8_t kVersion = 2;
inline constexpr uint8_t kVersionWithoutCommitment = 1;
// Key derivation ids (header byte 10); a later derivation gets the next id. Both are Argon2id
// version 1.3 with bytes 12-19 its passes and memory; they differ in the lanes.
inline constexpr uint8_t kKdfArgon2id13 = 1;      // one lane (libsodium)
inline constexpr uint8_t kKdfArgon2id13Lanes = 2; // kKdfLanes lanes (libargon2, on threads)
inline constexpr uint32_t kKdfLanes = 4;
inline constexpr uint8_t kChunkLog2 = 16;
inline constexpr size_t kChunkSize = size_t{1} << kChunkLog2; // plain bytes per data chunk
inline constexpr size_t kTagSize = 16;
inline constexpr size_t kSealedChunkSize = kChunkSize + kTagSize;
inline constexpr size_t kKeySize = 32;
inline constexpr size_t kBatchSaltSize = 16;
inline constexpr size_t kFileSaltSize = 32;
inline constexpr size_t kNoncePrefixSize = 16;
inline constexpr size_t kNonceSize = 24;
inline constexpr size_t kCommitmentSize = 32;
// The first chunk of a file holds its name: one length byte, the name, zeros up to this size.
inline constexpr size_t kNameRecordSize = 256;
inline constexpr size_t kMaxNameBytes = kNameRecordSize - 1;

enum class EKind : uint8_t
{
    Text = 1, // .vlt
    File = 2, // .vbn
};

// Argon2id cost: passes over memory and memory in KiB, and the derivation (its id).
struct CKdfParams
{
    uint32_t nOps = 0;
    uint32_t nMemKiB = 0;
    uint8_t nKdfId = kKdfArgon2id13;
    bool operator==(const CKdfParams&) const = default;
};

// The cost new files are written with: RFC 9106's second recommended choice (3 passes over
// 64 MiB), the same passes and memory as earlier versions; the yardstick of NeedsConsent.
inline constexpr CKdfParams kDefaultKdf{3, 64 * 1024, kKdfArgon2id13Lanes};
// The derivation new files take with `cores` usable cores, at kDefaultKdf's cost either way:
// four lanes where each has a core of its own; on two or three cores four lanes too, unless the
// system gives every program's memory huge pages (`hugePagesForAll`), with which libsodium's one
// lane, whose blocks are mixed with 256-bit vectors, is the faster; one lane on one core.
// docs/formats.md gives the figures.
CKdfParams DefaultKdfFor(unsigned cores, bool hugePagesForAll);
// DefaultKdfFor this process's usable cores and this system's huge pages.
CKdfParams DefaultKdf();
// The most a file may ask for; anything above is refused before any memory is taken.
inline constexpr CKdfParams kMaxKdf{10, 1024 * 1024};
// The least Argon2id accepts: one pass, 8 KiB of memory for each lane.
inline constexpr CKdfParams kMinKdf{1, 8};
inline constexpr CKdfParams kMinLanesKdf{1, 8 * kKdfLanes, kKdfArgon2id13Lanes};
// A file asking for more than four times the default memory, or more than four times the
// default work (passes x memory), is only opened when the user agrees (NeedsConsent).
inline constexpr uint32_t kConsentFactor = 4;

// True when `kdf` (within the caps) asks for more than kConsentFactor times the default cost.
bool NeedsConsent(CKdfParams kdf);

enum class [[nodiscard]] EStatus{
    Ok,
    NotStrong,     // the first four bytes are not the Strong level
    Unsupported,   // an unknown magic, version, key derivation or chunk size
    OldVersion,    // version 1: no key commitment, never opened
    WrongKind,     // a text document where a file was expected, or the other way round
    TooCostly,     // key derivation parameters beyond kMaxKdf
    TooCheap,      // key derivation parameters below kMinKdf: no writer makes them
    Costly,        // beyond NeedsConsent, and the user did not agree
    Malformed,     // lengths that no writer produces: a missing or cut chunk, a stray byte
    WrongPassword, // the header's commitment is not the key's: a wrong password (or a changed
                   // salt or cost)
    Tampered,      // a chunk does not verify although the commitment matched (the first chunk
                   // included), the last one is missing, or bytes follow it
    BadName,       // a verified name that cannot be a file name in a folder
    NoMemory,
    ReadFailed,
    WriteFailed,
    Cancelled,
};

struct CHeader
{
    EKind eKind = EKind::File;
    CKdfParams kdf;
    std::array<uint8_t, kBatchSaltSize> batchSalt{};
    std::array<uint8_t, kFileSaltSize> fileSalt{};
    std::array<uint8_t, kNoncePrefixSize> noncePrefix{};
    // Keyed BLAKE2b of a fixed label under the file key (see CKeys).
    std::array<uint8_t, kCommitmentSize> commitment{};

    [[nodiscard]] std::array<uint8_t, kHeaderSize> Serialize() const;
    // Checks in this order: a changed level field, the identifying bytes (magic, version 1,
    // then an unknown version, kind, key derivation or chunk size), the kind against `expected`
    // (when given: WrongKind), the header's length, and last the cost against the caps. The
    // identifying bytes are read from as few as 12 bytes, so a short file of an old version or
    // of the other kind is named as such.
    static EStatus Parse(std::span<const uint8_t> data, CHeader& header,
                         std::optional<EKind> expected = std::nullopt);
};

// True when the data starts with the Strong level (4 bytes, little-endian 2).
bool HasStrongLevel(std::span<const uint8_t> data);
// True also when only the level field was changed: the magic follows (and, in as many of the
// next bytes as `data` holds, the version, a kind, the key derivation and the chunk size), which
// no file of the earlier levels starts with. Such data must be refused, never read as an
// earlier level's file.
bool LooksStrong(std::span<const uint8_t> data);

// The 32 bytes of a key in locked memory (a CLockedSlot, so that a key per file costs no system
// call), or, when none can be had, in the object itself; wiped when they go.
class CKeyBytes
{
public:
    CKeyBytes() = default;
    CKeyBytes(const CKeyBytes& other) : CKeyBytes() { *this = other; }
    CKeyBytes& operator=(const CKeyBytes& other);
    ~CKeyBytes() { SecureZero(m_fallback.data(), m_fallback.size()); }
    uint8_t* data() { return m_locked ? m_locked.data() : m_fallback.data(); }
    [[nodiscard]] const uint8_t* data() const
    {
        return m_locked ? m_locked.data() : m_fallback.data();
    }
    static constexpr size_t size() { return kKeySize; }

private:
    static_assert(kKeySize <= CLockedSlot::kSize);
    CLockedSlot m_locked;
    std::array<uint8_t, kKeySize> m_fallback{};
};

// A 32-byte key that is wiped when it goes.
struct CKey
{
    CKeyBytes bytes;
};

using RandomFill = std::function<void(std::span<uint8_t> out)>;

// Whether the user agrees to derive a key at `kdf`, a cost beyond NeedsConsent. The caller owns
// the question and whom it goes to; the keys only say when to ask.
using CostlyConsent = std::function<bool(CKdfParams kdf)>;

// The keys of one batch. Encryption runs Argon2id once, on the first file, with one batch salt;
// every file then gets its own file salt and nonce prefix, and its root key is keyed BLAKE2b of
// the file salt under the batch key. From the root key come, each as keyed BLAKE2b of its own
// label, the commitment stored in the header and the key that seals the chunks. Decryption
// derives a batch key once for each distinct batch salt and cost it meets and keeps it for the
// rest of the batch, and refuses a file whose commitment differs before any chunk is opened.
// Threads may share the keys; a derivation one thread needs holds up the others' calls.
class CKeys
{
public:
    explicit CKeys(std::string_view password, CKdfParams params = DefaultKdf(),
                   RandomFill random = {});
    ~CKeys();
    CKeys(const CKeys&) = delete;
    CKeys& operator=(const CKeys&) = delete;

    // A header for a new file of `kind`, with fresh salts and the commitment, and the file's
    // chunk key.
    [[nodiscard]] EStatus NewFile(EKind kind, CHeader& header, CKey& key);
    // The chunk key of an existing file from its parsed header: WrongPassword when the header's
    // commitment is not that of the derived key (compared in constant time), Costly when the
    // file asks for more than NeedsConsent allows and neither AllowCostly, an earlier agreement
    // to that cost nor `ask` agreed. `ask` is asked once per cost, with no lock held (it may wait
    // for its turn to ask); empty, a costly file is refused.
    [[nodiscard]] EStatus KeyFor(const CHeader& header, CKey& key, const CostlyConsent& ask = {});
    // Costly files: `allow` opens them all.
    void AllowCostly(bool allow) { m_bAllowCostly = allow; }
    // True when these keys were made from `password`.
    [[nodiscard]] bool IsFor(std::string_view password) const;
    // How many times Argon2id ran so far.
    [[nodiscard]] int Derivations() const { return m_nDerivations; }

private:
    struct CEntry
    {
        std::array<uint8_t, kBatchSaltSize> salt{};
        CKdfParams kdf;
        CKey key;
    };
    EStatus BatchKey(const std::array<uint8_t, kBatchSaltSize>& salt, CKdfParams kdf,
                     const CKey*& key, std::unique_lock<std::mutex>& lock,
                     const CostlyConsent& ask);
    // The chunk key and the commitment of a file.
    EStatus FileKeys(const CHeader& header, CKey& key,
                     std::array<uint8_t, kCommitmentSize>& commitment,
                     std::unique_lock<std::mutex>& lock, const CostlyConsent& ask);

    CLockedBuffer m_password; // its bytes, then a zero byte
    size_t m_nPasswordSize = 0;
    CKdfParams m_params;
    RandomFill m_random;
    bool m_bHaveBatchSalt = false;
    std::array<uint8_t, kBatchSaltSize> m_batchSalt{};
    std::vector<CEntry> m_cache;
    int m_nDerivations = 0;
    bool m_bAllowCostly = false;
    std::vector<CKdfParams> m_agreed;
    std::mutex m_mutex;
};

// The nonce of chunk `counter` (0 is the first chunk; data chunks count from 1).
std::array<uint8_t, kNonceSize> ChunkNonce(const CHeader& header, uint64_t counter, bool last);

// Seals `plain` into `sealed` (plain.size() + kTagSize bytes; may begin at the same memory).
void SealChunk(const CKey& key, const std::array<uint8_t, kNonceSize>& nonce,
               std::span<const uint8_t> plain, std::span<const uint8_t> ad,
               std::span<uint8_t> sealed);
// Opens `sealed` into `plain` (sealed.size() - kTagSize bytes). On a failure (the tag does not
// verify, or there is none) `plain` is zeroed.
CStatus<EChunkOpen> OpenChunk(const CKey& key, const std::array<uint8_t, kNonceSize>& nonce,
                              std::span<const uint8_t> sealed, std::span<const uint8_t> ad,
                              std::span<uint8_t> plain);

// The size of a first chunk once sealed.
size_t FirstChunkSealedSize(EKind kind);
// The number of sealed bytes that `plainSize` data bytes take (always at least one chunk).
uint64_t SealedDataSize(uint64_t plainSize);
// The plain size of `sealedSize` data bytes; Malformed when no writer produces that length.
CResult<uint64_t, EStatus> PlainDataSize(uint64_t sealedSize);

// A whole text document at the Strong level: header, first chunk, data chunks.
[[nodiscard]] EStatus SealText(CKeys& keys, std::string_view plain, std::string& image);
// Opens a whole image; `plain` is only filled when every chunk verified. A costly cost is put
// to `ask` as in KeyFor.
[[nodiscard]] EStatus OpenText(CKeys& keys, std::string_view image, CSecretString& plain,
                               const CostlyConsent& ask = {});
// The plain size of an image without opening it; Malformed when it cannot be one.
CResult<uint64_t, EStatus> TextSizeOf(std::string_view image);

// The first chunk of a file: its name; BadName unless `name` may be stored (1 to 255 bytes). The
// record is the caller's, so that it wipes it.
CStatus<EStatus> MakeNameRecord(std::string_view name,
                                std::array<uint8_t, kNameRecordSize>& record);
// The stored name of an opened first chunk: BadName unless it is a plain file name (UTF-8,
// no '/', no NUL, not "." or "..").
EStatus ReadNameRecord(const std::array<uint8_t, kNameRecordSize>& record, std::string& name);

// Random bytes from the system's generator.
void SystemRandom(std::span<uint8_t> out);
// Makes the library ready; safe to call from any thread, any number of times.
void Initialise();
} // namespace strong
