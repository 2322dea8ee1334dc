// SPDX-License-Identifier: GPL-3.0-or-later
// The Strong level's known-answer vectors (tests/data/strong): the writer reproduces them
// byte for byte from their inputs, a decoder written from the format's description alone
// (libsodium calls, and libargon2's for the key derivation in lanes; none of the program's code)
// opens them, and the program opens them.

#include "cipher/binary_cipher.h"
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace
{
struct CVector
{
    // Each vector is a set of named fields read from the data file; later keys on the same vector
    // overwrite earlier ones.
    std::map<std::string, std::string> fields;
    // Returns a shared static empty string for a missing key, so optional fields such as kdf,
    // plain_pattern or name read as empty rather than throwing.
    const std::string& operator[](const std::string& key) const
    {
        static const std::string none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
};

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Takes two hex digits per byte, so "0aff" gives the bytes 0x0a and 0xff; a trailing odd digit
    // is dropped and an empty string gives an empty result.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<CVector> ReadVectors(const char* fileName)
{
    std::ifstream in(TestDataDir() / "strong" / fileName);
    std::vector<CVector> vectors;
    std::string line;
    bool open = false;
    // Consecutive "key = value" lines form one vector; a blank line or a line starting with '#'
    // closes it, so the next field line starts a new vector.
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
        {
            open = false;
            continue;
        }
        const size_t eq = line.find(" = ");
        const std::string key = line.substr(0, eq);
        // A line that ends right after the separator gives an empty value.
        const std::string value = eq + 3 <= line.size() ? line.substr(eq + 3) : std::string();
        if (!open)
            vectors.emplace_back();
        open = true;
        vectors.back().fields[key] = value;
    }
    return vectors;
}

// The key derivation id; vectors.txt predates the field and holds only id 1.
uint8_t KdfOf(const CVector& v)
{
    // A missing kdf field counts as id 1; otherwise the decimal value is narrowed to one byte.
    return static_cast<uint8_t>(v["kdf"].empty() ? 1 : std::stoul(v["kdf"]));
}

std::string PlainOf(const CVector& v)
{
    // Without plain_pattern the plaintext is given in hex; with it, only a length is stored and
    // the bytes are generated.
    if (v["plain_pattern"].empty())
        return FromHex(v["plain"]);
    std::string out(std::stoul(v["plain_pattern"]), '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>((7 * i + 3) & 0xFF);
    return out;
}

// --- an independent decoder -------------------------------------------------------------------

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    // Little-endian: the byte at at+3 is shifted in first and ends highest, so the bytes 02 00 00
    // 00 read as 2.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

struct CDecoded
{
    std::string batchSalt, fileSalt, noncePrefix, commitment, name, plain;
    uint32_t ops = 0, memKiB = 0;
    int kind = 0, kdf = 0;
};

bool Open(const std::string& key, const std::string& prefix, uint64_t counter, bool last,
          const std::string& sealed, const std::string& ad, std::string& plain)
{
    std::string nonce = prefix;
    // The 24-byte nonce is the 16-byte prefix, then the counter's low 7 bytes most significant
    // first, then a final byte of 1 on the last chunk and 0 otherwise; a chunk moved to another
    // position or marked last wrongly therefore fails.
    for (int i = 6; i >= 0; --i)
        nonce += static_cast<char>((counter >> (8 * i)) & 0xFF);
    nonce += static_cast<char>(last ? 1 : 0);
    // The plaintext is the sealed size less the 16-byte tag; callers check that at least 16 bytes
    // are present before calling.
    plain.assign(sealed.size() - 16, '\0');
    unsigned long long got = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               reinterpret_cast<unsigned char*>(plain.data()), &got, nullptr,
               reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
               reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
               reinterpret_cast<const unsigned char*>(nonce.data()),
               reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

// Follows the format's description step by step; false at the first thing that does not hold.
bool Decode(const std::string& file, const std::string& password, CDecoded& out)
{
    // The fixed header is 116 bytes (20 of fields, 16 batch salt, 32 file salt, 16 nonce prefix,
    // 32 commitment). Its first 12 bytes must hold the exact values tested here, with the kdf byte
    // at offset 10 limited to 1 or 2.
    if (file.size() < 116 || U32(file, 0) != 2 || file.substr(4, 4) != "SCRV" || file[8] != 2 ||
        (file[10] != 1 && file[10] != 2) || file[11] != 16)
        return false;
    out.kind = file[9];
    out.kdf = file[10];
    out.ops = U32(file, 12);
    out.memKiB = U32(file, 16);
    out.batchSalt = file.substr(20, 16);
    out.fileSalt = file.substr(36, 32);
    out.noncePrefix = file.substr(68, 16);
    out.commitment = file.substr(84, 32);
    // Kdf 2 runs Argon2id in 4 lanes, kdf 1 in one, and each lane needs at least 8 KiB, so the
    // memory floor is 8 or 32 KiB; the ceiling is 1 GiB.
    const uint32_t lanes = out.kdf == 2 ? 4 : 1;
    if (out.ops < 1 || out.ops > 10 || out.memKiB < 8 * lanes || out.memKiB > 1024 * 1024)
        return false;

    unsigned char batchKey[32], rootKey[32], commitment[32], chunkKey[32];
    // Kdf 1 uses libsodium's Argon2id, whose memory limit is in bytes, hence the multiplication by
    // 1024; kdf 2 calls libargon2 directly with KiB and a lane count.
    if (out.kdf == 1 &&
        crypto_pwhash(batchKey, 32, password.data(), password.size(),
                      reinterpret_cast<const unsigned char*>(out.batchSalt.data()), out.ops,
                      size_t{out.memKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    if (out.kdf == 2 &&
        argon2id_hash_raw(out.ops, out.memKiB, lanes, password.data(), password.size(),
                          out.batchSalt.data(), 16, batchKey, 32) != ARGON2_OK)
        return false;
    // The per-file root key is a BLAKE2b hash of the file salt keyed with the batch key, so files
    // of one batch share the costly derivation but get different keys.
    crypto_generichash(rootKey, 32, reinterpret_cast<const unsigned char*>(out.fileSalt.data()), 32,
                       batchKey, 32);
    const std::string commitLabel = "Scrivel Strong v2 key commitment";
    const std::string chunkLabel = "Scrivel Strong v2 chunk key";
    // Both the commitment and the chunk key are keyed hashes of fixed labels under the root key,
    // so knowing one does not give the other.
    crypto_generichash(commitment, 32, reinterpret_cast<const unsigned char*>(commitLabel.data()),
                       commitLabel.size(), rootKey, 32);
    crypto_generichash(chunkKey, 32, reinterpret_cast<const unsigned char*>(chunkLabel.data()),
                       chunkLabel.size(), rootKey, 32);
    // The stored commitment is compared in constant time before any chunk is opened; a wrong
    // password or changed salt fails here.
    if (sodium_memcmp(commitment, out.commitment.data(), 32) != 0)
        return false;
    const std::string key(reinterpret_cast<char*>(chunkKey), 32);

    // Kind 2 (file) seals a 256-byte first chunk holding the name; kind 1 (text) seals an empty
    // first chunk that is only its 16-byte tag.
    const size_t firstPlain = out.kind == 2 ? 256 : 0;
    size_t at = 116;
    std::string first;
    if (file.size() < at + firstPlain + 16 ||
        !Open(key, out.noncePrefix, 0, false, file.substr(at, firstPlain + 16), file.substr(0, 116),
              first))
        return false;
    at += firstPlain + 16;
    if (out.kind == 2)
        out.name = first.substr(1, static_cast<uint8_t>(first[0]));

    for (uint64_t counter = 1;; ++counter)
    {
        const size_t left = file.size() - at;
        // Fewer than 16 bytes cannot hold a tag, so a file that ends right after a full chunk,
        // with no final chunk, is refused.
        if (left < 16)
            return false;
        // Data chunks are at most 65536 plain bytes plus a tag. With 70000 bytes left the first
        // take is 65552 and is not last; the remaining 4448 are then last.
        const size_t take = std::min<size_t>(left, 65536 + 16);
        const bool last = take == left;
        std::string chunk;
        if (!Open(key, out.noncePrefix, counter, last, file.substr(at, take), "", chunk))
            return false;
        out.plain += chunk;
        at += take;
        if (last)
            return true;
    }
}

class CStrongVectorTest : public CFileJobTest
{
protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        m_vectors = ReadVectors("vectors.txt");
        // Three vectors come from vectors.txt and two from the lanes file, five in all.
        ASSERT_EQ(m_vectors.size(), 3u);
        const std::vector<CVector> lanes = ReadVectors("vectors_lanes.txt");
        ASSERT_EQ(lanes.size(), 2u);
        m_vectors.insert(m_vectors.end(), lanes.begin(), lanes.end());
    }
    std::vector<CVector> m_vectors;
};

TEST_F(CStrongVectorTest, TheWriterReproducesEveryVectorFromItsInputs)
{
    for (const CVector& v : m_vectors)
    {
        SCOPED_TRACE(v["vector"]);
        // The writer's random draws are served in this order: batch salt, file salt, nonce prefix.
        std::deque<std::string> randomness{FromHex(v["batch_salt"]), FromHex(v["file_salt"]),
                                           FromHex(v["nonce_prefix"])};
        auto random = [&randomness](std::span<uint8_t> out)
        {
            ASSERT_FALSE(randomness.empty());
            // Each draw must ask for exactly the stored field's length, which pins both the order
            // and the size of the writer's requests.
            ASSERT_EQ(randomness.front().size(), out.size());
            std::copy(randomness.front().begin(), randomness.front().end(), out.begin());
            randomness.pop_front();
        };
        const std::string password = FromHex(v["password"]);
        strong::CKeys keys(password,
                           {static_cast<uint32_t>(std::stoul(v["ops"])),
                            static_cast<uint32_t>(std::stoul(v["mem_kib"])), KdfOf(v)},
                           random);
        const std::string expected = ReadFileBytes(TestDataDir() / "strong" / v["file"]);
        std::string written;
        if (v["kind"] == "text")
        {
            ASSERT_EQ(strong::SealText(keys, PlainOf(v), written), strong::EStatus::Ok);
        }
        else
        {
            // The pinned keys are handed to the job, so the file path uses the same salts as the
            // vector.
            m_ctx.m_pStrongKeys = &keys;
            const std::string source = Make(FromHex(v["name"]), PlainOf(v));
            ASSERT_TRUE(EncryptAndReport(source, {ELevel::Strong, false, false}, password, m_ctx));
            written = ReadFileBytes(PlainEncryptedPath(SplitPath(source)));
        }
        // An empty deque shows the writer made exactly the three draws.
        EXPECT_TRUE(randomness.empty());
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the bytes differ";
    }
}

TEST_F(CStrongVectorTest, ADecoderWrittenFromTheDescriptionOpensEveryVector)
{
    for (const CVector& v : m_vectors)
    {
        SCOPED_TRACE(v["vector"]);
        const std::string file = ReadFileBytes(TestDataDir() / "strong" / v["file"]);
        CDecoded d;
        ASSERT_TRUE(Decode(file, FromHex(v["password"]), d));
        EXPECT_EQ(d.kind, v["kind"] == "text" ? 1 : 2);
        EXPECT_EQ(d.kdf, KdfOf(v));
        EXPECT_EQ(d.ops, std::stoul(v["ops"]));
        EXPECT_EQ(d.memKiB, std::stoul(v["mem_kib"]));
        EXPECT_EQ(d.batchSalt, FromHex(v["batch_salt"]));
        EXPECT_EQ(d.fileSalt, FromHex(v["file_salt"]));
        EXPECT_EQ(d.noncePrefix, FromHex(v["nonce_prefix"]));
        EXPECT_EQ(d.name, FromHex(v["name"]));
        EXPECT_TRUE(d.plain == PlainOf(v));

        // The same file must fail with one extra password character and with its last byte cut
        // off, which breaks the final chunk's tag.
        EXPECT_FALSE(Decode(file, FromHex(v["password"]) + "!", d));
        EXPECT_FALSE(Decode(file.substr(0, file.size() - 1), FromHex(v["password"]), d));
    }
}

// The decoder's two derivations: libargon2 at one lane is libsodium's crypto_pwhash (so the
// decoder calls it as Argon2id 1.3, raw output), and four lanes give another key.
TEST_F(CStrongVectorTest, TheDecodersArgon2idInLanesIsArgon2idVersion13)
{
    const std::string password = "gravel orbit tulip sermon";
    const std::string salt = FromHex("d5baaeb3162d52b81dc0d9166ca0a151");
    unsigned char sodium[32], oneLane[32], fourLanes[32];
    // libsodium's memory limit of 256 * 1024 bytes equals libargon2's 256 KiB, with 2 passes in
    // each call.
    ASSERT_EQ(crypto_pwhash(sodium, 32, password.data(), password.size(),
                            reinterpret_cast<const unsigned char*>(salt.data()), 2, 256 * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    ASSERT_EQ(argon2id_hash_raw(2, 256, 1, password.data(), password.size(), salt.data(), 16,
                                oneLane, 32),
              ARGON2_OK);
    ASSERT_EQ(argon2id_hash_raw(2, 256, 4, password.data(), password.size(), salt.data(), 16,
                                fourLanes, 32),
              ARGON2_OK);
    EXPECT_EQ(std::memcmp(sodium, oneLane, 32), 0);
    EXPECT_NE(std::memcmp(oneLane, fourLanes, 32), 0);
}

TEST_F(CStrongVectorTest, TheProgramOpensEveryVector)
{
    for (const CVector& v : m_vectors)
    {
        SCOPED_TRACE(v["vector"]);
        const std::string password = FromHex(v["password"]);
        const std::string file = ReadFileBytes(TestDataDir() / "strong" / v["file"]);
        if (v["kind"] == "text")
        {
            CCodeString record;
            ASSERT_EQ(record.LoadFrom(file), ECodeStringStatus::Ok);
            EXPECT_EQ(record.GetCount(), PlainOf(v).size());
            // The buffer is pre-filled with 0x55 and one byte longer than the plaintext, so the
            // check shows Decrypt writes every byte and a terminating zero.
            std::string out(record.GetCount() + 1, '\x55');
            ASSERT_EQ(record.Decrypt(password, out), ECodeStringStatus::Ok);
            EXPECT_EQ(out, PlainOf(v) + '\0');
        }
        else
        {
            const std::string vbn = Make("copy-" + v["vector"] + ".vbn", file);
            ASSERT_TRUE(DecryptFileAndReport(vbn, password, m_ctx));
            // The decrypted file appears under the name stored in the vector, not under the copy's
            // name.
            EXPECT_TRUE(ReadFileBytes(Dir() / FromHex(v["name"])) == PlainOf(v));
        }
    }
    // None of the five vectors may raise a notice.
    EXPECT_TRUE(m_ui.m_notices.empty());
}
} // namespace
