// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Argon2id version 1.3 (RFC 9106) without a secret or associated data, its lanes filled on
// threads. The result depends on the passes, memory, lanes and output length, never on the
// threads or the kernel that fills the blocks.
namespace argon2
{
// How the 1 KiB blocks are mixed: with 256-bit vectors where the processor has them (the
// default picks that), or portable 64-bit code. Both give the same bytes.
enum class EKernel
{
    Best,
    Portable,
    Avx2,
};

// True when `kernel` can run on this processor.
bool KernelAvailable(EKernel kernel);

struct CParams
{
    uint32_t nPasses = 3;
    uint32_t nMemKiB = 64 * 1024; // rounded down to a multiple of 4 * lanes, at least 8 * lanes
    uint32_t nLanes = 4;
    unsigned nThreads = 1; // at most the lanes are used; 0 counts as 1
    EKernel eKernel = EKernel::Best;
};

// Writes `outSize` bytes (16 to 2^32 - 1) of the hash of `password` with `salt` (at least 8
// bytes) to `out`. False, with `out` untouched, when the parameters are out of range or the
// memory cannot be had; threads that cannot be started leave the work to fewer.
bool Argon2id(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
              const CParams& params, uint8_t* out, size_t outSize);
} // namespace argon2
