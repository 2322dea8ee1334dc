// SPDX-License-Identifier: GPL-3.0-or-later
// The Strong level's key derivation at the cost new files are written with (Argon2id, 3 passes
// over 64 MiB), in 4 lanes (key derivation 2, libargon2 on the usable cores) and in one lane (key
// derivation 1, libsodium); key derivation 2 also on 1, 2 and 4 threads whatever the cores; and
// the BLAKE2b steps that give each file its keys and commitment. One iteration derives one batch
// key (a fresh CKeys each time, so nothing is cached). Wall time, and the CPU time of the whole
// process (every thread).
#include "cipher/argon2id.h"
#include "cipher/strong_format.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace
{
void BatchKey(benchmark::State& state, strong::CKdfParams kdf)
{
    for (auto _ : state)
    {
        strong::CKeys keys("gravel orbit tulip sermon", kdf);
        strong::CHeader header;
        strong::CKey key;
        if (keys.NewFile(strong::EKind::File, header, key) != strong::EStatus::Ok)
            state.SkipWithError("the key derivation failed");
        benchmark::DoNotOptimize(key.bytes.data());
    }
}

void BM_StrongBatchKeyAtDefaultCost(benchmark::State& state)
{
    BatchKey(state, strong::kDefaultKdf);
}
BENCHMARK(BM_StrongBatchKeyAtDefaultCost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Key derivation 1 (one lane, libsodium) at the default's passes and memory.
void BM_StrongBatchKeyOneLaneAtDefaultCost(benchmark::State& state)
{
    BatchKey(state,
             {strong::kDefaultKdf.nOps, strong::kDefaultKdf.nMemKiB, strong::kKdfArgon2id13});
}
BENCHMARK(BM_StrongBatchKeyOneLaneAtDefaultCost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Key derivation 2 at the default cost on 1, 2 and 4 threads (the argument), however many cores
// the machine has: with fewer cores than threads, the threads take turns.
void BM_Argon2idLanesOnThreads(benchmark::State& state)
{
    constexpr std::string_view kPassword = "gravel orbit tulip sermon";
    const uint8_t salt[strong::kBatchSaltSize] = {0x5A};
    const argon2id::CInput input{
        .password = {reinterpret_cast<const uint8_t*>(kPassword.data()), kPassword.size()},
        .salt = salt};
    const argon2id::CParams params{.nPasses = strong::kDefaultKdf.nOps,
                                   .nMemKiB = strong::kDefaultKdf.nMemKiB,
                                   .nLanes = strong::kKdfLanes,
                                   .nThreads = static_cast<unsigned>(state.range(0))};
    uint8_t out[strong::kKeySize];
    for (auto _ : state)
    {
        if (!argon2id::Hash(input, params, out))
            state.SkipWithError("the key derivation failed");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Argon2idLanesOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Every further file of a batch: its salts, root key, commitment and chunk key, no Argon2id.
void BM_StrongFileKeyInABatch(benchmark::State& state)
{
    strong::CKeys keys("gravel orbit tulip sermon", strong::kDefaultKdf);
    strong::CHeader header;
    strong::CKey key;
    if (keys.NewFile(strong::EKind::File, header, key) != strong::EStatus::Ok)
        state.SkipWithError("the key derivation failed");
    for (auto _ : state)
    {
        if (keys.NewFile(strong::EKind::File, header, key) != strong::EStatus::Ok)
            state.SkipWithError("the file key failed");
        benchmark::DoNotOptimize(key.bytes.data());
    }
}
BENCHMARK(BM_StrongFileKeyInABatch)->Unit(benchmark::kMicrosecond);
} // namespace
