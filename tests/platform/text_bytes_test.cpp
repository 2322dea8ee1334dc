// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(TextBytes, Utf8ValidityFollowsTheStrictRules)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII\r\n", true},
        {"caf\xC3\xA9", true},       // é
        {"\xE2\x82\xAC", true},      // €
        {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"caf\xE9", false},          // Windows-1252 é
        {"\xC2\xB7", true},          // middle dot, two bytes
        {"\xB7", false},             // lone continuation byte
        {"\xC0\xAF", false},         // overlong '/'
        {"\xE0\x80\xAF", false},     // overlong, three bytes
        {"\xED\xA0\x80", false},     // surrogate half
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short at the end
        {"\xE2\x28\xAC", false},     // bad continuation
        {"a\0b"s, true},             // zero bytes are characters too
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(DetectEncoding(c.bytes),
                  c.valid ? ETextEncoding::Utf8 : ETextEncoding::Windows1252);
    }
}

TEST(TextBytes, Cp1252MapsTheHighControlsAndUndefinedBytes)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf8("\x9F"), "\xC5\xB8"); // Ÿ
    EXPECT_EQ(Cp1252ToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");
    EXPECT_EQ(Cp1252ToUtf8("\xB7\xE9\xFF"), "\xC2\xB7\xC3\xA9\xC3\xBF");
    EXPECT_EQ(Cp1252ToUtf8("A\r\n"), "A\r\n");
}

TEST(TextBytes, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(TextBytes, Utf8WithoutAWindows1252ByteIsRefused)
{
    std::string out;
    EXPECT_TRUE(Utf8ToCp1252("\xE2\x80\x9C"
                             "ok\xE2\x80\x9D",
                             out)); // curly quotes
    EXPECT_EQ(out, "\x93ok\x94");
    const struct
    {
        const char* utf8;
        ECp1252 error;
    } refused[] = {
        {"\xE2\x82\xAD", ECp1252::NoByte},     // ₭ has no byte
        {"\xC2\x80", ECp1252::NoByte},         // U+0080 is not a best-fit control
        {"\xF0\x9F\x98\x80", ECp1252::NoByte}, // emoji
        {"\xE9", ECp1252::NotUtf8},            // not UTF-8 at all
    };
    for (const auto& c : refused)
    {
        const auto converted = Utf8ToCp1252(c.utf8, out);
        ASSERT_FALSE(converted) << c.utf8;
        EXPECT_EQ(converted.Error(), c.error) << c.utf8;
    }
}

TEST(TextBytes, TextEndsAtTheFirstZeroByte)
{
    EXPECT_EQ(TextPartOf("abc"), "abc");
    EXPECT_EQ(TextPartOf("ab\0cd"s), "ab");
    EXPECT_EQ(TextPartOf("\0\0"s), "");
    EXPECT_EQ(TextPartOf(""), "");
}

TEST(TextBytes, OpenChecksCompareFileAndTextLengths)
{
    struct Case
    {
        uint64_t file, text;
        bool notText, empty;
    };
    const Case cases[] = {
        {0, 0, false, true},    // empty file
        {1, 0, false, true},    // one zero byte
        {2, 0, false, true},    // two zero bytes
        {3, 0, true, true},     // starts with a zero byte, longer than two bytes
        {8, 0, true, true},     // a .vlt record with count 0 read as text
        {12, 10, false, false}, // two bytes of slack
        {13, 10, true, false},
        {10, 10, false, false},
        {5, 10, false, false}, // text longer than the file never counts as binary
        {UINT64_MAX, UINT64_MAX - 1, false, false},
    };
    for (const Case& c : cases)
    {
        const CTextOpenCheck check = CheckOpenedText(c.file, c.text);
        EXPECT_EQ(check.bNotText, c.notText) << c.file << " " << c.text;
        EXPECT_EQ(check.bEmpty, c.empty) << c.file << " " << c.text;
    }
}

TEST(TextBytes, FileNameForMessagesIsTheLastComponent)
{
    EXPECT_EQ(FileNameForMessages("/home/u/notes.txt"), "notes.txt");
    EXPECT_EQ(FileNameForMessages("notes.txt"), "notes.txt");
    EXPECT_EQ(FileNameForMessages("dir.d/"), "");
    EXPECT_EQ(FileNameForMessages("/a.b/c"), "c");
}
