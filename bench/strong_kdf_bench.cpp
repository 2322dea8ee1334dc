// SPDX-License-Identifier: GPL-3.0-or-later
// The Strong level's key derivation at the cost new files are written with (Argon2id, 3 passes
// over 64 MiB in 4 lanes, on the machine's cores), the one-lane derivation of earlier files at the
// same passes and memory, and the BLAKE2b steps that give each file its keys and commitment. One
// iteration derives one batch key (a fresh CKeys each time, so nothing is cached).
#include "cipher/strong_format.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_StrongBatchKeyAtDefaultCost)->Unit(benchmark::kMillisecond)->UseRealTime();

// Key derivation 1 (one lane, libsodium) at the default's passes and memory.
void BM_StrongBatchKeyOneLaneAtDefaultCost(benchmark::State& state)
{
    BatchKey(state,
             {strong::kDefaultKdf.nOps, strong::kDefaultKdf.nMemKiB, strong::kKdfArgon2id13});
}
BENCHMARK(BM_StrongBatchKeyOneLaneAtDefaultCost)->Unit(benchmark::kMillisecond)->UseRealTime();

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
