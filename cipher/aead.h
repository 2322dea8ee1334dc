// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// XChaCha20-Poly1305 (the IETF construction with a 24-byte nonce), one chunk at a time, through
// OpenSSL's ChaCha20-Poly1305: HChaCha20 of the key and the nonce's first 16 bytes gives a
// subkey, and ChaCha20-Poly1305 with a 12-byte nonce (four zero bytes, then the nonce's last 8)
// seals under it. A sealed chunk is the ciphertext, as long as the plaintext, then the 16-byte
// tag: the same bytes as libsodium's crypto_aead_xchacha20poly1305_ietf_encrypt_detached.

#include <cstddef>
#include <cstdint>

// OpenSSL's types, without its headers.
struct evp_cipher_st;
struct evp_cipher_ctx_st;

namespace strong
{
// One cipher context, made once and used for every chunk: no allocation per chunk. When OpenSSL
// cannot give the cipher (a build without it, a provider that leaves it out) or one of its calls
// fails, the chunk goes through libsodium's implementation instead, which gives the same bytes.
// One object serves one thread at a time.
class CChunkAead
{
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kNonceSize = 24;
    static constexpr size_t kTagSize = 16;

    CChunkAead();
    ~CChunkAead();
    CChunkAead(const CChunkAead&) = delete;
    CChunkAead& operator=(const CChunkAead&) = delete;

    // Seals `size` bytes at `plain` into `sealed` (size + kTagSize bytes; may be the same memory
    // as `plain`), with `adSize` bytes of associated data.
    void Seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain, size_t size,
              const uint8_t* ad, size_t adSize, uint8_t* sealed);
    // Opens `sealedSize` bytes into `plain` (sealedSize - kTagSize bytes). False when the tag
    // does not verify or there is no tag; `plain` is then zeroed.
    [[nodiscard]] bool Open(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed,
                            size_t sealedSize, const uint8_t* ad, size_t adSize, uint8_t* plain);

    // True when the chunks go through OpenSSL (false: libsodium for every chunk).
    bool UsesOpenSsl() const { return m_pCtx != nullptr; }

private:
    // 1: sealed, 0: OpenSSL failed before it wrote anything, -1: it failed after.
    int OpenSslSeal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain, size_t size,
                    const uint8_t* ad, size_t adSize, uint8_t* sealed);
    // 1: verified, 0: the tag does not verify, -1: OpenSSL failed (`plain` not yet checked).
    int OpenSslOpen(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed, size_t size,
                    const uint8_t* ad, size_t adSize, uint8_t* plain);

    // OpenSSL's context holds the key it was last given until it gets another, and the chunk's
    // last keystream block: after every chunk the subkey makes way for a zero key, so that
    // neither outlives the chunk in memory that is neither locked nor wiped (a parked thread's
    // context included).
    void ForgetSubkey();

    evp_cipher_st* m_pCipher = nullptr;
    evp_cipher_ctx_st* m_pCtx = nullptr;
};
} // namespace strong
