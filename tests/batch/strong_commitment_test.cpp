// SPDX-License-Identifier: GPL-3.0-or-later
// Version 2 of the Strong level commits to the file key. Without the commitment, a file can be
// made whose every chunk verifies under two keys (Poly1305 is linear in the ciphertext for a
// known key): the tags alone do not tell which password a file was made with. This test makes
// such a file, shows that its tags verify under the keys of two passwords, and that the program
// refuses it under the password its header does not commit to, before opening any chunk.
// It also holds the refusals of files the reader does not open, with the user's texts.

#include "cipher/binary_cipher.h"
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "documents/crypt_messages.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <deque>

namespace fs = std::filesystem;

namespace
{
// --- arithmetic modulo p = 2^130 - 5, in five limbs of 26 bits -------------------------------

struct CFe
{
    std::array<uint64_t, 5> l{};
};

constexpr uint64_t kMask26 = (uint64_t{1} << 26) - 1;

CFe Carry(CFe a)
{
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 4; ++i)
        {
            a.l[i + 1] += a.l[i] >> 26;
            a.l[i] &= kMask26;
        }
        a.l[0] += (a.l[4] >> 26) * 5;
        a.l[4] &= kMask26;
    }
    return a;
}

// The canonical value, below p.
CFe Canonical(CFe a)
{
    a = Carry(a);
    // a - p = a + 5 - 2^130: take it when it does not borrow.
    CFe b = a;
    b.l[0] += 5;
    for (int i = 0; i < 4; ++i)
    {
        b.l[i + 1] += b.l[i] >> 26;
        b.l[i] &= kMask26;
    }
    if (b.l[4] >> 26)
    {
        b.l[4] &= kMask26;
        return b;
    }
    return a;
}

CFe Add(const CFe& a, const CFe& b)
{
    CFe r;
    for (int i = 0; i < 5; ++i)
        r.l[i] = a.l[i] + b.l[i];
    return Carry(r);
}

CFe Sub(const CFe& a, const CFe& b)
{
    // a + 2p - b, with b carried below 2^26 per limb.
    const CFe c = Carry(b);
    const uint64_t twoP[5] = {2 * (kMask26 - 4), 2 * kMask26, 2 * kMask26, 2 * kMask26,
                              2 * kMask26};
    CFe r;
    for (int i = 0; i < 5; ++i)
        r.l[i] = a.l[i] + twoP[i] - c.l[i];
    return Carry(r);
}

CFe Mul(const CFe& x, const CFe& y)
{
    const CFe a = Carry(x), b = Carry(y);
    const auto& A = a.l;
    const auto& B = b.l;
    CFe d;
    d.l[0] = A[0] * B[0] + 5 * (A[1] * B[4] + A[2] * B[3] + A[3] * B[2] + A[4] * B[1]);
    d.l[1] = A[0] * B[1] + A[1] * B[0] + 5 * (A[2] * B[4] + A[3] * B[3] + A[4] * B[2]);
    d.l[2] = A[0] * B[2] + A[1] * B[1] + A[2] * B[0] + 5 * (A[3] * B[4] + A[4] * B[3]);
    d.l[3] = A[0] * B[3] + A[1] * B[2] + A[2] * B[1] + A[3] * B[0] + 5 * (A[4] * B[4]);
    d.l[4] = A[0] * B[4] + A[1] * B[3] + A[2] * B[2] + A[3] * B[1] + A[4] * B[0];
    return Carry(d);
}

CFe Inverse(const CFe& a)
{
    // a^(p-2); p - 2 = 2^130 - 7: bits 0, 3..129 set, bits 1 and 2 clear.
    CFe result;
    result.l[0] = 1;
    CFe base = a;
    for (int bit = 0; bit < 130; ++bit)
    {
        if (bit != 1 && bit != 2)
            result = Mul(result, base);
        base = Mul(base, base);
    }
    return result;
}

// Little-endian bytes (up to 17) to a number, and back (17 bytes of the canonical value).
CFe FromBytes(const uint8_t* p, size_t n)
{
    CFe r;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t bit = 8 * i;
        r.l[bit / 26] |= (uint64_t{p[i]} << (bit % 26)) & kMask26;
        if (bit % 26 > 18 && bit / 26 + 1 < 5)
            r.l[bit / 26 + 1] |= uint64_t{p[i]} >> (26 - bit % 26);
    }
    return r;
}

std::array<uint8_t, 17> ToBytes(const CFe& x)
{
    const CFe c = Canonical(x);
    std::array<uint8_t, 17> out{};
    for (size_t bit = 0; bit < 130; ++bit)
    {
        if ((c.l[bit / 26] >> (bit % 26)) & 1)
            out[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    return out;
}

// A 16-byte block as Poly1305 reads it: the block plus 2^128.
CFe BlockValue(const uint8_t* block)
{
    uint8_t b[17];
    std::copy(block, block + 16, b);
    b[16] = 1;
    return FromBytes(b, 17);
}

// --- Poly1305 of XChaCha20-Poly1305 (IETF) ------------------------------------------------

struct CPolyKey
{
    CFe r;
    std::array<uint8_t, 16> s{};
};

CPolyKey PolyKeyOf(const strong::CKey& key, const std::array<uint8_t, strong::kNonceSize>& nonce)
{
    uint8_t subkey[32];
    crypto_core_hchacha20(subkey, nonce.data(), key.bytes.data(), nullptr);
    uint8_t nonce12[12] = {};
    std::copy(nonce.begin() + 16, nonce.end(), nonce12 + 4);
    uint8_t block[64];
    crypto_stream_chacha20_ietf(block, sizeof block, nonce12, subkey);
    static const uint8_t clamp[16] = {0xff, 0xff, 0xff, 0x0f, 0xfc, 0xff, 0xff, 0x0f,
                                      0xfc, 0xff, 0xff, 0x0f, 0xfc, 0xff, 0xff, 0x0f};
    uint8_t r[16];
    for (int i = 0; i < 16; ++i)
        r[i] = block[i] & clamp[i];
    CPolyKey pk;
    pk.r = FromBytes(r, 16);
    std::copy(block + 16, block + 32, pk.s.begin());
    return pk;
}

// The blocks Poly1305 reads: the associated data and the cipher text, each padded to 16 bytes,
// then their lengths.
std::vector<std::array<uint8_t, 16>> PolyBlocks(const std::string& ad, const std::string& ct)
{
    std::vector<std::array<uint8_t, 16>> blocks;
    for (const std::string* part : {&ad, &ct})
    {
        for (size_t at = 0; at < part->size(); at += 16)
        {
            std::array<uint8_t, 16> b{};
            for (size_t i = 0; i < 16 && at + i < part->size(); ++i)
                b[i] = static_cast<uint8_t>((*part)[at + i]);
            blocks.push_back(b);
        }
    }
    std::array<uint8_t, 16> lengths{};
    for (int i = 0; i < 8; ++i)
    {
        lengths[i] = static_cast<uint8_t>(uint64_t{ad.size()} >> (8 * i));
        lengths[8 + i] = static_cast<uint8_t>(uint64_t{ct.size()} >> (8 * i));
    }
    blocks.push_back(lengths);
    return blocks;
}

// Cipher text of `blocks` 16-byte blocks (at least 2) with one tag that verifies under both keys
// for `ad` and `nonce`; its last two blocks are solved for, the others are random.
bool ForgeTwoKeyChunk(const strong::CKey& k1, const strong::CKey& k2,
                      const std::array<uint8_t, strong::kNonceSize>& nonce, const std::string& ad,
                      size_t blocks, std::string& sealed)
{
    const CPolyKey key[2] = {PolyKeyOf(k1, nonce), PolyKeyOf(k2, nonce)};
    std::string ct(16 * blocks, '\0');
    const size_t adBlocks = (ad.size() + 15) / 16;
    const size_t xAt = adBlocks + blocks - 2, yAt = adBlocks + blocks - 1;
    for (int attempt = 0; attempt < 4096; ++attempt)
    {
        randombytes_buf(ct.data(), ct.size() - 32);
        std::fill(ct.end() - 32, ct.end(), '\0'); // the free blocks count as 2^128 alone
        const auto poly = PolyBlocks(ad, ct);
        const size_t n = poly.size();
        CFe fixed[2], a[2], b[2];
        for (int j = 0; j < 2; ++j)
        {
            // h = sum of m_i r^(n-i), Horner's rule; the free blocks' coefficients apart.
            CFe h;
            for (size_t i = 0; i < n; ++i)
                h = Mul(Add(h, BlockValue(poly[i].data())), key[j].r);
            fixed[j] = h;
            CFe power = key[j].r; // r^(n - i) for i = n - 1
            for (size_t i = n - 1;; --i)
            {
                if (i == xAt)
                    a[j] = power;
                if (i == yAt)
                    b[j] = power;
                if (i == 0)
                    break;
                power = Mul(power, key[j].r);
            }
        }
        uint8_t tag[16];
        randombytes_buf(tag, sizeof tag);
        const CFe det = Sub(Mul(a[0], b[1]), Mul(a[1], b[0]));
        const CFe detInverse = Inverse(det);
        // h_j + s_j = tag (mod 2^128): h_j = (tag - s_j mod 2^128) + k_j 2^128, below p.
        for (int k0 = 0; k0 < 4; ++k0)
        {
            for (int k1i = 0; k1i < 4; ++k1i)
            {
                CFe target[2];
                bool fits = true;
                for (int j = 0; j < 2; ++j)
                {
                    uint8_t t[17] = {};
                    int borrow = 0;
                    for (int i = 0; i < 16; ++i)
                    {
                        const int v = tag[i] - key[j].s[i] - borrow;
                        t[i] = static_cast<uint8_t>(v & 0xFF);
                        borrow = v < 0 ? 1 : 0;
                    }
                    t[16] = static_cast<uint8_t>(j == 0 ? k0 : k1i);
                    const auto canonical = ToBytes(FromBytes(t, 17));
                    fits = fits && std::equal(t, t + 17, canonical.begin());
                    target[j] = FromBytes(t, 17);
                }
                if (!fits)
                    continue;
                const CFe e0 = Sub(target[0], fixed[0]), e1 = Sub(target[1], fixed[1]);
                const CFe x = Mul(Sub(Mul(e0, b[1]), Mul(e1, b[0])), detInverse);
                const CFe y = Mul(Sub(Mul(a[0], e1), Mul(a[1], e0)), detInverse);
                const auto xb = ToBytes(x), yb = ToBytes(y);
                if (xb[16] != 0 || yb[16] != 0)
                    continue;
                std::copy(xb.begin(), xb.begin() + 16, ct.end() - 32);
                std::copy(yb.begin(), yb.begin() + 16, ct.end() - 16);
                sealed = ct + std::string(reinterpret_cast<char*>(tag), 16);
                return true;
            }
        }
    }
    return false;
}

const std::string kFirst = "correct horse";
const std::string kSecond = "battery staple";

// Both passwords' keys for one header: the same salts and nonce prefix.
std::deque<std::string> FixedRandomness()
{
    return {std::string(16, '\x11'), std::string(32, '\x22'), std::string(16, '\x33')};
}

class CStrongCommitmentTest : public CFileJobTest
{
protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    void KeysOf(const std::string& password, strong::CHeader& header, strong::CKey& key)
    {
        std::deque<std::string> randomness = FixedRandomness();
        strong::CKeys keys(password, strong::kMinKdf,
                           [&randomness](std::span<uint8_t> out)
                           {
                               std::copy(randomness.front().begin(),
                                         randomness.front().begin() +
                                             static_cast<std::ptrdiff_t>(out.size()),
                                         out.begin());
                               randomness.pop_front();
                           });
        ASSERT_EQ(keys.NewFile(strong::EKind::File, header, key), strong::EStatus::Ok);
    }
};

TEST_F(CStrongCommitmentTest, AFileWhoseTagsVerifyUnderTwoPasswordsOpensUnderNeither)
{
    strong::CHeader h1, h2;
    strong::CKey k1, k2;
    KeysOf(kFirst, h1, k1);
    KeysOf(kSecond, h2, k2);
    ASSERT_EQ(h1.batchSalt, h2.batchSalt);
    ASSERT_EQ(h1.noncePrefix, h2.noncePrefix);
    ASSERT_NE(h1.commitment, h2.commitment);

    // The file carries the first password's commitment; every chunk is forged for both keys.
    const auto head = h1.Serialize();
    const std::string ad(reinterpret_cast<const char*>(head.data()), head.size());
    std::string first, data;
    ASSERT_TRUE(ForgeTwoKeyChunk(k1, k2, strong::ChunkNonce(h1, 0, false), ad,
                                 strong::kNameRecordSize / 16, first));
    ASSERT_TRUE(ForgeTwoKeyChunk(k1, k2, strong::ChunkNonce(h1, 1, true), "", 2, data));

    // Without the commitment, the tags alone accept both passwords: two different name records
    // and two different contents.
    const auto* f = reinterpret_cast<const uint8_t*>(first.data());
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    std::string names[2], contents[2];
    const strong::CKey* keys[2] = {&k1, &k2};
    for (int j = 0; j < 2; ++j)
    {
        names[j].resize(strong::kNameRecordSize);
        contents[j].resize(32);
        EXPECT_TRUE(strong::OpenChunk(*keys[j], strong::ChunkNonce(h1, 0, false), {f, first.size()},
                                      head,
                                      {reinterpret_cast<uint8_t*>(names[j].data()),
                                       first.size() - strong::kTagSize})
                        .Ok());
        EXPECT_TRUE(strong::OpenChunk(*keys[j], strong::ChunkNonce(h1, 1, true), {d, data.size()},
                                      {},
                                      {reinterpret_cast<uint8_t*>(contents[j].data()),
                                       data.size() - strong::kTagSize})
                        .Ok());
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(contents[0], contents[1]);

    // With it, the second password is refused as wrong before any chunk is opened, and nothing
    // is written under either password.
    const std::string image = ad + first + data;
    Make("crafted.vbn", image);
    strong::CHeader parsed;
    ASSERT_EQ(strong::CHeader::Parse({reinterpret_cast<const uint8_t*>(image.data()), image.size()},
                                     parsed),
              strong::EStatus::Ok);
    strong::CKeys second(kSecond, strong::kMinKdf);
    strong::CKey key;
    EXPECT_EQ(second.KeyFor(parsed, key), strong::EStatus::WrongPassword);

    m_ctx.m_pStrongKeys = &second;
    EXPECT_FALSE(DecryptFileAndReport(PathOf("crafted.vbn"), kSecond, m_ctx));
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_EQ(m_ui.m_notices[0], PathOf("crafted.vbn") +
                                     "\r\n\r\nfailed to decrypt.\r\nThe password is wrong, or the "
                                     "file was changed after it was encrypted.");
    strong::CKeys firstKeys(kFirst, strong::kMinKdf);
    m_ctx.m_pStrongKeys = &firstKeys;
    // The first password's record is noise where the second's solved blocks are: not a name.
    EXPECT_FALSE(DecryptFileAndReport(PathOf("crafted.vbn"), kFirst, m_ctx));
    EXPECT_EQ(Listing(), std::vector<std::string>{"crafted.vbn"});
}

// --- what the reader refuses, and what it tells ----------------------------------------------

std::string SetU32(std::string bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

TEST_F(CStrongCommitmentTest, FilesTheReaderDoesNotOpenAreNamedForWhatTheyAre)
{
    strong::CKeys keys(kFirst, strong::kMinKdf);
    m_ctx.m_pStrongKeys = &keys;
    ASSERT_TRUE(
        EncryptAndReport(Make("a.txt", "abc"), {ELevel::Strong, false, false}, kFirst, m_ctx));
    const std::string vbn = ReadFileBytes(Dir() / "a_.txt.vbn");
    std::string vlt;
    ASSERT_EQ(strong::SealText(keys, "abc", vlt), strong::EStatus::Ok);
    const std::string prefix = "\r\n\r\nfailed to decrypt.\r\nThe file ";

    struct CCase
    {
        const char* what;
        std::string bytes;
        std::string notice; // after the path and the prefix
    };
    const CCase cases[] = {
        {"version 1",
         [&]
         {
             std::string b = vbn;
             b[8] = 1;
             return b;
         }(),
         "was written in the first Strong format (version 1), which has no key commitment and is "
         "no longer opened."},
        {"version 1, shorter than a header",
         [&]
         {
             std::string b = vbn.substr(0, 100);
             b[8] = 1;
             return b;
         }(),
         "was written in the first Strong format (version 1), which has no key commitment and is "
         "no longer opened."},
        {"a later version",
         [&]
         {
             std::string b = vbn;
             b[8] = 3;
             return b;
         }(),
         "was written by a newer version of Scrivel or is in an unknown format."},
        {"a later key derivation",
         [&]
         {
             std::string b = vbn;
             b[10] = 3;
             return b;
         }(),
         "was written by a newer version of Scrivel or is in an unknown format."},
        {"lanes with 8 KiB, less than 8 KiB for each of the 4 lanes",
         [&]
         {
             std::string b = SetU32(vbn, 16, 8);
             b[10] = 2;
             return b;
         }(),
         "is damaged: it asks for less key derivation work than Argon2id takes (at least 1 pass "
         "and 8 KiB of memory for each lane)."},
        {"no passes", SetU32(vbn, 12, 0),
         "is damaged: it asks for less key derivation work than Argon2id takes (at least 1 pass "
         "and 8 KiB of memory for each lane)."},
        {"4 KiB", SetU32(vbn, 16, 4),
         "is damaged: it asks for less key derivation work than Argon2id takes (at least 1 pass "
         "and 8 KiB of memory for each lane)."},
        {"11 passes", SetU32(vbn, 12, 11),
         "asks for more key derivation work than Scrivel ever does (at most 10 passes and 1 GiB "
         "of memory)."},
        {"an unknown kind",
         [&]
         {
             std::string b = vbn;
             b[9] = 3;
             return b;
         }(),
         "was written by a newer version of Scrivel or is in an unknown format."},
        {"a text document", vlt,
         "is an encrypted text document (.vlt), not an encrypted file: open it in the editor or "
         "with scrivel-cli decrypt-text."},
        // The kind is told before the header's length and the cost are judged.
        {"a text document shorter than a header", vlt.substr(0, 60),
         "is an encrypted text document (.vlt), not an encrypted file: open it in the editor or "
         "with scrivel-cli decrypt-text."},
        {"a text document asking for 11 passes", SetU32(vlt, 12, 11),
         "is an encrypted text document (.vlt), not an encrypted file: open it in the editor or "
         "with scrivel-cli decrypt-text."},
        {"a cut header", vbn.substr(0, 60), "is damaged: its length is not one Scrivel writes."},
    };
    const int before = keys.Derivations();
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ui.m_notices.clear();
        const std::string path = Make("f.vbn", c.bytes);
        EXPECT_FALSE(DecryptFileAndReport(path, kFirst, m_ctx));
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_EQ(m_ui.m_notices[0], path + prefix + c.notice);
        fs::remove(path);
    }
    EXPECT_EQ(keys.Derivations(), before);

    // The text side: a .vbn given as a text document, and an old text document.
    struct CTextCase
    {
        const char* what;
        std::string bytes;
        ECodeStringStatus status;
        std::string message;
    };
    const CTextCase textCases[] = {
        {"a .vbn", vbn, ECodeStringStatus::NotATextDocument,
         "This is a binary-encrypted file (.vbn), not an encrypted text document: decrypt it with "
         "Binary Encryption > Decrypt Files or scrivel-cli decrypt."},
        {"a .vbn shorter than a header", vbn.substr(0, 60), ECodeStringStatus::NotATextDocument,
         "This is a binary-encrypted file (.vbn), not an encrypted text document: decrypt it with "
         "Binary Encryption > Decrypt Files or scrivel-cli decrypt."},
        {"a .vbn asking for 11 passes", SetU32(vbn, 12, 11), ECodeStringStatus::NotATextDocument,
         "This is a binary-encrypted file (.vbn), not an encrypted text document: decrypt it with "
         "Binary Encryption > Decrypt Files or scrivel-cli decrypt."},
        {"version 1",
         [&]
         {
             std::string b = vlt;
             b[8] = 1;
             return b;
         }(),
         ECodeStringStatus::OldStrongVersion,
         "The encrypted text document was written in the first Strong format (version 1), which "
         "has no key commitment and is no longer opened."},
        {"no passes", SetU32(vlt, 12, 0), ECodeStringStatus::BadCost,
         "The encrypted text document is damaged: it asks for less key derivation work than "
         "Argon2id takes."},
    };
    for (const CTextCase& c : textCases)
    {
        SCOPED_TRACE(c.what);
        CCodeString record;
        EXPECT_EQ(record.LoadFrom(c.bytes), c.status);
        EXPECT_EQ(CodeStringMessage(c.status), c.message);
    }
}

TEST_F(CStrongCommitmentTest, ACostlyFileIsOpenedOnlyWithConsentAskedOncePerCost)
{
    // 13 passes over 64 MiB: more than 4 times the default work (3 passes over 64 MiB); 1 pass
    // over 256 MiB and 1 KiB: more than 4 times its memory.
    EXPECT_TRUE(strong::NeedsConsent({13, 64 * 1024}));
    EXPECT_FALSE(strong::NeedsConsent({12, 64 * 1024}));
    EXPECT_TRUE(strong::NeedsConsent({1, 256 * 1024 + 1}));
    EXPECT_FALSE(strong::NeedsConsent({3, 256 * 1024}));
    EXPECT_FALSE(strong::NeedsConsent(strong::kDefaultKdf));

    // Small enough for a test, yet beyond the consent line: 4 passes over 200 MiB.
    const strong::CKdfParams costly{4, 200 * 1024};
    ASSERT_TRUE(strong::NeedsConsent(costly));
    strong::CKeys writer(kFirst, costly);
    std::string image;
    ASSERT_EQ(strong::SealText(writer, "costly", image), strong::EStatus::Ok);

    CSecretString plain;
    strong::CKeys refusing(kFirst, strong::kMinKdf);
    EXPECT_EQ(strong::OpenText(refusing, image, plain), strong::EStatus::Costly);
    EXPECT_EQ(refusing.Derivations(), 0);

    int asked = 0;
    strong::CKeys asking(kFirst, strong::kMinKdf);
    const strong::CostlyConsent consent = [&asked, costly](strong::CKdfParams kdf)
    {
        EXPECT_EQ(kdf, costly);
        ++asked;
        return true;
    };
    ASSERT_EQ(strong::OpenText(asking, image, plain, consent), strong::EStatus::Ok);
    EXPECT_EQ(plain.str(), "costly");
    ASSERT_EQ(strong::OpenText(asking, image, plain, consent), strong::EStatus::Ok);
    EXPECT_EQ(asked, 1);

    CCodeString record;
    ASSERT_EQ(record.LoadFrom(image), ECodeStringStatus::Ok);
    strong::CKdfParams kdf;
    ASSERT_TRUE(record.NeedsCostlyConsent(&kdf));
    EXPECT_EQ(kdf, costly);
    std::string out(7, '\x55');
    EXPECT_EQ(record.Decrypt(kFirst, out), ECodeStringStatus::CostlyRefused);
    record.AllowCostlyKdf(true);
    ASSERT_EQ(record.Decrypt(kFirst, out), ECodeStringStatus::Ok);
    EXPECT_EQ(out, std::string("costly") + '\0');
}
} // namespace
