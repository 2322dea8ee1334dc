// SPDX-License-Identifier: GPL-3.0-or-later
// The paired stream with its jump-ahead against one draw at a time, in values per second.

#include "cipher/keystream.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int64_t kValues = 1 << 16;

// Seeds whose extra-draw factors (seed mod 25) are typical and the largest possible.
struct CSeedPair
{
    uint32_t first;
    uint32_t second;
};
constexpr CSeedPair kTypicalSeeds = {2009234, 110912992}; // factors 9 and 17
constexpr CSeedPair kWorstSeeds = {24, 49};               // factors 24 and 24

CSeedPair SeedsOf(int64_t which)
{
    return which == 0 ? kTypicalSeeds : kWorstSeeds;
}

template <class TStream> void StreamValues(benchmark::State& state)
{
    const int32_t level = static_cast<int32_t>(state.range(0));
    const CSeedPair seeds = SeedsOf(state.range(1));
    for (auto _ : state)
    {
        TStream stream(seeds.first, seeds.second, level == 0 ? ELevel::Moderate : ELevel::High);
        int32_t sum = 0;
        for (int64_t i = 0; i < kValues; ++i)
            sum += stream.Next();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetLabel(std::string(level == 0 ? "moderate" : "high") +
                   (state.range(1) == 0 ? ", seed factors 9/17" : ", seed factors 24/24"));
}

void PairedStream(benchmark::State& state)
{
    StreamValues<CPairedStream>(state);
}
void ReferencePairedStream(benchmark::State& state)
{
    StreamValues<CReferencePairedStream>(state);
}

// {level, seeds}: Moderate needs one seed pair, since it takes no extra draws.
void Levels(benchmark::internal::Benchmark* b)
{
    b->Args({0, 0})->Args({1, 0})->Args({1, 1});
}
} // namespace

BENCHMARK(PairedStream)->Apply(Levels);
BENCHMARK(ReferencePairedStream)->Apply(Levels);
