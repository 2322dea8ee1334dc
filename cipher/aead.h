// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// XChaCha20-Poly1305 (the IETF construction with a 24-byte nonce), one chunk at a time, through
// OpenSSL's ChaCha20-Poly1305: HChaCha20 of the key and the nonce's first 16 bytes gives a
// subkey, and ChaCha20-Poly1305 with a 12-byte nonce (four zero bytes, then the nonce's last 8)
// seals under it. A sealed chunk is the ciphertext, as long as the plaintext, then the 16-byte
// tag: the same bytes as libsodium's crypto_aead_xchacha20poly1305_ietf_encrypt_detached.

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>

// OpenSSL's types, without its headers.
struct evp_cipher_st;
struct evp_cipher_ctx_st;

namespace strong
{
// One cipher context, made once and used for every chunk: no allocation per chunk. When OpenSSL
// cannot give the cipher (a build without it, a provider that leaves it out) or one of its calls
// fails, the chunk goes through libsodium's implementation instead, which gives the same bytes.
// One object serves one thread at a time.
// Why a chunk did not open; its plaintext is zeroed then.
enum class [[nodiscard]] EChunkOpen{
    NoTag,       // shorter than a tag
    NotVerified, // the tag does not verify: a wrong key, or the chunk or its data was changed
};

class CChunkAead
{
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kNonceSize = 24;
    static constexpr size_t kTagSize = 16;
    using KeyBytes = std::span<const uint8_t, kKeySize>;
    using NonceBytes = std::span<const uint8_t, kNonceSize>;

    CChunkAead();
    ~CChunkAead();
    CChunkAead(const CChunkAead&) = delete;
    CChunkAead& operator=(const CChunkAead&) = delete;

    // Seals `plain` into `sealed` (plain.size() + kTagSize bytes; may begin at the same memory
    // as `plain`), with `ad` as associated data.
    void Seal(KeyBytes key, NonceBytes nonce, std::span<const uint8_t> plain,
              std::span<const uint8_t> ad, std::span<uint8_t> sealed);
    // Opens `sealed` into `plain` (sealed.size() - kTagSize bytes). On a failure `plain` is
    // zeroed.
    CStatus<EChunkOpen> Open(KeyBytes key, NonceBytes nonce, std::span<const uint8_t> sealed,
                             std::span<const uint8_t> ad, std::span<uint8_t> plain);

    // True when the chunks go through OpenSSL (false: libsodium for every chunk).
    [[nodiscard]] bool UsesOpenSsl() const { return m_pCtx != nullptr; }

private:
    // How far OpenSSL went with a chunk.
    enum class [[nodiscard]] EOpenSsl{
        Done,          // sealed, or opened and verified
        NotVerified,   // opened, but the tag does not verify
        FailedEarly,   // a call failed before anything was written
        FailedWriting, // a call failed after it wrote (`sealed` or `plain` not to be trusted)
    };
    EOpenSsl OpenSslSeal(KeyBytes key, NonceBytes nonce, std::span<const uint8_t> plain,
                         std::span<const uint8_t> ad, std::span<uint8_t> sealed);
    EOpenSsl OpenSslOpen(KeyBytes key, NonceBytes nonce, std::span<const uint8_t> sealed,
                         std::span<const uint8_t> ad, std::span<uint8_t> plain);

    // OpenSSL's context holds the key it was last given until it gets another, and the chunk's
    // last keystream block: after every chunk the subkey makes way for a zero key, so that
    // neither outlives the chunk in memory that is neither locked nor wiped (a parked thread's
    // context included).
    void ForgetSubkey();

    evp_cipher_st* m_pCipher = nullptr;
    evp_cipher_ctx_st* m_pCtx = nullptr;
};
} // namespace strong
