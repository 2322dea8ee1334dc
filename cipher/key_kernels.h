// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Keys of the paired stream computed many positions side by side. Positions are taken in
// chunks of kKeyChunk, aligned to multiples of kKeyChunk: 80 is a multiple of both the two
// generators and the period 5 of the extra draws at High, so every lane of a chunk moves its
// generator on by the same number of steps from one chunk to the next. Lane l of a chunk holds
// the state its generator is in after drawing position (chunk * 80 + l); stepping to the next
// chunk is one multiplication per lane by a fixed power of the multiplier (the lane's stride).
inline constexpr size_t kKeyChunk = 80;

// The lanes' states and their strides: one of each per lane of a chunk.
using KeyLanes = std::span<uint64_t, kKeyChunk>;
using KeyStrides = std::span<const uint64_t, kKeyChunk>;

// For each whole chunk of `keys` (its size a multiple of kKeyChunk): writes the 80 keys (value
// mod 65535) of the lanes' states, then multiplies every state by its stride. States and strides
// lie in 1 .. 2^31 - 2.
using KeyChunkKernel = void (*)(KeyLanes states, KeyStrides strides, std::span<uint16_t> keys);

// The same keys XORed straight into data: for each whole chunk of `data` (160 bytes; its size a
// multiple of that), 80 little-endian 16-bit words each XOR its lane's key, then the states move
// on.
using KeyXorKernel = void (*)(KeyLanes states, KeyStrides strides, std::span<uint8_t> data);
// The bytes of one chunk of keys XORed into data.
inline constexpr size_t kKeyChunkBytes = 2 * kKeyChunk;

enum class EKeyKernel
{
    Scalar,
    Avx2,
    Avx512,
};

const char* KeyKernelName(EKeyKernel kernel);
// Whether this processor runs the kernel.
bool KeyKernelSupported(EKeyKernel kernel);
KeyChunkKernel KeyKernelFunction(EKeyKernel kernel);
KeyXorKernel KeyXorKernelFunction(EKeyKernel kernel);
// The fastest kernel this processor runs, chosen once.
EKeyKernel BestKeyKernel();
