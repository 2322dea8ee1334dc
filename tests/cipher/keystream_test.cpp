// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/keystream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Collects the first count draws of a newly seeded generator over kDrawLow..kDrawHigh, so tests
// can compare whole sequences. Each call builds its own generator, so calls never share state.
std::vector<int32_t> Draws(int32_t seed, int count)
{
    CMinStdGenerator g;
    g.Seed(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(g.Draw(kDrawLow, kDrawHigh));
    return out;
}

// Seed values that all start the generator at state 1.
class StateOneSeeds : public ::testing::TestWithParam<int32_t>
{
};
} // namespace

// Checks the visible draws and the internal state together. The fixed state after 1000 draws
// catches any change in how the state advances, even one that leaves the first five values intact.
TEST_P(StateOneSeeds, StartAtStateOneAndDrawTheKnownValues)
{
    EXPECT_EQ(Draws(GetParam(), 5),
              (std::vector<int32_t>{117, 1973066, 11334080, 6879752, 7991508}));
    CMinStdGenerator g;
    g.Seed(GetParam());
    EXPECT_EQ(g.m_nState, 1);
    for (int i = 0; i < 1000; ++i)
        (void)g.Draw(kDrawLow, kDrawHigh);
    EXPECT_EQ(g.m_nState, 522329230);
}

// The unsigned literals are cast to int32_t, so 4294967295u arrives as -1 and 2147483648u as the
// most negative int32. With 0 and -5, these cover the inputs Seed must map onto state 1.
INSTANTIATE_TEST_SUITE_P(Generator, StateOneSeeds,
                         ::testing::Values(1, 0, -5, 2147483647, static_cast<int32_t>(2147483648u),
                                           static_cast<int32_t>(4294967295u)));

// 91286118 is kept as the state unchanged, unlike the seeds above. Its first three draws are
// pinned as well.
TEST(Generator, SeedWithinRangeIsKept)
{
    CMinStdGenerator g;
    g.Seed(91286118);
    EXPECT_EQ(g.m_nState, 91286118);
    EXPECT_EQ(Draws(91286118, 3), (std::vector<int32_t>{6583015, 748441, 9049857}));
}

// When low equals high, or low is above high, Draw returns 0 without advancing, so m_nState stays
// at the seed 12345.
TEST(Generator, EmptyRangeDrawsZeroAndKeepsState)
{
    CMinStdGenerator g;
    g.Seed(12345);
    EXPECT_EQ(g.Draw(5, 5), 0);
    EXPECT_EQ(g.Draw(7, 3), 0);
    EXPECT_EQ(g.m_nState, 12345);
}

TEST(Generator, StatesNearTheTopRoundToOneAndDrawTheHighBound)
{
    // A state from 2147483584 up rounds to u = 1.0; one below rounds down.
    EXPECT_EQ(CMinStdGenerator::ValueOfState(2147483584), 15000000);
    EXPECT_EQ(CMinStdGenerator::ValueOfState(2147483646), 15000000);
    EXPECT_LT(CMinStdGenerator::ValueOfState(2147483583), 15000000);

    // The state whose successor is 2147483584, found with the multiplier's inverse.
    const uint32_t inverse = CMinStdGenerator::MultiplierPower(CMinStdGenerator::kModulus - 2);
    CMinStdGenerator g;
    // Raising the multiplier to kModulus - 2 gives its inverse when the modulus is prime (Fermat's
    // little theorem). Multiplying the target state by that inverse steps it back one place, so
    // one Draw lands exactly on 2147483584.
    g.m_nState = static_cast<int32_t>(CMinStdGenerator::MulMod(2147483584u, inverse));
    EXPECT_EQ(g.Draw(kDrawLow, kDrawHigh), 15000000);
    EXPECT_EQ(g.m_nState, 2147483584);
    // The top draw, 15000000, still maps to a key of 58020. This agrees with the KeyTable test,
    // which requires every entry to be below 65535.
    EXPECT_EQ(CKeyTable::KeyOf(15000000), 58020);
}

// The counts mix zero, one, small odd and large values. Jump must equal stepping one draw at a
// time for each of them.
TEST(Generator, JumpEqualsThatManyDraws)
{
    for (uint32_t steps : {0u, 1u, 2u, 97u, 1000u, 123457u})
    {
        CMinStdGenerator a, b;
        a.Seed(987654321);
        b.Seed(987654321);
        for (uint32_t i = 0; i < steps; ++i)
            (void)a.Draw(kDrawLow, kDrawHigh);
        b.Jump(steps);
        EXPECT_EQ(a.m_nState, b.m_nState) << steps;
    }
}

// Seed mapping 1 to state 1 is shown by the Generator tests, so an empty password starts every
// generator at a defined state.
TEST(SeedDerivation, EmptyPasswordGivesOneAndOne)
{
    const CTableSeeds t = DeriveTableSeeds("");
    EXPECT_EQ(t.first, 1u);
    EXPECT_EQ(t.second, 1u);
    const CTextSeeds x = DeriveTextSeeds("");
    EXPECT_EQ(x.first, 1);
    EXPECT_EQ(x.second, 1);
}

TEST(SeedDerivation, FloatingProductsAreHalvedIntoRange)
{
    EXPECT_EQ(TableSeedFromProduct(10000000000.0), 2500000000u);
    EXPECT_EQ(2500000000u % 25, 0u);
    EXPECT_EQ(TableSeedFromProduct(4294967295.0), 4294967295u);
    EXPECT_EQ(TableSeedFromProduct(12345.9), 12345u);
    // Negative products are not halved; their two's complement low bits make the seed.
    EXPECT_EQ(TableSeedFromProduct(-1000.7), 4294966296u);
    EXPECT_EQ(TableSeedFromProduct(-1e30), 0u);
    // A product that overflowed must not hang the halving.
    EXPECT_EQ(TableSeedFromProduct(std::numeric_limits<double>::infinity()), 0u);
}

TEST(SeedDerivation, TableSeedsByHand)
{
    // "ab": P = 97 * 98 = 9506; A = 97 * 1 * P = 922082; B = 98 * 2 * P = 1863176.
    CTableSeeds s = DeriveTableSeeds("ab");
    EXPECT_EQ(s.first, 922082u);
    EXPECT_EQ(s.second, 1863176u);
    // "\xE9z": c(0) = -23; P = -23 * 122 = -2806; A = -23 * P = 64538; B = 244 * P = -684664.
    s = DeriveTableSeeds("\xE9z");
    EXPECT_EQ(s.first, 64538u);
    EXPECT_EQ(s.second, static_cast<uint32_t>(-684664));
}

// Both seeds of each of these printable passwords lead Seed to state 1. This is why the
// PairedStream table for "abcd" repeats every value twice.
TEST(SeedDerivation, PrintablePasswordsOfFourOrMoreStartBothTableGeneratorsAtOne)
{
    for (const char* pw : {"abcd", "secret", "Pass word!", "~~~~~~~~~~~~", "    "})
    {
        const CTableSeeds s = DeriveTableSeeds(pw);
        for (uint32_t seed : {s.first, s.second})
        {
            CMinStdGenerator g;
            g.Seed(static_cast<int32_t>(seed));
            EXPECT_EQ(g.m_nState, 1) << pw;
        }
    }
}

TEST(SeedDerivation, TextSeedsByHand)
{
    // "ab": P = 9506, m = 9506 mod 128 = 34; X = 97 * 1 * 34 = 3298; Y = 98 * 2 * 34 = 6664.
    CTextSeeds s = DeriveTextSeeds("ab");
    EXPECT_EQ(s.first, 3298);
    EXPECT_EQ(s.second, 6664);
    // "abc": h = 1. P = 941094; m = 941094 mod 128 = 38. X = 97 * 38 = 3686;
    // Y = 98 * 2 = 196, then 196 * 3 * 99 = 58212, then 58212 * 38 = 2212056.
    s = DeriveTextSeeds("abc");
    EXPECT_EQ(s.first, 3686);
    EXPECT_EQ(s.second, 2212056);
}

// The only requirement on the results is that they are non-negative. The test's point is that
// derivation finishes when the modulus m is 0.
TEST(SeedDerivation, TextSeedsNeverFaultOnAZeroModulus)
{
    // P = 128^4 = 2^28 >= L, then divided by the fifth 128 back to 2^21 < L, so
    // m = 2^21 mod 128 = 0 while each half's product passes the limit and takes the
    // division branch of the scaling step.
    const std::string pw(12, '\x80');
    const CTextSeeds s = DeriveTextSeeds(pw);
    EXPECT_GE(s.first, 0);
    EXPECT_GE(s.second, 0);
}

TEST(SeedDerivation, PasswordEndsAtItsFirstZeroByte)
{
    using namespace std::string_view_literals;
    // The string_view literal carries an embedded zero byte. Derivation stops there, so "ab\0cd"
    // must give the same table and text seeds as "ab".
    const CTableSeeds a = DeriveTableSeeds("ab\0cd"sv);
    const CTableSeeds b = DeriveTableSeeds("ab");
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(DeriveTextSeeds("ab\0cd"sv).second, DeriveTextSeeds("ab").second);
}

// Both generators of "abcd" start at state 1 and draw identical values. At Moderate, each key
// therefore appears twice in a row.
TEST(PairedStream, BothGeneratorsAtStateOneRunInStep)
{
    CKeyTable table(ELevel::Moderate);
    ASSERT_TRUE(table.Generate("abcd", 6).Ok());
    const std::vector<uint16_t> got(table.Table(), table.Table() + 6);
    EXPECT_EQ(got, (std::vector<uint16_t>{31409, 31409, 38087, 38087, 55524, 55524}));
}

// Even positions come from the generator whose seed is a multiple of 25, so High matches Moderate
// there. Odd positions after the first come from the other generator. At High that generator has
// made extra draws, so its values differ.
TEST(PairedStream, HighLevelPositionZeroAndZeroFactorSeedsMatchModerate)
{
    // 2500000000 mod 25 == 0: that generator's High values equal its Moderate ones.
    const uint32_t s1 = 2500000000u, s2 = 91286118u;
    CPairedStream moderate(s1, s2, ELevel::Moderate), high(s1, s2, ELevel::High);
    for (int i = 0; i < 50; ++i)
    {
        const int32_t m = moderate.Next(), h = high.Next();
        if (i % 2 == 0)
        {
            EXPECT_EQ(m, h) << i;
        }
        else if (i > 1)
        {
            EXPECT_NE(m, h) << i; // the other generator's extra draws moved it on
        }
    }
    // With seeds 7 and 13, position 0 must also agree between the levels.
    CPairedStream a(7u, 13u, ELevel::Moderate), b(7u, 13u, ELevel::High);
    EXPECT_EQ(a.Next(), b.Next());
}

struct StreamCase
{
    uint32_t first, second;
    // A raw int goes through LevelFromValue; the cases use 0, 1 and 7.
    int32_t level;
};

class PairedStreamMatchesReference : public ::testing::TestWithParam<StreamCase>
{
};

// The reference stream's 5000 values serve as truth. After SkipTo, Position must equal start, and
// up to 23 following values must match. Start 4999 leaves exactly one value to compare.
TEST_P(PairedStreamMatchesReference, ValueForValueAndAfterSkips)
{
    const StreamCase c = GetParam();
    CPairedStream fast(c.first, c.second, LevelFromValue(c.level));
    CReferencePairedStream ref(c.first, c.second, LevelFromValue(c.level));
    std::vector<int32_t> values;
    for (int i = 0; i < 5000; ++i)
    {
        values.push_back(ref.Next());
        ASSERT_EQ(fast.Next(), values.back()) << "position " << i;
    }
    for (uint64_t start : {0ull, 1ull, 2ull, 7ull, 10ull, 1234ull, 4999ull})
    {
        CPairedStream skipped(c.first, c.second, LevelFromValue(c.level));
        skipped.SkipTo(start);
        EXPECT_EQ(skipped.Position(), start);
        for (uint64_t i = start; i < std::min<uint64_t>(start + 23, values.size()); ++i)
            ASSERT_EQ(skipped.Next(), values[i]) << "from " << start << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, PairedStreamMatchesReference,
    ::testing::Values(StreamCase{1, 1, 0}, StreamCase{1, 1, 1}, StreamCase{922082, 1863176, 1},
                      StreamCase{2500000000u, 24, 1}, StreamCase{4294967295u, 123456789, 7},
                      StreamCase{3298, 6664, 0}, StreamCase{64538, 4294282632u, 1}));

TEST(PairedStream, RandomSeedsMatchReference)
{
    // The fixed mt19937 seed gives the same 40 seed pairs on every run, alternating level 0 and
    // level 1.
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round)
    {
        const uint32_t s1 = rng(), s2 = rng();
        const int32_t level = round % 2;
        CPairedStream fast(s1, s2, LevelFromValue(level));
        CReferencePairedStream ref(s1, s2, LevelFromValue(level));
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(fast.Next(), ref.Next()) << s1 << " " << s2 << " " << level << " " << i;
    }
}

TEST(KeyTable, LongerTableBeginsWithTheShorterOne)
{
    // Tables of 17 and 1000 entries made from the same password and level must agree on their
    // first 17 entries, so length never changes earlier keys.
    CKeyTable shortTable(ELevel::High), longTable(ELevel::High);
    ASSERT_TRUE(shortTable.Generate("p\xE4ss", 17).Ok());
    ASSERT_TRUE(longTable.Generate("p\xE4ss", 1000).Ok());
    for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(shortTable[i], longTable[i]);
    for (size_t i = 0; i < 1000; ++i)
        EXPECT_LT(longTable[i], 65535);
}
