// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/binary_cipher.h"
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "documents/crypt_messages.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
const std::string kPassword = "correct horse \xE2\x9C\x93";
constexpr size_t kFront = strong::kHeaderSize + strong::kNameRecordSize + strong::kTagSize;
constexpr size_t kSealed = strong::kSealedChunkSize;

std::string WrongPasswordNotice(const std::string& p)
{
    return p + "\r\n\r\nfailed to decrypt.\r\nThe password is wrong, or the file was changed "
               "after it was encrypted.";
}
std::string TamperedNotice(const std::string& p)
{
    return p + "\r\n\r\nfailed to decrypt.\r\nThe file was changed or cut short after it was "
               "encrypted.    Nothing was written.";
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

std::string WithByte(std::string bytes, size_t at, uint8_t mask = 0xFF)
{
    bytes[at] = static_cast<char>(static_cast<uint8_t>(bytes[at]) ^ mask);
    return bytes;
}

// Every file written with the cheap key derivation, so that a test may derive hundreds of keys.
class CStrongFileTest : public CFileJobTest
{
protected:
    void SetUp() override { m_ctx.m_pStrongKeys = &m_keys; }

    // Encrypts `name` holding `bytes` and returns the .vbn's name; the source is removed.
    std::string EncryptToVbn(const std::string& name, const std::string& bytes,
                             bool camouflage = false)
    {
        const std::vector<std::string> before = Listing();
        const std::string source = Make(name, bytes);
        EXPECT_TRUE(
            EncryptAndReport(source, {ELevel::Strong, camouflage, false}, kPassword, m_ctx));
        fs::remove(source);
        for (const std::string& entry : Listing())
        {
            if (IsBinaryEncryptedPath(entry) &&
                std::find(before.begin(), before.end(), entry) == before.end())
                return entry;
        }
        ADD_FAILURE() << "no .vbn written";
        return {};
    }

    // Puts `vbn` into a fresh folder on its own, decrypts it there and returns whether it
    // decrypted; the folder's listing afterwards goes to `listing`.
    bool DecryptAlone(const std::string& vbn, std::vector<std::string>& listing,
                      std::string_view password = kPassword)
    {
        const fs::path dir = Dir() / ("case" + std::to_string(m_nCase++));
        fs::create_directory(dir);
        WriteFileBytes(dir / "f.vbn", vbn);
        m_ui.m_notices.clear();
        // A batch's keys are made from the password the user gave it.
        strong::CKeys keys(password, strong::kMinKdf);
        CFileJobContext ctx = m_ctx;
        if (password != kPassword)
            ctx.m_pStrongKeys = &keys;
        const bool ok = DecryptFileAndReport((dir / "f.vbn").string(), password, ctx);
        listing = Listing(dir);
        fs::remove_all(dir);
        return ok;
    }

    // A changed file must be refused with a notice and leave nothing beside it.
    void ExpectRefused(const std::string& vbn, const std::string& what)
    {
        std::vector<std::string> listing;
        EXPECT_FALSE(DecryptAlone(vbn, listing)) << what;
        EXPECT_EQ(listing, std::vector<std::string>{"f.vbn"}) << what;
        EXPECT_EQ(m_ui.m_notices.size(), 1u) << what;
    }

    strong::CKeys m_keys{kPassword, strong::kMinKdf};
    int m_nCase = 0;
};

TEST_F(CStrongFileTest, RoundTripsEverySizeAroundTheChunks)
{
    const size_t sizes[] = {0, 1, strong::kChunkSize - 1, strong::kChunkSize,
                            strong::kChunkSize + 1, 3 * strong::kChunkSize,
                            // Beyond the size at which two threads seal and open.
                            40 * strong::kChunkSize + 123};
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const std::string plain = PatternBytes(size, static_cast<uint32_t>(size));
        const std::string vbn = EncryptToVbn("data.bin", plain);
        EXPECT_EQ(vbn, "data_.bin.vbn");
        const std::string image = ReadFileBytes(Dir() / vbn);
        ASSERT_EQ(image.size(), kFront + strong::SealedDataSize(size));
        EXPECT_EQ(image.substr(0, 4), std::string("\x02\0\0\0", 4));
        EXPECT_EQ(ModeOf(Dir() / vbn), 0600u);

        ASSERT_TRUE(DecryptFileAndReport(PathOf(vbn), kPassword, m_ctx));
        EXPECT_EQ(ReadFileBytes(Dir() / "data.bin"), plain);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"data.bin", vbn}));
        EXPECT_TRUE(m_ui.m_notices.empty());
        fs::remove(Dir() / "data.bin");
        fs::remove(Dir() / vbn);
    }
}

// File names are any bytes; a stored name must be UTF-8 to come back. A name that would not is
// refused before anything is written, and the source survives even when it was to be wiped.
TEST_F(CStrongFileTest, ANameDecryptionWouldRefuseIsNotStored)
{
    const std::string source = Make("caf\xE9.txt", "kept");
    EXPECT_FALSE(EncryptAndReport(source, {ELevel::Strong, false, true}, kPassword, m_ctx));
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find("failed to encrypt."), std::string::npos);
    EXPECT_EQ(Listing(), std::vector<std::string>{"caf\xE9.txt"});
    EXPECT_EQ(ReadFileBytes(source), "kept");
}

TEST_F(CStrongFileTest, CamouflagedNamesAreRandomAndTheStoredNameComesBack)
{
    const std::string name = "\xC3\x9C"
                             "berweisung 2026 \xE2\x80\x94 \xE6\x94\xB6\xE6\x8D\xAE.pdf";
    const std::string plain = PatternBytes(5000, 7);
    const std::string first = EncryptToVbn(name, plain, true);
    const std::string second = EncryptToVbn("other.txt", "x", true);

    for (const std::string& vbn : {first, second})
    {
        ASSERT_EQ(vbn.size(), 16u + 4u) << vbn;
        EXPECT_EQ(vbn.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), 16u) << vbn;
    }
    EXPECT_NE(first, second);
    const std::string image = ReadFileBytes(Dir() / first);
    EXPECT_EQ(image.find("berweisung"), std::string::npos);
    EXPECT_EQ(image.find(".pdf"), std::string::npos);

    ASSERT_TRUE(DecryptFileAndReport(PathOf(first), kPassword, m_ctx));
    EXPECT_EQ(ReadFileBytes(Dir() / name), plain);
}

TEST_F(CStrongFileTest, EveryChangedByteOfASmallFileIsRefused)
{
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("note.txt", "a short note"));
    for (size_t at = 0; at < image.size(); ++at)
        ExpectRefused(WithByte(image, at), "byte " + std::to_string(at));
    // One flipped bit, in the last tag byte and in the level.
    ExpectRefused(WithByte(image, image.size() - 1, 0x01), "last bit");
    ExpectRefused(WithByte(image, 0, 0x01), "level bit");
}

TEST_F(CStrongFileTest, ChangedTruncatedOrExtendedChunksAreRefused)
{
    constexpr size_t kChunks = 4;
    const std::string plain = PatternBytes((kChunks - 1) * strong::kChunkSize + 100, 3);
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("big.bin", plain));
    ASSERT_EQ(image.size(), kFront + (kChunks - 1) * kSealed + 100 + strong::kTagSize);

    // Bytes on both sides of every chunk boundary.
    for (size_t chunk = 0; chunk <= kChunks; ++chunk)
    {
        const size_t boundary = std::min(kFront + chunk * kSealed, image.size());
        for (size_t at = boundary - 2; at < std::min(boundary + 2, image.size()); ++at)
            ExpectRefused(WithByte(image, at, 0x80), "byte " + std::to_string(at));
    }
    // Cut at every chunk boundary, in the first chunk, and one byte short.
    for (size_t chunk = 0; chunk < kChunks; ++chunk)
        ExpectRefused(image.substr(0, kFront + chunk * kSealed),
                      "cut after chunk " + std::to_string(chunk));
    ExpectRefused(image.substr(0, strong::kHeaderSize), "header only");
    ExpectRefused(image.substr(0, image.size() - 1), "one byte short");
    ExpectRefused(image.substr(0, image.size() - strong::kTagSize), "last tag missing");

    ExpectRefused(image + '\0', "appended byte");
    ExpectRefused(image + std::string(strong::kTagSize, '\0'), "appended tag");
    ExpectRefused(image + image.substr(image.size() - 116), "appended last chunk again");
    ExpectRefused(image + image.substr(kFront, kSealed), "appended first data chunk");

    std::string swapped = image;
    swapped.replace(kFront, kSealed, image.substr(kFront + kSealed, kSealed));
    swapped.replace(kFront + kSealed, kSealed, image.substr(kFront, kSealed));
    ExpectRefused(swapped, "swapped chunks");
    ExpectRefused(image.substr(0, kFront) + image.substr(kFront + kSealed), "dropped chunk");

    // What was refused was refused for its content: the untouched file still opens.
    std::vector<std::string> listing;
    EXPECT_TRUE(DecryptAlone(image, listing));
}

TEST_F(CStrongFileTest, AChangeDeepInAFileOpenedOnTwoThreadsWritesNothing)
{
    const std::string plain = PatternBytes(64 * strong::kChunkSize + 5, 11);
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("large.bin", plain));
    for (size_t chunk : {1u, 31u, 63u, 64u})
        ExpectRefused(WithByte(image, kFront + chunk * kSealed + 9, 0x04),
                      "chunk " + std::to_string(chunk));
    ExpectRefused(image.substr(0, kFront + 64 * kSealed), "last chunk cut off");
    for (const std::string& notice : m_ui.m_notices)
        EXPECT_EQ(notice, TamperedNotice(PathOf("case" + std::to_string(m_nCase - 1)) + "/f.vbn"));
}

TEST_F(CStrongFileTest, AWrongPasswordIsToldAndWritesNothing)
{
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("letter.txt", "Dear ..."));
    for (const std::string& wrong :
         {std::string("correct horse"), kPassword + " ", std::string("xy")})
    {
        std::vector<std::string> listing;
        EXPECT_FALSE(DecryptAlone(image, listing, wrong)) << wrong;
        EXPECT_EQ(listing, std::vector<std::string>{"f.vbn"});
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_EQ(m_ui.m_notices[0],
                  WrongPasswordNotice(PathOf("case" + std::to_string(m_nCase - 1)) + "/f.vbn"));
    }
}

// The commitment matches, so the password is right: a first chunk that then fails (its nonce
// prefix, its name record or its tag changed) is a changed file, in a .vbn and in a text
// document alike.
TEST_F(CStrongFileTest, AFirstChunkThatFailsUnderTheRightKeyIsAChangedFile)
{
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("letter.txt", "Dear ..."));
    std::string vlt;
    ASSERT_EQ(strong::SealText(m_keys, "Dear ...", vlt), strong::EStatus::Ok);
    const struct
    {
        const char* what;
        size_t at;
    } changes[] = {
        {"nonce prefix", 70},
        {"first chunk", strong::kHeaderSize + 3},
        {"first chunk's tag", kFront - 1},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        std::vector<std::string> listing;
        EXPECT_FALSE(DecryptAlone(WithByte(image, change.at), listing));
        EXPECT_EQ(listing, std::vector<std::string>{"f.vbn"});
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_EQ(m_ui.m_notices[0],
                  TamperedNotice(PathOf("case" + std::to_string(m_nCase - 1)) + "/f.vbn"));

        // The text document's first chunk is its tag alone.
        const size_t at = std::min(change.at, strong::kHeaderSize + strong::kTagSize - 1);
        CSecretString plain;
        EXPECT_EQ(strong::OpenText(m_keys, WithByte(vlt, at), plain), strong::EStatus::Tampered);
        EXPECT_TRUE(plain.empty());
    }
}

TEST_F(CStrongFileTest, CostsBeyondTheCapAreRefusedWithoutDerivingAKey)
{
    const std::string image = ReadFileBytes(Dir() / EncryptToVbn("a.txt", "abc"));
    const int before = m_keys.Derivations();
    auto withU32 = [&](size_t at, uint32_t value)
    {
        std::string bytes = image;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    ExpectRefused(withU32(12, strong::kMaxKdf.nOps + 1), "passes");
    ExpectRefused(withU32(16, strong::kMaxKdf.nMemKiB + 1), "memory");
    ExpectRefused(withU32(16, 0xFFFFFFFFu), "all memory");
    ExpectRefused(withU32(12, 0), "no passes");
    EXPECT_EQ(m_keys.Derivations(), before);
}

TEST_F(CStrongFileTest, ABatchDerivesOneKeyToEncryptAndOneToDecrypt)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(EncryptToVbn("f" + std::to_string(i) + ".txt", std::string(i * 10, 'q')));
    EXPECT_EQ(m_keys.Derivations(), 1);

    strong::CKeys reading(kPassword, strong::kMinKdf);
    m_ctx.m_pStrongKeys = &reading;
    for (size_t i = 0; i < names.size(); ++i)
    {
        ASSERT_TRUE(DecryptFileAndReport(PathOf(names[i]), kPassword, m_ctx));
        EXPECT_EQ(ReadFileBytes(Dir() / ("f" + std::to_string(i) + ".txt")),
                  std::string(i * 10, 'q'));
    }
    EXPECT_EQ(reading.Derivations(), 1);
}

// Every file's key takes the memory the previous file's key gave back. Each file must still open
// with its own key, in any order, and a key refused for a wrong password must not leave the
// bytes of an earlier file's key behind.
TEST(StrongKeys, EachFileKeepsItsOwnKeyWhenKeyMemoryIsReused)
{
    strong::CKeys keys(kPassword, strong::kMinKdf);
    std::vector<strong::CHeader> headers(4);
    std::vector<std::array<uint8_t, strong::kKeySize>> fileKeys(headers.size());
    for (size_t i = 0; i < headers.size(); ++i)
    {
        strong::CKey key;
        ASSERT_EQ(keys.NewFile(strong::EKind::File, headers[i], key), strong::EStatus::Ok);
        std::copy_n(key.bytes.data(), strong::kKeySize, fileKeys[i].begin());
    }
    for (size_t i = 1; i < fileKeys.size(); ++i)
        EXPECT_NE(fileKeys[i], fileKeys[i - 1]) << i;

    // Opening, one key object after another and in the other order, with keys derived anew.
    strong::CKeys reading(kPassword, strong::kMinKdf);
    for (size_t n = headers.size(); n-- != 0;)
    {
        strong::CKey key;
        ASSERT_EQ(reading.KeyFor(headers[n], key), strong::EStatus::Ok) << n;
        EXPECT_TRUE(std::equal(fileKeys[n].begin(), fileKeys[n].end(), key.bytes.data())) << n;
        // A chunk sealed under this file's key opens under it and under no other file's.
        const auto nonce = strong::ChunkNonce(headers[n], 1, true);
        const std::string plain = "file " + std::to_string(n);
        std::vector<uint8_t> sealed(plain.size() + strong::kTagSize);
        strong::SealChunk(
            key, nonce, {reinterpret_cast<const uint8_t*>(plain.data()), plain.size()}, {}, sealed);
        for (size_t other = 0; other < headers.size(); ++other)
        {
            strong::CKey otherKey;
            ASSERT_EQ(reading.KeyFor(headers[other], otherKey), strong::EStatus::Ok);
            std::vector<uint8_t> opened(plain.size());
            EXPECT_EQ(strong::OpenChunk(otherKey, nonce, sealed, {}, opened).Ok(), other == n)
                << n << " under " << other;
        }
    }

    // A key object that held one file's key and is then refused for the next holds zeros.
    strong::CKeys wrong("not the password", strong::kMinKdf);
    strong::CKey key;
    ASSERT_EQ(reading.KeyFor(headers[0], key), strong::EStatus::Ok);
    EXPECT_EQ(wrong.KeyFor(headers[1], key), strong::EStatus::WrongPassword);
    const uint8_t* bytes = key.bytes.data();
    EXPECT_TRUE(std::all_of(bytes, bytes + strong::kKeySize, [](uint8_t b) { return b == 0; }));
}

// A file whose name record is sealed under the right key but names something other than a
// plain file in the .vbn's folder.
TEST_F(CStrongFileTest, StoredNamesThatLeaveTheFolderAreRefused)
{
    const std::string badNames[] = {"../escaped",           "sub/inner", ".", "..",
                                    std::string("a\0b", 3), "\xFF\xFE",  ""};
    for (const std::string& name : badNames)
    {
        SCOPED_TRACE(name);
        strong::CHeader header;
        strong::CKey key;
        ASSERT_EQ(m_keys.NewFile(strong::EKind::File, header, key), strong::EStatus::Ok);
        std::array<uint8_t, strong::kNameRecordSize> record{};
        record[0] = static_cast<uint8_t>(name.size());
        std::copy(name.begin(), name.end(), record.begin() + 1);
        const auto head = header.Serialize();
        std::string image(kFront + strong::kTagSize, '\0');
        std::copy(head.begin(), head.end(), image.begin());
        auto* out = reinterpret_cast<uint8_t*>(image.data());
        strong::SealChunk(key, strong::ChunkNonce(header, 0, false), record, head,
                          {out + strong::kHeaderSize, record.size() + strong::kTagSize});
        strong::SealChunk(key, strong::ChunkNonce(header, 1, true), {}, {},
                          {out + kFront, strong::kTagSize});

        fs::create_directory(Dir() / "inner");
        WriteFileBytes(Dir() / "inner" / "f.vbn", image);
        m_ui.m_notices.clear();
        EXPECT_FALSE(DecryptFileAndReport((Dir() / "inner" / "f.vbn").string(), kPassword, m_ctx));
        EXPECT_EQ(Listing(Dir() / "inner"), std::vector<std::string>{"f.vbn"});
        EXPECT_EQ(Listing(), std::vector<std::string>{"inner"});
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find("stored name"), std::string::npos);
        fs::remove_all(Dir() / "inner");
    }
}

// --- encrypted text --------------------------------------------------------------------------

std::string SealedOf(strong::CKeys& keys, const std::string& text)
{
    std::string image;
    EXPECT_EQ(strong::SealText(keys, text, image), strong::EStatus::Ok);
    return image;
}

TEST(StrongText, RoundTripsEverySizeAroundTheChunks)
{
    strong::CKeys keys(kPassword, strong::kMinKdf);
    for (size_t size : {size_t{0}, size_t{1}, strong::kChunkSize - 1, strong::kChunkSize,
                        strong::kChunkSize + 1, 5 * strong::kChunkSize + 17})
    {
        SCOPED_TRACE(size);
        const std::string text = PatternBytes(size, 5);
        const std::string image = SealedOf(keys, text);
        EXPECT_EQ(image.size(), strong::kHeaderSize +
                                    strong::FirstChunkSealedSize(strong::EKind::Text) +
                                    strong::SealedDataSize(size));
        const auto plainSize = strong::TextSizeOf(image);
        ASSERT_TRUE(plainSize);
        EXPECT_EQ(*plainSize, size);
        strong::CKeys reading(kPassword, strong::kMinKdf);
        CSecretString plain;
        ASSERT_EQ(strong::OpenText(reading, image, plain), strong::EStatus::Ok);
        EXPECT_EQ(plain.str(), text);
    }
}

TEST(StrongText, EveryChangeCutAndAppendIsRefused)
{
    strong::CKeys keys(kPassword, strong::kMinKdf);
    const std::string small = SealedOf(keys, "Meet at noon.");
    const std::string large = SealedOf(keys, PatternBytes(2 * strong::kChunkSize + 3, 9));
    const size_t front = strong::kHeaderSize + strong::FirstChunkSealedSize(strong::EKind::Text);

    std::vector<std::pair<std::string, std::string>> cases;
    for (size_t at = 0; at < small.size(); ++at)
        cases.emplace_back("byte " + std::to_string(at), WithByte(small, at));
    for (size_t chunk = 0; chunk < 3; ++chunk)
        cases.emplace_back("cut " + std::to_string(chunk),
                           large.substr(0, front + chunk * kSealed));
    cases.emplace_back("one short", large.substr(0, large.size() - 1));
    cases.emplace_back("appended byte", large + 'x');
    cases.emplace_back("appended chunk", large + large.substr(front, kSealed));
    // After whole chunks, 16 more bytes look like an empty last chunk to a reader that only
    // counts.
    const std::string whole = SealedOf(keys, PatternBytes(2 * strong::kChunkSize, 8));
    cases.emplace_back("appended tag after whole chunks", whole + std::string(16, '\x5A'));
    cases.emplace_back("appended last tag again", whole + whole.substr(whole.size() - 16));
    cases.emplace_back("file kind",
                       [&]
                       {
                           std::string image = small;
                           image[9] = static_cast<char>(strong::EKind::File);
                           return image;
                       }());

    for (const auto& [what, image] : cases)
    {
        CSecretString plain;
        strong::CKeys reading(kPassword, strong::kMinKdf);
        EXPECT_NE(strong::OpenText(reading, image, plain), strong::EStatus::Ok) << what;
        EXPECT_TRUE(plain.str().empty()) << what;
    }
}

ClockFunction Clock()
{
    return [] { return int64_t{1700000000}; };
}

TEST(StrongText, AWrongPasswordLeavesTheRecordEncoded)
{
    strong::CKeys keys(kPassword, strong::kMinKdf);
    const std::string text = "Zugangsdaten: \xE2\x82\xAC 42";
    std::string buffer = text + '\0';
    CCodeString record(kStrongLevel);
    ASSERT_EQ(record.Encrypt(kPassword, {buffer.data(), text.size()}, ETextEncoding::Utf8, Clock(),
                             &keys),
              ECodeStringStatus::Ok);
    // The text's bytes are overwritten with noise, never with zeros that would cut it short.
    EXPECT_EQ(buffer.size(), text.size() + 1);
    EXPECT_EQ(buffer.find('\0'), text.size());
    EXPECT_EQ(buffer.find("Zugangsdaten"), std::string::npos);

    std::string stored;
    record.StoreTo(stored);
    EXPECT_EQ(stored.substr(0, 4), std::string("\x02\0\0\0", 4));

    CCodeString loaded;
    ASSERT_EQ(loaded.LoadFrom(stored), ECodeStringStatus::Ok);
    ASSERT_TRUE(loaded.IsStrong());
    std::string out(text.size() + 1, '\x55');
    strong::CKeys wrongKeys("correct horse", strong::kMinKdf);
    EXPECT_EQ(loaded.Decrypt("correct horse", out, &wrongKeys), ECodeStringStatus::WrongPassword);
    EXPECT_EQ(out, std::string(text.size() + 1, '\x55'));
    EXPECT_TRUE(loaded.IsEncoded());
    EXPECT_FALSE(CodeStringMessage(ECodeStringStatus::WrongPassword).empty());

    strong::CKeys rightKeys(kPassword, strong::kMinKdf);
    ASSERT_EQ(loaded.Decrypt(kPassword, out, &rightKeys), ECodeStringStatus::Ok);
    EXPECT_EQ(out, text + '\0');
    EXPECT_FALSE(loaded.IsEncoded());
}

TEST(StrongText, AChangedStoredRecordIsTamperedOrRefusedAndKeepsItsImage)
{
    strong::CKeys keys(kPassword, strong::kMinKdf);
    std::string buffer = PatternBytes(strong::kChunkSize + 10, 4);
    for (char& c : buffer)
        c = c == '\0' ? 'z' : c;
    const size_t length = buffer.size();
    buffer += '\0';
    CCodeString record(kStrongLevel);
    ASSERT_EQ(
        record.Encrypt(kPassword, {buffer.data(), length}, ETextEncoding::Utf8, Clock(), &keys),
        ECodeStringStatus::Ok);
    std::string stored;
    record.StoreTo(stored);

    CCodeString changed;
    ASSERT_EQ(changed.LoadFrom(WithByte(stored, stored.size() - 40)), ECodeStringStatus::Ok);
    std::string out(length + 1, '\x55');
    EXPECT_EQ(changed.Decrypt(kPassword, out, &keys), ECodeStringStatus::Tampered);
    EXPECT_TRUE(changed.IsEncoded());
    std::string again;
    changed.StoreTo(again);
    EXPECT_EQ(again, WithByte(stored, stored.size() - 40));

    // Cut inside the last chunk, at the end of a full chunk, and inside the first chunk: the
    // first two have lengths a writer produces and are caught by their tags.
    const size_t front = strong::kHeaderSize + strong::FirstChunkSealedSize(strong::EKind::Text);
    for (size_t size : {stored.size() - 1, front + kSealed, front - 1})
    {
        SCOPED_TRACE(size);
        CCodeString cut;
        if (cut.LoadFrom(stored.substr(0, size)) == ECodeStringStatus::Ok)
        {
            std::string cutOut(cut.GetCount() + 1, '\x55');
            EXPECT_EQ(cut.Decrypt(kPassword, cutOut, &keys), ECodeStringStatus::Tampered);
            EXPECT_EQ(cutOut, std::string(cut.GetCount() + 1, '\x55'));
            EXPECT_TRUE(cut.IsEncoded());
        }
        else
        {
            EXPECT_LT(size, front + strong::kTagSize);
            EXPECT_FALSE(cut.IsEncoded());
        }
    }
}
} // namespace

// New files take the key derivation in lanes where the machine has a core for each lane, and on
// two or three cores unless every program's memory has huge pages (then libsodium's one lane is
// the faster); one lane on one core; the same passes and memory either way. Files of either
// derivation open, each key derived under its own id even when a batch meets both with one salt
// and cost; a file of either whose level field was changed is still known for a Strong file.
TEST(StrongKeyDerivation, NewFilesUseLanesWhereTheyAreFasterAndBothDerivationsOpen)
{
    constexpr uint8_t kOne = strong::kKdfArgon2id13;
    constexpr uint8_t kLanes = strong::kKdfArgon2id13Lanes;
    const struct
    {
        unsigned cores;
        uint8_t kdfId;                // huge pages only on request, or none
        uint8_t kdfIdHugePagesForAll; // huge pages for every program
    } machines[] = {{0, kOne, kOne},   {1, kOne, kOne},     {2, kLanes, kOne},
                    {3, kLanes, kOne}, {4, kLanes, kLanes}, {64, kLanes, kLanes}};
    for (const auto& machine : machines)
    {
        for (const bool hugePagesForAll : {false, true})
        {
            const strong::CKdfParams kdf = strong::DefaultKdfFor(machine.cores, hugePagesForAll);
            EXPECT_EQ(kdf.nKdfId, hugePagesForAll ? machine.kdfIdHugePagesForAll : machine.kdfId)
                << machine.cores << " cores, huge pages for all " << hugePagesForAll;
            EXPECT_EQ(kdf.nOps, 3u);
            EXPECT_EQ(kdf.nMemKiB, 64u * 1024);
            EXPECT_FALSE(strong::NeedsConsent(kdf));
        }
    }
    {
        strong::CKeys keys(kPassword);
        strong::CHeader header;
        strong::CKey key;
        ASSERT_EQ(keys.NewFile(strong::EKind::File, header, key), strong::EStatus::Ok);
        const auto bytes = header.Serialize();
        EXPECT_EQ(bytes[10], strong::DefaultKdf().nKdfId);
        strong::CHeader parsed;
        ASSERT_EQ(strong::CHeader::Parse(bytes, parsed), strong::EStatus::Ok);
        EXPECT_EQ(parsed.kdf, strong::DefaultKdf());
    }

    // One batch salt for both writers, as a reader's cache would see it.
    const auto sameSalt = [](std::span<uint8_t> out) { std::fill(out.begin(), out.end(), 0x5A); };
    const strong::CKdfParams oneLane{1, 32, strong::kKdfArgon2id13};
    const strong::CKdfParams lanes{1, 32, strong::kKdfArgon2id13Lanes};
    strong::CKeys oneLaneKeys(kPassword, oneLane, sameSalt);
    strong::CKeys lanesKeys(kPassword, lanes, sameSalt);
    std::string images[2];
    ASSERT_EQ(strong::SealText(oneLaneKeys, "one lane", images[0]), strong::EStatus::Ok);
    ASSERT_EQ(strong::SealText(lanesKeys, "four lanes", images[1]), strong::EStatus::Ok);
    EXPECT_EQ(images[0][10], 1);
    EXPECT_EQ(images[1][10], 2);
    strong::CKeys reading(kPassword, strong::kMinKdf);
    CSecretString plain;
    ASSERT_EQ(strong::OpenText(reading, images[0], plain), strong::EStatus::Ok);
    EXPECT_EQ(plain.str(), "one lane");
    ASSERT_EQ(strong::OpenText(reading, images[1], plain), strong::EStatus::Ok);
    EXPECT_EQ(plain.str(), "four lanes");
    EXPECT_EQ(reading.Derivations(), 2);

    for (const std::string& image : images)
    {
        std::string changed = image;
        changed[0] = 1;
        EXPECT_TRUE(strong::LooksStrong({reinterpret_cast<const uint8_t*>(changed.data()), 12}));
        changed[10] = 3; // no derivation of that id: not a Strong file this program knows
        EXPECT_FALSE(strong::LooksStrong({reinterpret_cast<const uint8_t*>(changed.data()), 12}));
    }
}
