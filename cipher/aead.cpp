// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/aead.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cassert>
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
    CSubkey(CChunkAead::KeyBytes key, CChunkAead::NonceBytes nonce)
    {
        crypto_core_hchacha20(m_key, nonce.data(), key.data(), nullptr);
        std::fill(m_nonce, m_nonce + 4, uint8_t{0});
        std::copy(nonce.begin() + 16, nonce.end(), m_nonce + 4);
    }
    ~CSubkey() { sodium_memzero(m_key, sizeof m_key); }
    CSubkey(const CSubkey&) = delete;
    CSubkey& operator=(const CSubkey&) = delete;

    uint8_t m_key[crypto_core_hchacha20_OUTPUTBYTES]{};
    uint8_t m_nonce[12]{};
};

// Feeds `in` through EVP_CipherUpdate (out = nullptr: associated data).
bool Update(EVP_CIPHER_CTX* ctx, uint8_t* out, std::span<const uint8_t> in)
{
    const size_t size = in.size();
    for (size_t done = 0; done < size;)
    {
        const size_t n = std::min(kPiece, size - done);
        int got = 0;
        if (EVP_CipherUpdate(ctx, out == nullptr ? nullptr : out + done, &got, in.data() + done,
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

CChunkAead::EOpenSsl CChunkAead::OpenSslSeal(KeyBytes key, NonceBytes nonce,
                                             std::span<const uint8_t> plain,
                                             std::span<const uint8_t> ad, std::span<uint8_t> sealed)
{
    const CSubkey sub(key, nonce);
    if (EVP_CipherInit_ex2(m_pCtx, nullptr, sub.m_key, sub.m_nonce, 1, nullptr) != 1)
        return EOpenSsl::FailedEarly;
    const size_t size = plain.size();
    int got = 0;
    return Update(m_pCtx, nullptr, ad) && Update(m_pCtx, sealed.data(), plain) &&
                   EVP_CipherFinal_ex(m_pCtx, sealed.data() + size, &got) == 1 && got == 0 &&
                   EVP_CIPHER_CTX_ctrl(m_pCtx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize),
                                       sealed.data() + size) == 1
               ? EOpenSsl::Done
               : EOpenSsl::FailedWriting;
}

CChunkAead::EOpenSsl CChunkAead::OpenSslOpen(KeyBytes key, NonceBytes nonce,
                                             std::span<const uint8_t> sealed,
                                             std::span<const uint8_t> ad, std::span<uint8_t> plain)
{
    const CSubkey sub(key, nonce);
    const size_t size = sealed.size() - kTagSize;
    // The tag is given before the final step, which compares it in constant time.
    uint8_t tag[kTagSize];
    std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(size), sealed.end(), tag);
    if (EVP_CipherInit_ex2(m_pCtx, nullptr, sub.m_key, sub.m_nonce, 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(m_pCtx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize), tag) != 1 ||
        !Update(m_pCtx, nullptr, ad) || !Update(m_pCtx, plain.data(), sealed.first(size)))
        return EOpenSsl::FailedWriting;
    int got = 0;
    return EVP_CipherFinal_ex(m_pCtx, plain.data() + size, &got) == 1 && got == 0
               ? EOpenSsl::Done
               : EOpenSsl::NotVerified;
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

void CChunkAead::Seal(KeyBytes key, NonceBytes nonce, std::span<const uint8_t> plain,
                      std::span<const uint8_t> ad, std::span<uint8_t> sealed)
{
    assert(sealed.size() == plain.size() + kTagSize);
    const EOpenSsl done =
        m_pCtx != nullptr ? OpenSslSeal(key, nonce, plain, ad, sealed) : EOpenSsl::FailedEarly;
    ForgetSubkey();
    if (done == EOpenSsl::Done)
        return;
    const size_t size = plain.size();
    // A cipher that took its key does not fail later (every length fits its int); if it ever
    // did while sealing in place, the plaintext would be gone and nothing could be sealed again.
    if (done == EOpenSsl::FailedWriting && sealed.data() == plain.data() && size != 0)
        std::abort();
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        sealed.data(), sealed.data() + size, nullptr, plain.data(), size, ad.data(), ad.size(),
        nullptr, nonce.data(), key.data());
}

CStatus<EChunkOpen> CChunkAead::Open(KeyBytes key, NonceBytes nonce,
                                     std::span<const uint8_t> sealed, std::span<const uint8_t> ad,
                                     std::span<uint8_t> plain)
{
    if (sealed.size() < kTagSize)
        return Fail(EChunkOpen::NoTag);
    const size_t size = sealed.size() - kTagSize;
    assert(plain.size() == size);
    EOpenSsl verified =
        m_pCtx != nullptr ? OpenSslOpen(key, nonce, sealed, ad, plain) : EOpenSsl::FailedEarly;
    ForgetSubkey();
    if (verified == EOpenSsl::FailedEarly || verified == EOpenSsl::FailedWriting)
        verified = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                       plain.data(), nullptr, sealed.data(), size, sealed.data() + size, ad.data(),
                       ad.size(), nonce.data(), key.data()) == 0
                       ? EOpenSsl::Done
                       : EOpenSsl::NotVerified;
    if (verified != EOpenSsl::Done)
    {
        sodium_memzero(plain.data(), size);
        return Fail(EChunkOpen::NotVerified);
    }
    return Success();
}
} // namespace strong
