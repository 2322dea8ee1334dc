// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/name_scrambler.h"

#include <gtest/gtest.h>

TEST(NameScrambler, KnownNames)
{
    const struct
    {
        const char* text;
        int shift;
        const char* expected;
    } cases[] = {
        {"abc_.txt", 6, "LMNJv_c_"},
        {"data_.bin", 1, "pm#mkFnuz"}, // the dot steps to ':' (forbidden), then on to 'F'
        {"acg_.txt", 4, "46F2^GKG"},   // g lands on ':' and moves on to F ...
        {"acs_.txt", 4, "46F2^GKG"},   // ... where s arrives directly
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CNameScrambler::ShiftOf(c.text), c.shift) << c.text;
        EXPECT_EQ(CNameScrambler().Scramble(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(CNameScrambler::AccumulatorOf("abc_.txt"), 89404328);
    EXPECT_EQ(CNameScrambler::AccumulatorOf("abc_.txt") % 132, 68);
}

TEST(NameScrambler, PrintableNamesNeverGetAForbiddenCharacter)
{
    // Every printable character at every shift: the output stays printable and avoids the
    // eleven characters (nine forbidden in names, the dot and the space).
    for (int shiftSeed = 0; shiftSeed < 40; ++shiftSeed)
    {
        std::string text = "n" + std::to_string(shiftSeed * 7919) + "_.x";
        for (int c = 0x20; c <= 0x7E; ++c)
            text.push_back(static_cast<char>(c));
        const std::string out = CNameScrambler().Scramble(text);
        ASSERT_EQ(out.size(), text.size());
        for (char ch : out)
        {
            EXPECT_GE(ch, 0x22);
            EXPECT_LE(ch, 0x7E);
            for (char f : CNameScrambler::s_forbidden)
                EXPECT_NE(ch, f) << text;
        }
    }
}

TEST(NameScrambler, NegativeCharactersCountAsSignedBytes)
{
    // Four bytes of 0xFF multiply to (-1)^4 = 1, then the rest add.
    EXPECT_EQ(CNameScrambler::AccumulatorOf("\xFF\xFF\xFF\xFF"
                                            "a"),
              1 + 97);
    // 'z' * 'z' * 'z' * 'z' = 122^4 = 221533456 fits; a fifth byte, 0x80, adds -128.
    EXPECT_EQ(CNameScrambler::AccumulatorOf("zzzz\x80"), 221533456 - 128);
    // 0x7F^4 = 260144641 fits too; 0x7F^2 * 0x80^2 as signed is 16129 * 16384 = 264257536.
    EXPECT_EQ(CNameScrambler::AccumulatorOf("\x7F\x80\x7F\x80"), 264257536);
    // Four factors of -128 give the largest product, 2^28.
    EXPECT_EQ(CNameScrambler::AccumulatorOf("\x80\x80\x80\x80"), 268435456);
    // A negative accumulator gives a negative remainder, read as unsigned before mod 7.
    const int32_t acc = CNameScrambler::AccumulatorOf("\x80"
                                                      "aaa");
    ASSERT_LT(acc, 0);
    EXPECT_EQ(CNameScrambler::ShiftOf("\x80"
                                      "aaa"),
              static_cast<int>(static_cast<uint32_t>(acc % 132) % 7u) + 1);
}
