// SPDX-License-Identifier: GPL-3.0-or-later
// The paired stream with its jump-ahead against one draw at a time, in values per second; and the
// key kernels through CKeyCursor (whole chunks of keys, and keys XORed into data), per kernel.

#include "cipher/key_cursor.h"
#include "cipher/keystream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// 1 MiB of keys or data per iteration, from position 0, with the kernel of range(0).
constexpr size_t kKernelKeys = size_t{1} << 19;

bool KernelReady(benchmark::State& state, EKeyKernel kernel)
{
    if (KeyKernelSupported(kernel))
        return true;
    state.SkipWithError("processor lacks this kernel");
    return false;
}

void CursorFill(benchmark::State& state)
{
    const auto kernel = static_cast<EKeyKernel>(state.range(0));
    if (!KernelReady(state, kernel))
        return;
    std::vector<uint16_t> keys(kKernelKeys);
    CKeyCursor cursor("bench password", ELevel::High, 0, kernel);
    for (auto _ : state)
    {
        cursor.SeekTo(0);
        cursor.Fill(keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kKernelKeys * 2));
    state.SetLabel(KeyKernelName(kernel));
}

void CursorXorPairs(benchmark::State& state)
{
    const auto kernel = static_cast<EKeyKernel>(state.range(0));
    if (!KernelReady(state, kernel))
        return;
    std::vector<uint8_t> data(kKernelKeys * 2, 0x5A);
    CKeyCursor cursor("bench password", ELevel::High, 0, kernel);
    for (auto _ : state)
    {
        cursor.SeekTo(0);
        cursor.XorPairs(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
    state.SetLabel(KeyKernelName(kernel));
}

void Kernels(benchmark::internal::Benchmark* b)
{
    for (EKeyKernel kernel : {EKeyKernel::Scalar, EKeyKernel::Avx2, EKeyKernel::Avx512})
        b->Arg(static_cast<int64_t>(kernel));
}
} // namespace

BENCHMARK(PairedStream)->Apply(Levels);
BENCHMARK(ReferencePairedStream)->Apply(Levels);
BENCHMARK(CursorFill)->Apply(Kernels);
BENCHMARK(CursorXorPairs)->Apply(Kernels);
