// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/key_cursor.h"
#include "cipher/keystream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
struct CSeedCase
{
    uint32_t first;
    uint32_t second;
};

// Seeds with every extra-draw factor class: 0 (moderate-like), small, the largest (24), and
// seeds that start at state 1 or elsewhere.
const CSeedCase kSeeds[] = {
    {1, 1},
    {2500000000u, 2147483647u},
    {91286118, 123456789},
    {24, 49},
    {4294967295u, 7},
    {DeriveTableSeeds("ab").first, DeriveTableSeeds("ab").second},
    {DeriveTableSeeds("\xE9t\xE9").first, DeriveTableSeeds("\xE9t\xE9").second},
};

// The reference: one draw at a time from the paired stream, each draw mapped to a key by the key
// table's rule.
std::vector<uint16_t> ReferenceKeys(const CSeedCase& seeds, int32_t level, size_t count)
{
    CReferencePairedStream stream(seeds.first, seeds.second, LevelFromValue(level));
    std::vector<uint16_t> keys(count);
    for (uint16_t& k : keys)
        k = CKeyTable::KeyOf(stream.Next());
    return keys;
}

class KernelCase : public ::testing::TestWithParam<std::tuple<EKeyKernel, int32_t>>
{
protected:
    // Skips kernels the processor cannot run; the scalar kernel is still tested on every machine.
    void SetUp() override
    {
        if (!KeyKernelSupported(std::get<0>(GetParam())))
            GTEST_SKIP() << "processor lacks " << KeyKernelName(std::get<0>(GetParam()));
    }
    EKeyKernel Kernel() const { return std::get<0>(GetParam()); }
    int32_t Level() const { return std::get<1>(GetParam()); }
};
} // namespace

TEST_P(KernelCase, FillMatchesTheOneDrawAtATimeStream)
{
    constexpr size_t kCount = 20011; // many chunks and a ragged end
    for (const CSeedCase& seeds : kSeeds)
    {
        const std::vector<uint16_t> expected = ReferenceKeys(seeds, Level(), kCount);
        CKeyCursor cursor(CTableSeeds{seeds.first, seeds.second}, LevelFromValue(Level()), 0,
                          Kernel());
        std::vector<uint16_t> got(kCount);
        // Pieces of awkward sizes cross chunk boundaries in every way.
        size_t done = 0;
        for (size_t piece : {1u, 3u, 79u, 80u, 81u, 160u, 7u, 4000u})
        {
            cursor.Fill({got.data() + done, piece});
            done += piece;
        }
        // The pieces total 4411 keys, so this Next reads key 4411 and the last Fill takes the
        // remaining 15599.
        got[done] = cursor.Next();
        ++done;
        cursor.Fill({got.data() + done, kCount - done});
        // Position counts every key handed out, by Fill and by Next alike.
        EXPECT_EQ(cursor.Position(), kCount);
        ASSERT_EQ(got, expected) << "seeds " << seeds.first << " " << seeds.second;
    }
}

TEST_P(KernelCase, StartsAndSeeksAnywhere)
{
    const CSeedCase seeds{91286118, 2500000024u};
    const std::vector<uint16_t> expected = ReferenceKeys(seeds, Level(), 3000);
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial)
    {
        // Starts stay below 2500, so start plus 300 always fits within the 3000 reference keys.
        const uint64_t start = rng() % 2500;
        CKeyCursor cursor(CTableSeeds{seeds.first, seeds.second}, LevelFromValue(Level()), start,
                          Kernel());
        std::vector<uint16_t> got(300);
        cursor.Fill(got);
        ASSERT_EQ(got,
                  std::vector<uint16_t>(expected.begin() + start, expected.begin() + start + 300))
            << "start " << start;
        const uint64_t back = rng() % 2500;
        // The seek target may lie before or after the current position, which is start plus 300.
        cursor.SeekTo(back);
        ASSERT_EQ(cursor.Next(), expected[back]) << "seek back to " << back;
    }
}

TEST_P(KernelCase, XorPairsAppliesLittleEndianWords)
{
    const CSeedCase seeds{17, 2500000000u};
    const std::vector<uint16_t> keys = ReferenceKeys(seeds, Level(), 9000);
    // 8000 byte pairs starting at key 1000 need keys up to 8999, within the 9000 computed.
    std::vector<uint8_t> data(2 * 8000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 5);
    const std::vector<uint8_t> plain = data;
    CKeyCursor cursor(CTableSeeds{seeds.first, seeds.second}, LevelFromValue(Level()), 1000,
                      Kernel());
    cursor.XorPairs(data);
    for (size_t m = 0; m < 8000; ++m)
    {
        // Each pair takes one key: its low byte is XORed into the first byte and its high byte
        // into the second.
        ASSERT_EQ(data[2 * m], plain[2 * m] ^ (keys[1000 + m] & 0xFF)) << m;
        ASSERT_EQ(data[2 * m + 1], plain[2 * m + 1] ^ (keys[1000 + m] >> 8)) << m;
    }
}

// Every kernel runs at both levels; each case is named from the kernel and the level, such as
// "Avx2_High".
INSTANTIATE_TEST_SUITE_P(KeyCursor, KernelCase,
                         ::testing::Combine(::testing::Values(EKeyKernel::Scalar, EKeyKernel::Avx2,
                                                              EKeyKernel::Avx512),
                                            ::testing::Values(0, 1)),
                         [](const auto& testCase)
                         {
                             return std::string(KeyKernelName(std::get<0>(testCase.param))) +
                                    (std::get<1>(testCase.param) == 0 ? "_Moderate" : "_High");
                         });

TEST(KeyCursor, AgreesWithTheKeyTableOfAPassword)
{
    // Level 7 also goes through LevelFromValue, so the table and the cursor are built with
    // whatever level it yields.
    for (int32_t level : {0, 1, 7})
    {
        CKeyTable table(LevelFromValue(level));
        ASSERT_TRUE(table.Generate("Zq", 5000).Ok());
        // The cursor built straight from the password must give, entry by entry, the keys the
        // table generated from it.
        CKeyCursor cursor("Zq", LevelFromValue(level));
        for (size_t i = 0; i < 5000; ++i)
            ASSERT_EQ(cursor.Next(), table[i]) << "level " << level << " entry " << i;
    }
}
