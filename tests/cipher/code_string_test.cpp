// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/code_string.h"
#include "cipher/keystream.h"
#include "cipher/vlt_file.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
// The text seeds of "@@" are 0 and 0, so both generators start at state 1.
const std::string kStateOnePassword = "@@";
// Default seconds for every encryption in this file, so the clock-driven noise left in the
// caller's buffer is the same on every run.
constexpr int64_t kFixedSeconds = 1700000000;

// Returns a clock that ignores real time and always reports `seconds`; each Encrypt call below
// gets a fresh one.
ClockFunction FixedClock(int64_t seconds = kFixedSeconds)
{
    return [seconds] { return seconds; };
}

// Encrypts `text` and returns what the buffer holds afterwards.
std::string EncryptText(CCodeString& record, const std::string& password, const std::string& text,
                        ETextEncoding encoding = ETextEncoding::Windows1252,
                        int64_t seconds = kFixedSeconds)
{
    // The terminator sits one past the span handed to Encrypt, so the check after the call shows
    // that Encrypt wrote nothing beyond its span.
    std::string buffer = text + '\0';
    // Encrypt overwrites the span in place, so the string returned is the noise left in the
    // caller's buffer, not the plain text.
    EXPECT_EQ(record.Encrypt(password, {buffer.data(), text.size()}, encoding, FixedClock(seconds)),
              ECodeStringStatus::Ok);
    EXPECT_EQ(buffer.back(), '\0');
    buffer.pop_back();
    return buffer;
}

std::string DecryptText(CCodeString& record, const std::string& password)
{
    // One byte longer than the word count and filled with a non-zero byte, so the check below
    // shows that Decrypt itself wrote a terminator right after the text.
    std::string out(record.GetCount() + 1, '\x55');
    EXPECT_EQ(record.Decrypt(password, out), ECodeStringStatus::Ok);
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

std::vector<int16_t> WordsOf(const CCodeString& record)
{
    // Copies exactly GetCount() words; with a count of 0 the range is empty and the vector is
    // empty.
    return std::vector<int16_t>(record.Words(), record.Words() + record.GetCount());
}

std::string StoredBytes(const CCodeString& record)
{
    std::string bytes;
    record.StoreTo(bytes);
    return bytes;
}

// Counts word allocations and can pretend the memory is gone.
class CCountingCodeString : public CCodeString
{
public:
    using CCodeString::CCodeString;
    // Counts every AllocateWords call since construction, including the ones that returned null.
    int m_nAllocations = 0;
    bool m_bShortage = false;

protected:
    // Every word buffer the record asks for passes through here, so a test can see whether a load
    // or encryption allocated and can make the allocation return null.
    int16_t* AllocateWords(size_t count) override
    {
        ++m_nAllocations;
        return m_bShortage ? nullptr : CCodeString::AllocateWords(count);
    }
};
} // namespace

TEST(CodeString, StateOneSeedsGiveTheKnownFactors)
{
    // The asserts tie the expected words below to the state that both zero seeds give.
    const CTextSeeds seeds = DeriveTextSeeds(kStateOnePassword);
    ASSERT_EQ(seeds.first, 0);
    ASSERT_EQ(seeds.second, 0);

    // Characters of value 1 store their factors.
    CCodeString record(0);
    EncryptText(record, kStateOnePassword, "\x01\x01\x01\x01\x01\x01");
    // Each word is the character value times its factor, so with characters of value 1 the words
    // are the factors themselves.
    EXPECT_EQ(WordsOf(record), (std::vector<int16_t>{199, 199, 3, 3, 35, 35}));
}

TEST(CodeString, KnownWordsFileBytesAndDecryption)
{
    struct Case
    {
        const char* name;
        std::string text;
        ETextEncoding encoding;
        std::vector<int16_t> words;
        std::string wordBytes; // the file after its 8-byte header
        std::string decrypted;
    };
    // Words are the signed character times the factor: 'H' is 72 and 72 * 199 = 14328; 0xE9 as a
    // signed char is -23 and -23 * 199 = -4577; in Windows-1252 text the middle dot becomes '*'
    // (42) before encryption, so 42 * 3 = 126 and it decrypts as "ab*", while in UTF-8 it stays
    // -73 and -73 * 3 = -219.
    const Case cases[] = {
        {"Hi", "Hi", ETextEncoding::Windows1252, {14328, 20895}, "\xF8\x37\x9F\x51", "Hi"},
        {"e acute", "\xE9", ETextEncoding::Windows1252, {-4577}, "\x1F\xEE", "\xE9"},
        {"middle dot in Windows-1252 text",
         "ab\xB7",
         ETextEncoding::Windows1252,
         {97 * 199, 98 * 199, 126},
         "\x67\x4B\x2E\x4C\x7E\x00"s,
         "ab*"},
        // In UTF-8 the byte 0xB7 ends the character U+00B7 and must survive.
        {"middle dot in UTF-8 text",
         "a\xC2\xB7",
         ETextEncoding::Utf8,
         {97 * 199, -62 * 199, -73 * 3},
         "\x67\x4B\xCE\xCF\x25\xFF",
         "a\xC2\xB7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCodeString record(0);
        EncryptText(record, kStateOnePassword, c.text, c.encoding);
        EXPECT_EQ(WordsOf(record), c.words);
        const std::string stored = StoredBytes(record);
        // The header holds the level in four bytes and then the count in four, lowest byte first;
        // level 0 gives four zero bytes, and every text here is shorter than 256 characters, so
        // its count fits in the fifth byte.
        EXPECT_EQ(stored.substr(0, 8),
                  "\x00\x00\x00\x00"s + static_cast<char>(c.text.size()) + "\x00\x00\x00"s);
        // The words follow the header as 16-bit values, low byte first: 14328 is 0x37F8 and is
        // stored as F8 37.
        EXPECT_EQ(stored.substr(8), c.wordBytes);
        EXPECT_EQ(DecryptText(record, kStateOnePassword), c.decrypted);
        // Decryption empties the record, so decrypting again needs the record encrypted or loaded
        // anew.
        EXPECT_FALSE(record.IsEncoded());
    }
}

TEST(CodeString, ZeroFactorStoresTheCharacterItself)
{
    // Find the first position whose factor is 0 in the state-one stream.
    CReferencePairedStream stream(0, 0, ELevel::Moderate);
    size_t zeroAt = 0;
    // Steps the reference stream until a draw's factor is 0; zeroAt ends as that draw's index,
    // which is the text position it encrypts.
    while (CCodeString::FactorOf(stream.Next()) != 0)
        ++zeroAt;
    ASSERT_LT(zeroAt, 1000u);

    std::string text(zeroAt + 2, 'A');
    text[zeroAt] = '\xE9';
    CCodeString record(0);
    EncryptText(record, kStateOnePassword, text);
    // Where the factor is 0 the word is the signed character itself: 0xE9 is -23.
    EXPECT_EQ(record.Words()[zeroAt], -23);
    EXPECT_EQ(DecryptText(record, kStateOnePassword), text);
}

TEST(CodeString, EmptyTextGivesAnEmptyRecord)
{
    CCodeString record(1);
    // The zero at the first byte ends the text at once, whatever the span length; the 'x' after it
    // shows the rest of the buffer is never touched.
    std::string buffer(4, '\0');
    buffer[1] = 'x'; // after the terminator: never read
    ASSERT_EQ(record.Encrypt("Secret12", {buffer.data(), 3}, ETextEncoding::Utf8, FixedClock()),
              ECodeStringStatus::Ok);
    EXPECT_EQ(record.GetCount(), 0u);
    EXPECT_FALSE(record.IsEncoded());
    // With no text nothing is overwritten with noise.
    EXPECT_EQ(buffer, "\0x\0\0"s);
    // The level 1 given to the constructor is still written into the header when the count is 0.
    EXPECT_EQ(StoredBytes(record), "\x01\x00\x00\x00\x00\x00\x00\x00"s);
}

TEST(CodeString, EncryptionStopsAtTheFirstZeroByteOrTheLength)
{
    CCodeString record(0);
    std::string buffer = "abc\0def\0"s;
    ASSERT_EQ(
        record.Encrypt("Secret12", {buffer.data(), 7}, ETextEncoding::Windows1252, FixedClock()),
        ECodeStringStatus::Ok);
    // The zero byte inside the span ends the text, so only "abc" is taken and the zero and "def"
    // after it keep their values.
    EXPECT_EQ(record.GetCount(), 3u);
    EXPECT_EQ(buffer.substr(3), "\0def\0"s);

    // A buffer whose terminator is missing is never read past the span.
    std::string unterminated = "abcdef";
    // With no zero in the first four bytes, the span length alone ends the text.
    ASSERT_EQ(record.Encrypt("Secret12", {unterminated.data(), 4}, ETextEncoding::Windows1252,
                             FixedClock()),
              ECodeStringStatus::Ok);
    EXPECT_EQ(record.GetCount(), 4u);
    EXPECT_EQ(unterminated.substr(4), "ef");
}

TEST(CodeString, NoiseComesFromTheClockSeededGenerator)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>(1 + i % 255);
    // The last value is wider than 32 bits, so it shows which bits of the clock reach the
    // generator.
    for (const int64_t seconds : {kFixedSeconds, int64_t{1}, int64_t{0x1234567890}})
    {
        SCOPED_TRACE(seconds);
        CCodeString record(1);
        const std::string noise =
            EncryptText(record, "Secret12", text, ETextEncoding::Utf8, seconds);
        ASSERT_EQ(noise.size(), text.size());

        CMinStdGenerator expected;
        // The seconds are cut to their low 32 bits and then read as a signed value before seeding.
        expected.Seed(static_cast<int32_t>(static_cast<uint32_t>(seconds)));
        int keptPlain = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // One draw per character, reduced mod 255: a remainder of 0 leaves the plain character
            // in the buffer, any other remainder is written as that byte.
            const int32_t n = expected.Draw(kDrawLow, kDrawHigh) % 255;
            if (n == 0)
            {
                EXPECT_EQ(noise[i], text[i]) << i;
                ++keptPlain;
            }
            else
            {
                EXPECT_EQ(static_cast<unsigned char>(noise[i]), n) << i;
            }
            // The text holds no zero byte, so a zero here could only have come from the noise.
            EXPECT_NE(noise[i], '\0');
        }
        EXPECT_GT(keptPlain, 0); // the plain-character branch was taken
    }
}

TEST(CodeString, RoundTripAtBothLevelsAndEveryByte)
{
    std::string text;
    for (int b = 1; b < 256; ++b)
        text += static_cast<char>(b);
    text += "\r\nline two\r\n";
    std::string expected = text;
    // Windows-1252 encryption turns the middle dot into '*'; the text starts at byte 1, so byte
    // 0xB7 sits at index 0xB6.
    expected[0xB7 - 1] = '*';

    const std::string passwords[] = {"Secret12", "pa\xE9ss", "\xFF\x80", "abcdefghijkl"};
    for (const std::string& password : passwords)
    {
        CCodeString moderate(0);
        CCodeString high(1);
        EncryptText(moderate, password, text);
        EncryptText(high, password, text);
        EXPECT_EQ(high.GetLevel(), 1);
        // High adds draws only where a seed is not a multiple of 25 ("\xFF\x80" has seeds 0, 0).
        const CTextSeeds seeds = DeriveTextSeeds(password);
        // Where both seeds are multiples of 25 the high level must give the same words as
        // moderate.
        const bool highDraws = seeds.first % 25 != 0 || seeds.second % 25 != 0;
        EXPECT_EQ(WordsOf(moderate) != WordsOf(high), highDraws) << password;
        EXPECT_EQ(DecryptText(moderate, password), expected);
        EXPECT_EQ(DecryptText(high, password), expected);
    }
}

TEST(CodeString, WrongPasswordGivesTextOfTheRightLengthAndEmptiesTheRecord)
{
    const std::string text = "Meet me at noon.\r\n";
    CCodeString record(1);
    EncryptText(record, "Secret12", text);
    // A wrong password still decrypts one character per word, so the length matches while the
    // content differs.
    const std::string wrong = DecryptText(record, "Secret13");
    EXPECT_EQ(wrong.size(), text.size());
    EXPECT_NE(wrong, text);
    // Decryption empties the record whatever the password.
    EXPECT_FALSE(record.IsEncoded());
    // The cipher text is gone: decrypting again yields nothing.
    EXPECT_EQ(DecryptText(record, "Secret12"), "");
}

TEST(CodeString, ShortageOfMemoryLeavesTextAndRecordAsTheyWere)
{
    CCountingCodeString record(0);
    EncryptText(record, kStateOnePassword, "Hi");
    const std::vector<int16_t> before = WordsOf(record);

    record.m_bShortage = true;
    std::string buffer = "new text";
    // A failed allocation makes Encrypt stop before it touches the caller's buffer or the words
    // the record already holds.
    EXPECT_EQ(record.Encrypt("Secret12", buffer, ETextEncoding::Utf8, FixedClock()),
              ECodeStringStatus::NoMemoryToEncrypt);
    EXPECT_EQ(buffer, "new text");
    EXPECT_EQ(WordsOf(record), before);

    CCodeString source(1);
    EncryptText(source, "Secret12", "abc");
    // Loading, unlike encryption, clears the record when it cannot allocate: the old words are
    // gone and Words() is null.
    EXPECT_EQ(record.LoadFrom(StoredBytes(source)), ECodeStringStatus::NoMemoryToLoad);
    EXPECT_FALSE(record.IsEncoded());
    EXPECT_EQ(record.Words(), nullptr);
}

// Both ways of loading: from bytes in memory and from a stream of known size.
class CodeStringLoad : public testing::TestWithParam<bool>
{
protected:
    ECodeStringStatus Load(CCodeString& record, const std::string& bytes)
    {
        // The parameter picks the source: false loads from the byte string, true from a stream
        // told the string's length.
        if (!GetParam())
            return record.LoadFrom(bytes);
        std::istringstream in(bytes);
        return record.LoadFrom(in, bytes.size());
    }
};

TEST_P(CodeStringLoad, CountZeroReadsNothingAndAllocatesNothing)
{
    CCountingCodeString record(1);
    // The level 0 in the header replaces the constructor's 1, and a count of 0 requests no word
    // buffer.
    ASSERT_EQ(Load(record, "\x00\x00\x00\x00\x00\x00\x00\x00"s), ECodeStringStatus::Ok);
    EXPECT_EQ(record.GetLevel(), 0);
    EXPECT_FALSE(record.IsEncoded());
    EXPECT_EQ(record.Words(), nullptr);
    EXPECT_EQ(record.m_nAllocations, 0);
}

TEST_P(CodeStringLoad, DataShorterThanItsCountFailsCleanly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each case gives fewer bytes than its header or its count needs; the count 0xFFFFFFFF case
    // shows the length is checked before any buffer of that size is asked for.
    const Case cases[] = {
        {"no bytes", ""},
        {"header cut short", "\x01\x00\x00\x00\x02\x00\x00"s},
        {"count 0xFFFFFFFF in 10 bytes", "\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x41\x00"s},
        {"count 3, two words", "\x01\x00\x00\x00\x03\x00\x00\x00\x01\x00\x02\x00"s},
        {"count 2, one word and a half", "\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x02"s},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCountingCodeString record(7);
        EncryptText(record, "Secret12", "held before");
        // Setting level 7 before the load lets the check below show that a truncated load keeps
        // the old level instead of taking one from the partial header.
        record.SetLevel(7);
        const int allocationsBefore = record.m_nAllocations;
        EXPECT_EQ(Load(record, c.bytes), ECodeStringStatus::Truncated);
        // No word buffer was requested, not even for the huge count.
        EXPECT_EQ(record.m_nAllocations, allocationsBefore);
        EXPECT_FALSE(record.IsEncoded());
        EXPECT_EQ(record.Words(), nullptr);
        EXPECT_EQ(record.GetLevel(), 7);
        // The record was emptied, so decrypting gives an empty text.
        EXPECT_EQ(DecryptText(record, "Secret12"), "");
    }
}

TEST_P(CodeStringLoad, ReadsLevelCountAndWordsAndIgnoresTrailingBytes)
{
    CCodeString record(1);
    // The trailing 0xAA lies past the two counted words and is ignored.
    ASSERT_EQ(Load(record, "\x00\x00\x00\x00\x02\x00\x00\x00\xF8\x37\x9F\x51\xAA"s),
              ECodeStringStatus::Ok);
    EXPECT_EQ(record.GetLevel(), 0);
    EXPECT_EQ(WordsOf(record), (std::vector<int16_t>{14328, 20895}));
    EXPECT_EQ(DecryptText(record, kStateOnePassword), "Hi");
}

INSTANTIATE_TEST_SUITE_P(FromBytesAndFromStream, CodeStringLoad, testing::Bool());

TEST(CodeString, StreamEndingBeforeItsStatedSizeFailsCleanly)
{
    const std::string bytes = "\x01\x00\x00\x00\x03\x00\x00\x00\x01\x00"s;
    std::istringstream in(bytes);
    CCodeString record(1);
    // The stated size of 1000 exceeds the ten bytes the stream holds, and the load reports
    // truncation instead of reading on.
    EXPECT_EQ(record.LoadFrom(in, 1000), ECodeStringStatus::Truncated);
    EXPECT_FALSE(record.IsEncoded());
    EXPECT_EQ(record.Words(), nullptr);
}

// Golden files: each decrypts to its text and is re-created bit for bit.
TEST(CodeString, GoldenFilesDecryptAndAreRecreatedExactly)
{
    struct Case
    {
        const char* file;
        std::string password;
        int32_t level;
        ETextEncoding encoding;
        std::string plain;     // what was encrypted
        std::string decrypted; // what decryption gives back
    };
    const Case cases[] = {
        {"text_moderate_cp1252.vlt", "Secret12", 0, ETextEncoding::Windows1252,
         "Dear Ann,\r\nthe caf\xE9 opens at 10\xB7"
         "30.\r\n",
         "Dear Ann,\r\nthe caf\xE9 opens at 10*30.\r\n"},
        {"text_high_utf8.vlt", "pa\xE9ss", 1, ETextEncoding::Utf8,
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n\xC2\xB7 one\r\n\xC2\xB7 two",
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n\xC2\xB7 one\r\n\xC2\xB7 two"},
        {"text_empty.vlt", "Secret12", 1, ETextEncoding::Utf8, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path path = TestDataDir() / c.file;
        const std::string golden = ReadFileBytes(path);
        // Each golden file is the 8-byte header plus two bytes per plain character.
        ASSERT_EQ(golden.size(), 8 + 2 * c.plain.size());

        // None of the files holds level 5, so the level check below shows it was read from the
        // file.
        CCodeString loaded(5);
        ASSERT_TRUE(ReadVltFile(path.string(), loaded).Ok());
        EXPECT_EQ(loaded.GetLevel(), c.level);
        EXPECT_EQ(loaded.GetCount(), c.plain.size());
        EXPECT_EQ(DecryptText(loaded, c.password), c.decrypted);

        CCodeString again(c.level);
        EncryptText(again, c.password, c.plain, c.encoding);
        // Encrypting the plain text again with the same password, level, encoding and fixed clock
        // must give the golden file byte for byte.
        EXPECT_EQ(StoredBytes(again), golden);
    }
}

TEST(VltFile, PathForASource)
{
    struct Case
    {
        const char* source;
        const char* vlt;
    };
    // The last dot in the file name, never one in a folder name, starts the part replaced by
    // ".vlt": with no dot ".vlt" is appended, a trailing dot becomes the start of ".vlt", and a
    // name beginning with a dot keeps only that dot.
    const Case cases[] = {
        {"notes.txt", "notes.vlt"},
        {"/home/u/report.final.txt", "/home/u/report.final.vlt"},
        {"/home/u/README", "/home/u/README.vlt"},
        {"/home/u.d/README", "/home/u.d/README.vlt"},
        {"dir.d/sub/file", "dir.d/sub/file.vlt"},
        {"/x/notes.vlt", "/x/notes.vlt"},
        {"/x/a.", "/x/a.vlt"},
        {"/x/.profile", "/x/.vlt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VltPathFor(c.source), c.vlt) << c.source;
}

TEST(VltFile, EncryptedNameIsACaseSensitiveSubstring)
{
    // ".vlt" anywhere in the path counts, in a folder name or before another extension.
    EXPECT_TRUE(IsEncryptedTextName("/a/notes.vlt"));
    EXPECT_TRUE(IsEncryptedTextName("/a/a.vlt.txt"));
    EXPECT_TRUE(IsEncryptedTextName("/a.vlt/notes.txt"));
    // Upper case does not match, and neither does "vlt" without its dot.
    EXPECT_FALSE(IsEncryptedTextName("/a/NOTES.VLT"));
    EXPECT_FALSE(IsEncryptedTextName("/a/notesvlt"));
}

TEST(VltFile, WritesAndReadsBack)
{
    CTestHome home;
    const std::string path = (home.Work() / "doc.vlt").string();
    CCodeString record(1);
    EncryptText(record, "Secret12", "Some text\r\n");
    ASSERT_TRUE(WriteVltFile(path, record).Ok());
    // The file holds exactly what StoreTo gives, with nothing added.
    EXPECT_EQ(ReadFileBytes(path), StoredBytes(record));

    CCodeString loaded(0);
    ASSERT_TRUE(ReadVltFile(path, loaded).Ok());
    EXPECT_EQ(DecryptText(loaded, "Secret12"), "Some text\r\n");
}

TEST(VltFile, ReadFailuresLeaveTheRecordEmpty)
{
    CTestHome home;
    const fs::path truncated = home.Work() / "cut.vlt";
    WriteFileBytes(truncated, "\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x41\x00"s);
    fs::create_directory(home.Work() / "folder.vlt");

    struct Case
    {
        fs::path path;
        EVltFileError error;
    };
    // A missing file and a folder both fail at opening; a file whose count exceeds its bytes fails
    // while its record is read.
    const Case cases[] = {
        {home.Work() / "missing.vlt", EVltFileError::Open},
        {home.Work() / "folder.vlt", EVltFileError::Open},
        {truncated, EVltFileError::Record},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        CCountingCodeString record(1);
        EncryptText(record, "Secret12", "held before");
        const int allocationsBefore = record.m_nAllocations;
        const CVltFileResult result = ReadVltFile(c.path.string(), record);
        EXPECT_EQ(result.eError, c.error);
        // None of these failures asks for a word buffer.
        EXPECT_EQ(record.m_nAllocations, allocationsBefore);
        if (c.error == EVltFileError::Record)
        {
            EXPECT_EQ(result.eRecord, ECodeStringStatus::Truncated);
            EXPECT_FALSE(record.IsEncoded());
        }
    }
}

TEST(VltFile, FailedWriteKeepsTheOldTargetAndLeavesNoTemporaryFile)
{
    CTestHome home;
    const fs::path target = home.Work() / "doc.vlt";
    WriteFileBytes(target, "old contents");

    CCodeString record(1);
    EncryptText(record, "Secret12", std::string(5000, 'x'));

    // A file-size limit makes the write fail part-way, even for root.
    struct rlimit old
    {
    };
    // The current limit is saved so it can be put back right after the write.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the file-size limit raises SIGXFSZ, whose default action ends the process;
    // ignoring it makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 1000 bytes is less than the record's 8 + 2 * 5000 = 10008 bytes, so the write stops
    // part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const CVltFileResult result = WriteVltFile(target.string(), record);
    // The limit and the handler are restored before any check, so a failing expectation cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.eError, EVltFileError::Write);
    EXPECT_EQ(result.nErrno, EFBIG);
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    // Only the old target remains in the folder, so no partly written file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Work()), fs::directory_iterator()), 1);

    // A folder where the file should be stays a folder.
    fs::create_directory(home.Work() / "taken.vlt");
    EXPECT_FALSE(WriteVltFile((home.Work() / "taken.vlt").string(), record).Ok());
    EXPECT_TRUE(fs::is_directory(home.Work() / "taken.vlt"));
}
