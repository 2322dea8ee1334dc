// SPDX-License-Identifier: GPL-3.0-or-later
// How an encoded document's noise is shown: one visible character per noise byte, and the rows a
// long paragraph of it wraps into when only the rows in sight are drawn.
#include "documents/encoded_display.h"

#include <QChar>
#include <gtest/gtest.h>

#include <set>

TEST(NoiseDisplayText, EveryByteIsOneVisibleCharacter)
{
    std::string noise;
    for (int b = 1; b <= 0xFF; ++b)
        noise.push_back(static_cast<char>(b));
    const std::u16string shown = NoiseDisplayText(noise);
    ASSERT_EQ(shown.size(), noise.size());
    std::set<char16_t> seen;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const int nByte = static_cast<int>(i) + 1;
        const QChar ch(shown[i]);
        // Nothing breaks a line or jumps to a tab stop: the noise keeps its length on screen.
        EXPECT_TRUE(ch != u'\n' && ch != u'\r' && ch != u'\t' && ch != QChar::LineSeparator &&
                    ch != QChar::ParagraphSeparator)
            << "byte " << nByte;
        // A control code has no glyph of its own: it shows as a visible character.
        const bool bControl = nByte < 0x20 || (nByte >= 0x7F && nByte < 0xA0);
        if (bControl)
        {
            EXPECT_TRUE(ch.isPrint() && !ch.isSpace()) << "byte " << nByte;
        }
        else
        {
            EXPECT_EQ(ch, QChar(nByte)) << "byte " << nByte;
        }
        // No two control codes look alike.
        if (bControl)
        {
            EXPECT_TRUE(seen.insert(shown[i]).second) << "byte " << nByte;
        }
    }
}

struct SWrapCase
{
    const char* name;
    std::u16string text;
    double width;
    std::vector<size_t> starts;
};

class WrapRowsTest : public testing::TestWithParam<SWrapCase>
{
};

TEST_P(WrapRowsTest, RowsFitTheWidth)
{
    const SWrapCase& c = GetParam();
    // 'W' is three times as wide as any other character.
    const auto advance = [](char16_t ch) { return ch == u'W' ? 3.0 : 1.0; };
    const std::vector<size_t> starts = WrapRows(c.text, c.width, advance);
    EXPECT_EQ(starts, c.starts);
    for (size_t row = 0; row < starts.size(); ++row)
    {
        const size_t end = row + 1 < starts.size() ? starts[row + 1] : c.text.size();
        ASSERT_LT(starts[row], end) << "row " << row << " is empty";
        double width = 0;
        for (size_t i = starts[row]; i < end; ++i)
            width += advance(c.text[i]);
        if (end - starts[row] > 1)
        {
            EXPECT_LE(width, c.width) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapRowsTest,
    testing::Values(SWrapCase{"Empty", u"", 10, {}}, SWrapCase{"OneRow", u"abcd", 10, {0}},
                    SWrapCase{"ExactRows", u"abcdefg", 3, {0, 3, 6}},
                    SWrapCase{"WideCharacterEndsARow", u"aWaWa", 4, {0, 2, 4}},
                    // A character wider than the window still gets a row of its own.
                    SWrapCase{"WiderThanTheWidth", u"WaW", 2, {0, 1, 2}}),
    [](const testing::TestParamInfo<SWrapCase>& testCase)
    { return std::string(testCase.param.name); });
