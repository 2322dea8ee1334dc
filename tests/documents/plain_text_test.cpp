// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/plain_text.h"

#include <gtest/gtest.h>

namespace
{
// Each case pairs one file's raw bytes with the UTF-8 text, encoding and line-break style that
// decoding must report; bRoundTrip is false where the decoded text cannot give the same bytes
// back, as when CRLF and LF are mixed and only one style is kept.
struct SDecodeCase
{
    const char* pszName;
    std::string bytes;
    std::string expectedText;
    ETextEncoding eEncoding;
    ELineBreak eLineBreak;
    bool bRoundTrip; // written back byte for byte
};

// GoogleTest calls this to print a parameter, so a failing case shows its name instead of its raw
// bytes.
void PrintTo(const SDecodeCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class PlainTextDecode : public testing::TestWithParam<SDecodeCase>
{
};

TEST_P(PlainTextDecode, DecodesAndWritesBack)
{
    const SDecodeCase& c = GetParam();
    // DecodePlainText works on the whole buffer, zero bytes included; the expected values below
    // are compared against what it reports.
    const CDecodedText decoded = DecodePlainText(c.bytes);
    EXPECT_EQ(decoded.strUtf8, c.expectedText);
    EXPECT_EQ(decoded.format.eEncoding, c.eEncoding);
    EXPECT_EQ(decoded.format.eLineBreak, c.eLineBreak);
    // The byte count is checked against TextPartOf, the part before any zero byte; for
    // StopsAtFirstZero the decoded text is just "ab", and nothing after the zero is counted.
    EXPECT_EQ(decoded.nTextBytes, TextPartOf(c.bytes).size());
    if (c.bRoundTrip)
    {
        // A copy is encoded because EncodePlainText takes the format by reference and may change
        // its encoding, as TextBeyondWindows1252IsWrittenAsUtf8 shows; the check after it makes
        // sure that a text the file's encoding can hold leaves the encoding as it was.
        CPlainTextFormat format = decoded.format;
        EXPECT_EQ(EncodePlainText(decoded.strUtf8, format), std::string(TextPartOf(c.bytes)));
        EXPECT_EQ(format.eEncoding, c.eEncoding);
    }
}

// A large text loads a piece at a time: every way of cutting it gives the text decoded whole,
// each piece of a UTF-8 text being whole characters.
TEST_P(PlainTextDecode, PiecesJoinToTheWholeText)
{
    const SDecodeCase& c = GetParam();
    const std::string_view text = TextPartOf(c.bytes);
    // ScanPlainText must reach the same encoding and line-break style as the whole-buffer decode,
    // since the pieces below are cut and decoded with what it reports.
    const CPlainTextFormat format = ScanPlainText(text);
    EXPECT_EQ(format.eEncoding, c.eEncoding);
    EXPECT_EQ(format.eLineBreak, c.eLineBreak);
    // Sizes run from 1, smaller than any multibyte character, up to one past the text's length,
    // where the whole text fits in a single piece.
    for (size_t maxBytes = 1; maxBytes <= text.size() + 1; ++maxBytes)
    {
        std::string joined;
        for (size_t from = 0; from < text.size();)
        {
            const size_t end = PlainTextPieceEnd(text, from, maxBytes, format.eEncoding);
            // A piece end that does not move past from would loop forever, so the cut stops at
            // once instead.
            ASSERT_GT(end, from) << "pieces of " << maxBytes;
            ASSERT_LE(end, text.size());
            const std::string_view piece = text.substr(from, end - from);
            // Only UTF-8 needs this check; in Windows-1252 every byte is one character, so any cut
            // falls between whole characters.
            if (format.eEncoding == ETextEncoding::Utf8)
            {
                EXPECT_TRUE(IsValidUtf8(piece)) << "pieces of " << maxBytes << " at " << from;
            }
            DecodePlainTextPiece(piece, format.eEncoding, joined);
            from = end;
        }
        EXPECT_EQ(joined, c.expectedText) << "pieces of " << maxBytes;
    }
}

using namespace std::string_literals;

// The name generator returns each case's pszName, so the test names read as CrLfUtf8, Windows1252
// and so on.
INSTANTIATE_TEST_SUITE_P(
    Files, PlainTextDecode,
    testing::Values(
        SDecodeCase{"CrLfUtf8", "one\r\ntwo\r\n", "one\ntwo\n", ETextEncoding::Utf8,
                    ELineBreak::CrLf, true},
        SDecodeCase{"LfUtf8", "one\ntwo", "one\ntwo", ETextEncoding::Utf8, ELineBreak::Lf, true},
        SDecodeCase{"Windows1252", "caf\xE9\r\n\x80 \x81", "caf\xC3\xA9\n\xE2\x82\xAC \xC2\x81",
                    ETextEncoding::Windows1252, ELineBreak::CrLf, true},
        SDecodeCase{"NoBreakSpaceKept",
                    "a\xC2\xA0"
                    "b\n",
                    "a\xC2\xA0"
                    "b\n",
                    ETextEncoding::Utf8, ELineBreak::Lf, true},
        SDecodeCase{"NoLineBreakGetsLf", "abc", "abc", ETextEncoding::Utf8, ELineBreak::Lf, true},
        SDecodeCase{"StopsAtFirstZero", "ab\0cd\r\n"s, "ab", ETextEncoding::Utf8, ELineBreak::Lf,
                    true},
        SDecodeCase{"MixedIsLfStyle", "a\r\nb\nc", "a\nb\nc", ETextEncoding::Utf8, ELineBreak::Lf,
                    false},
        SDecodeCase{"LoneCrIsALineBreak", "a\rb", "a\nb", ETextEncoding::Utf8, ELineBreak::CrLf,
                    false},
        SDecodeCase{"WideCharactersAndBreakPairs",
                    "\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xC3\xA9"
                    "\r\r\n\r\n\xF0\x9F\x98\x80\r",
                    "\xE2\x82\xAC\xF0\x9F\x98\x80\n\xC3\xA9"
                    "\n\n\n\xF0\x9F\x98\x80\n",
                    ETextEncoding::Utf8, ELineBreak::CrLf, false},
        SDecodeCase{"Windows1252LongLine", "\xE9\xE9\r\n\x80\x80\x80\x80\x80\r\n",
                    "\xC3\xA9\xC3\xA9\n\xE2\x82\xAC\xE2\x82\xAC"
                    "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n",
                    ETextEncoding::Windows1252, ELineBreak::CrLf, true}),
    [](const testing::TestParamInfo<SDecodeCase>& testCase) { return testCase.param.pszName; });

TEST(PlainTextEncode, KeepsStyleAndEncodingOfTheFile)
{
    // The format is taken by reference, so it is a named variable here; the test then checks that
    // the encoding it holds is unchanged.
    CPlainTextFormat format{ETextEncoding::Windows1252, ELineBreak::CrLf};
    // The text is converted to the file's code page, and each LF is written back as CRLF to match
    // the file's style.
    EXPECT_EQ(EncodePlainText("\xE2\x82\xAC"
                              "1\n2",
                              format),
              "\x80"
              "1\r\n2");
    EXPECT_EQ(format.eEncoding, ETextEncoding::Windows1252);

    CPlainTextFormat lf{ETextEncoding::Utf8, ELineBreak::Lf};
    // A UTF-8 file with LF breaks is written back exactly as given.
    EXPECT_EQ(EncodePlainText("x\ny\n", lf), "x\ny\n");
}

TEST(PlainTextEncode, TextBeyondWindows1252IsWrittenAsUtf8)
{
    // A character typed into a Windows-1252 document that the code page cannot hold: the whole
    // text is written as UTF-8 rather than losing it, and the document stays UTF-8.
    CPlainTextFormat format{ETextEncoding::Windows1252, ELineBreak::CrLf};
    const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\n";
    // Only the line breaks are changed; the characters stay in UTF-8 bytes, and the format's
    // encoding is switched so later saves keep writing UTF-8.
    EXPECT_EQ(EncodePlainText(text, format), "caf\xC3\xA9 \xE6\x97\xA5\r\n");
    EXPECT_EQ(format.eEncoding, ETextEncoding::Utf8);
}
} // namespace
