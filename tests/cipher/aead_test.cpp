// SPDX-License-Identifier: GPL-3.0-or-later
// The chunk cipher of the Strong level (OpenSSL's ChaCha20-Poly1305 under an HChaCha20 subkey)
// against libsodium's XChaCha20-Poly1305: the same sealed bytes for random keys, nonces,
// associated data and lengths; each opens what the other sealed; any flipped bit is refused; no
// chunk's subkey is left in OpenSSL's memory.

#include "cipher/aead.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A key and a nonce of the test's vectors, as the cipher takes them.
strong::CChunkAead::KeyBytes KeyOf(const Bytes& key)
{
    return strong::CChunkAead::KeyBytes(key.data(), strong::CChunkAead::kKeySize);
}
strong::CChunkAead::NonceBytes NonceOf(const Bytes& nonce)
{
    return strong::CChunkAead::NonceBytes(nonce.data(), strong::CChunkAead::kNonceSize);
}
using strong::CChunkAead;

// Every block OpenSSL holds, so that a test can look through all of its memory. OpenSSL takes
// its allocator only before its first allocation: set while the test program starts.
std::mutex& HeapMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::unordered_map<const void*, size_t>& LiveBlocks()
{
    static std::unordered_map<const void*, size_t> s_blocks;
    return s_blocks;
}

void* TrackedMalloc(size_t size, const char*, int)
{
    void* p = std::malloc(size);
    if (p != nullptr)
    {
        const std::lock_guard lock(HeapMutex());
        LiveBlocks()[p] = size;
    }
    return p;
}

void* TrackedRealloc(void* old, size_t size, const char*, int)
{
    void* p = std::realloc(old, size);
    if (p != nullptr || size == 0)
    {
        const std::lock_guard lock(HeapMutex());
        LiveBlocks().erase(old);
        if (p != nullptr)
            LiveBlocks()[p] = size;
    }
    return p;
}

void TrackedFree(void* p, const char*, int)
{
    {
        const std::lock_guard lock(HeapMutex());
        LiveBlocks().erase(p);
    }
    std::free(p);
}

const bool s_bTrackingOpenSsl =
    CRYPTO_set_mem_functions(TrackedMalloc, TrackedRealloc, TrackedFree) == 1;

// How many times `pattern` is found in the memory OpenSSL holds.
size_t CountInOpenSslMemory(const std::vector<uint8_t>& pattern)
{
    const std::lock_guard lock(HeapMutex());
    size_t count = 0;
    for (const auto& [block, size] : LiveBlocks())
    {
        const auto* begin = static_cast<const uint8_t*>(block);
        const auto* end = begin + size;
        for (auto at = std::search(begin, end, pattern.begin(), pattern.end()); at != end;
             at = std::search(at + 1, end, pattern.begin(), pattern.end()))
            ++count;
    }
    return count;
}

struct CCase
{
    size_t size;
    size_t adSize;
};

// Empty, odd and block-edge lengths (ChaCha20 works in 64-byte blocks, Poly1305 in 16), a whole
// chunk of the format and one byte on either side, with no, short and header-sized data.
const CCase kCases[] = {
    {0, 0},    {0, 116},  {1, 0},    {15, 1},   {16, 16},     {17, 17},   {63, 0},     {64, 5},
    {65, 116}, {127, 31}, {1000, 0}, {4097, 3}, {65535, 116}, {65536, 0}, {65537, 15},
};

Bytes Random(std::mt19937& rng, size_t size)
{
    Bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// libsodium's seal: the ciphertext, then the tag.
Bytes SodiumSeal(const Bytes& key, const Bytes& nonce, const Bytes& plain, const Bytes& ad)
{
    Bytes sealed(plain.size() + CChunkAead::kTagSize);
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        sealed.data(), sealed.data() + plain.size(), nullptr, plain.data(), plain.size(), ad.data(),
        ad.size(), nullptr, nonce.data(), key.data());
    return sealed;
}

bool SodiumOpen(const Bytes& key, const Bytes& nonce, const Bytes& sealed, const Bytes& ad,
                Bytes& plain)
{
    const size_t size = sealed.size() - CChunkAead::kTagSize;
    plain.assign(size, 0);
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
               plain.data(), nullptr, sealed.data(), size, sealed.data() + size, ad.data(),
               ad.size(), nonce.data(), key.data()) == 0;
}

class CChunkAeadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        // Otherwise every figure below would compare libsodium with itself.
        ASSERT_TRUE(m_aead.UsesOpenSsl());
    }

    Bytes Seal(const Bytes& key, const Bytes& nonce, const Bytes& plain, const Bytes& ad)
    {
        Bytes sealed(plain.size() + CChunkAead::kTagSize, 0xA5);
        m_aead.Seal(KeyOf(key), NonceOf(nonce), plain, ad, sealed);
        return sealed;
    }

    bool Open(const Bytes& key, const Bytes& nonce, const Bytes& sealed, const Bytes& ad,
              Bytes& plain)
    {
        plain.assign(sealed.size() - CChunkAead::kTagSize, 0xA5);
        return m_aead.Open(KeyOf(key), NonceOf(nonce), sealed, ad, plain).Ok();
    }

    CChunkAead m_aead; // one context for every chunk, as the format's passes use it
    std::mt19937 m_rng{20261213};
};

TEST_F(CChunkAeadTest, SealsTheSameBytesAsLibsodiumAndEachOpensTheOther)
{
    for (int round = 0; round < 3; ++round)
    {
        for (const CCase& c : kCases)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << c.size << " bytes, "
                                            << c.adSize << " bytes of AD");
            const Bytes key = Random(m_rng, CChunkAead::kKeySize);
            const Bytes nonce = Random(m_rng, CChunkAead::kNonceSize);
            const Bytes plain = Random(m_rng, c.size);
            const Bytes ad = Random(m_rng, c.adSize);

            const Bytes ours = Seal(key, nonce, plain, ad);
            const Bytes theirs = SodiumSeal(key, nonce, plain, ad);
            ASSERT_TRUE(ours == theirs);

            Bytes opened;
            ASSERT_TRUE(Open(key, nonce, theirs, ad, opened));
            EXPECT_TRUE(opened == plain);
            ASSERT_TRUE(SodiumOpen(key, nonce, ours, ad, opened));
            EXPECT_TRUE(opened == plain);
        }
    }
}

TEST_F(CChunkAeadTest, SealsInPlace)
{
    const Bytes key = Random(m_rng, CChunkAead::kKeySize);
    const Bytes nonce = Random(m_rng, CChunkAead::kNonceSize);
    const Bytes plain = Random(m_rng, 5000);
    Bytes buffer = plain;
    buffer.resize(plain.size() + CChunkAead::kTagSize);
    m_aead.Seal(KeyOf(key), NonceOf(nonce), {buffer.data(), plain.size()}, {}, buffer);
    EXPECT_TRUE(buffer == SodiumSeal(key, nonce, plain, {}));
}

// Every bit of the sealed chunk, the associated data, the nonce and the key matters: a change to
// any one is refused, by this cipher and by libsodium, and nothing of the plaintext is left.
TEST_F(CChunkAeadTest, RefusesEveryFlippedBit)
{
    const Bytes key = Random(m_rng, CChunkAead::kKeySize);
    const Bytes nonce = Random(m_rng, CChunkAead::kNonceSize);
    const Bytes plain = Random(m_rng, 45);
    const Bytes ad = Random(m_rng, 20);
    const Bytes sealed = Seal(key, nonce, plain, ad);

    auto expectRefused = [&](const Bytes& k, const Bytes& n, const Bytes& s, const Bytes& a)
    {
        Bytes opened;
        EXPECT_FALSE(Open(k, n, s, a, opened));
        EXPECT_TRUE(opened == Bytes(opened.size(), 0)) << "the plaintext was not wiped";
        EXPECT_FALSE(SodiumOpen(k, n, s, a, opened));
    };
    struct CPart
    {
        const char* name;
        const Bytes& bytes;
    };
    for (const CPart& part :
         {CPart{"sealed", sealed}, CPart{"ad", ad}, CPart{"nonce", nonce}, CPart{"key", key}})
    {
        for (size_t bit = 0; bit < part.bytes.size() * 8; ++bit)
        {
            SCOPED_TRACE(testing::Message() << part.name << " bit " << bit);
            Bytes changed = part.bytes;
            changed[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            const bool s = &part.bytes == &sealed, a = &part.bytes == &ad,
                       n = &part.bytes == &nonce;
            expectRefused(s || a || n ? key : changed, n ? changed : nonce, s ? changed : sealed,
                          a ? changed : ad);
        }
    }
    // Cut by a byte, one byte more, or shorter than a tag.
    Bytes opened;
    expectRefused(key, nonce, Bytes(sealed.begin(), sealed.end() - 1), ad);
    Bytes longer = sealed;
    longer.push_back(0);
    expectRefused(key, nonce, longer, ad);
    uint8_t out[1] = {0};
    const auto shortOne =
        m_aead.Open(KeyOf(key), NonceOf(nonce), {sealed.data(), CChunkAead::kTagSize - 1}, {}, out);
    ASSERT_FALSE(shortOne.Ok());
    EXPECT_EQ(shortOne.Error(), strong::EChunkOpen::NoTag);
    // And the unchanged chunk still opens on the same context after all those failures.
    ASSERT_TRUE(Open(key, nonce, sealed, ad, opened));
    EXPECT_TRUE(opened == plain);
}

// The subkey of a chunk (HChaCha20 of the file key and the nonce) is not left in OpenSSL's
// memory after the chunk is sealed or opened, or fails to open, nor is any keystream block drawn
// from it (the first is the chunk's one-time Poly1305 key): the context a thread keeps for its
// next chunks holds nothing of a file's keys, however long it waits.
TEST_F(CChunkAeadTest, LeavesNoSubkeyInOpenSslsMemory)
{
    ASSERT_TRUE(s_bTrackingOpenSsl) << "OpenSSL allocated before its memory could be tracked";
    const Bytes key = Random(m_rng, CChunkAead::kKeySize);
    const Bytes nonce = Random(m_rng, CChunkAead::kNonceSize);
    const Bytes plain = Random(m_rng, 1000);
    Bytes subkey(crypto_core_hchacha20_OUTPUTBYTES);
    crypto_core_hchacha20(subkey.data(), nonce.data(), key.data(), nullptr);
    // The keystream of the chunk: block 0 gives the Poly1305 key, blocks 1 to 16 the data.
    uint8_t ietfNonce[12] = {};
    std::copy(nonce.begin() + 16, nonce.end(), ietfNonce + 4);
    Bytes keystream(64 * 17);
    crypto_stream_chacha20_ietf(keystream.data(), keystream.size(), ietfNonce, subkey.data());
    const auto keystreamFound = [&keystream]
    {
        size_t count = 0;
        for (size_t block = 0; block < keystream.size(); block += 64)
            count += CountInOpenSslMemory(
                Bytes(keystream.begin() + block, keystream.begin() + block + 16));
        return count;
    };

    // The scan finds a key that a context holds.
    {
        EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        const uint8_t iv[12] = {};
        ASSERT_EQ(EVP_CipherInit_ex2(ctx, cipher, subkey.data(), iv, 1, nullptr), 1);
        EXPECT_GE(CountInOpenSslMemory(subkey), 1u);
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(cipher);
    }

    const Bytes sealed = Seal(key, nonce, plain, {});
    EXPECT_EQ(CountInOpenSslMemory(subkey), 0u) << "after sealing";
    EXPECT_EQ(keystreamFound(), 0u) << "after sealing";
    Bytes opened;
    ASSERT_TRUE(Open(key, nonce, sealed, {}, opened));
    EXPECT_EQ(CountInOpenSslMemory(subkey), 0u) << "after opening";
    EXPECT_EQ(keystreamFound(), 0u) << "after opening";
    Bytes changed = sealed;
    changed.back() ^= 1;
    EXPECT_FALSE(Open(key, nonce, changed, {}, opened));
    EXPECT_EQ(CountInOpenSslMemory(subkey), 0u) << "after a chunk that did not open";
    EXPECT_EQ(keystreamFound(), 0u) << "after a chunk that did not open";
}
} // namespace
