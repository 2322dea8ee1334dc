// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/aead.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>

static_assert(strong::CChunkAead::kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(strong::CChunkAead::kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(strong::CChunkAead::kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace strong
{
namespace
{
// OpenSSL takes lengths as int: longer data goes in pieces of this size.
constexpr size_t kPiece = size_t{1} << 30;

// The subkey and the 12-byte nonce of the IETF cipher for a 24-byte nonce; wiped when it goes.
struct CSubkey
{
    CSubkey(const uint8_t* key, const uint8_t* nonce)
    {
        crypto_core_hchacha20(m_key, nonce, key, nullptr);
        std::fill(m_nonce, m_nonce + 4, uint8_t{0});
        std::copy(nonce + 16, nonce + 24, m_nonce + 4);
    }
    ~CSubkey() { sodium_memzero(m_key, sizeof m_key); }
    CSubkey(const CSubkey&) = delete;
    CSubkey& operator=(const CSubkey&) = delete;

    uint8_t m_key[crypto_core_hchacha20_OUTPUTBYTES];
    uint8_t m_nonce[12];
};

// Feeds `size` bytes through EVP_CipherUpdate (out = nullptr: associated data).
bool Update(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const size_t n = std::min(kPiece, size - done);
        int got = 0;
        if (EVP_CipherUpdate(ctx, out == nullptr ? nullptr : out + done, &got, in + done,
                             static_cast<int>(n)) != 1 ||
            (out != nullptr && static_cast<size_t>(got) != n))
            return false;
        done += n;
    }
    return true;
}
} // namespace

CChunkAead::CChunkAead()
{
    // For HChaCha20; sodium_init is thread-safe and returns 1 once it already ran.
    static const int s_nSodium = sodium_init();
    (void)s_nSodium;
    m_pCipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    if (m_pCipher != nullptr)
        m_pCtx = EVP_CIPHER_CTX_new();
    // The cipher is set once; each chunk then only sets its key and nonce.
    if (m_pCtx != nullptr &&
        EVP_CipherInit_ex2(m_pCtx, m_pCipher, nullptr, nullptr, 1, nullptr) != 1)
    {
        EVP_CIPHER_CTX_free(m_pCtx);
        m_pCtx = nullptr;
    }
}

CChunkAead::~CChunkAead()
{
    EVP_CIPHER_CTX_free(m_pCtx); // also clears the key it holds
    EVP_CIPHER_free(m_pCipher);
}

int CChunkAead::OpenSslSeal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain,
                            size_t size, const uint8_t* ad, size_t adSize, uint8_t* sealed)
{
    const CSubkey sub(key, nonce);
    if (EVP_CipherInit_ex2(m_pCtx, nullptr, sub.m_key, sub.m_nonce, 1, nullptr) != 1)
        return 0;
    int got = 0;
    return Update(m_pCtx, nullptr, ad, adSize) && Update(m_pCtx, sealed, plain, size) &&
                   EVP_CipherFinal_ex(m_pCtx, sealed + size, &got) == 1 && got == 0 &&
                   EVP_CIPHER_CTX_ctrl(m_pCtx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize),
                                       sealed + size) == 1
               ? 1
               : -1;
}

int CChunkAead::OpenSslOpen(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed,
                            size_t size, const uint8_t* ad, size_t adSize, uint8_t* plain)
{
    const CSubkey sub(key, nonce);
    // The tag is given before the final step, which compares it in constant time.
    uint8_t tag[kTagSize];
    std::copy(sealed + size, sealed + size + kTagSize, tag);
    if (EVP_CipherInit_ex2(m_pCtx, nullptr, sub.m_key, sub.m_nonce, 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(m_pCtx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize), tag) != 1 ||
        !Update(m_pCtx, nullptr, ad, adSize) || !Update(m_pCtx, plain, sealed, size))
        return -1;
    int got = 0;
    return EVP_CipherFinal_ex(m_pCtx, plain + size, &got) == 1 && got == 0 ? 1 : 0;
}

void CChunkAead::ForgetSubkey()
{
    // One block under the zero key also replaces the last keystream block and the one-time
    // Poly1305 key of the chunk, which the context keeps as well.
    static constexpr uint8_t kZero[64] = {};
    uint8_t scratch[sizeof kZero];
    int got = 0;
    if (m_pCtx != nullptr && (EVP_CipherInit_ex2(m_pCtx, nullptr, kZero, kZero, -1, nullptr) != 1 ||
                              EVP_CipherUpdate(m_pCtx, scratch, &got, kZero, sizeof kZero) != 1))
    {
        // A context that keeps the subkey is not kept: the chunks go through libsodium from here.
        EVP_CIPHER_CTX_free(m_pCtx);
        m_pCtx = nullptr;
    }
}

void CChunkAead::Seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* plain, size_t size,
                      const uint8_t* ad, size_t adSize, uint8_t* sealed)
{
    const int done =
        m_pCtx != nullptr ? OpenSslSeal(key, nonce, plain, size, ad, adSize, sealed) : 0;
    ForgetSubkey();
    if (done == 1)
        return;
    // A cipher that took its key does not fail later (every length fits its int); if it ever
    // did while sealing in place, the plaintext would be gone and nothing could be sealed again.
    if (done < 0 && sealed == plain && size != 0)
        std::abort();
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(sealed, sealed + size, nullptr, plain, size,
                                                        ad, adSize, nullptr, nonce, key);
}

bool CChunkAead::Open(const uint8_t* key, const uint8_t* nonce, const uint8_t* sealed,
                      size_t sealedSize, const uint8_t* ad, size_t adSize, uint8_t* plain)
{
    if (sealedSize < kTagSize)
        return false;
    const size_t size = sealedSize - kTagSize;
    int verified =
        m_pCtx != nullptr ? OpenSslOpen(key, nonce, sealed, size, ad, adSize, plain) : -1;
    ForgetSubkey();
    if (verified < 0)
        verified = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                       plain, nullptr, sealed, size, sealed + size, ad, adSize, nonce, key) == 0;
    if (verified != 1)
        sodium_memzero(plain, size);
    return verified == 1;
}
} // namespace strong
