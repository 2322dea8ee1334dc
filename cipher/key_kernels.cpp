// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/key_kernels.h"

#include "cipher/keystream.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds define it; elsewhere the selectors below return the scalar kernels.
#define SCRIVEL_X86_KERNELS 1
#endif

namespace
{
// The kernels take spans at their boundary and run on the pointers inside: the loops are the
// same as before spans, so a span costs nothing in them.

void KeyChunksScalar(KeyLanes lanes, KeyStrides strideSpan, std::span<uint16_t> keySpan)
{
    uint64_t* states = lanes.data();
    const uint64_t* strides = strideSpan.data();
    uint16_t* keys = keySpan.data();
    // Only whole chunks are written. Each chunk takes every lane's key from its current state and
    // then multiplies the state by its stride, so the states end `chunks` chunks further on.
    const size_t chunks = keySpan.size() / kKeyChunk;
    for (size_t c = 0; c < chunks; ++c)
    {
        for (size_t l = 0; l < kKeyChunk; ++l)
        {
            // States lie below 2^31, so the low 32 bits hold the whole state.
            const auto s = static_cast<uint32_t>(states[l]);
            keys[l] = CKeyTable::KeyOf(CMinStdGenerator::ValueOfState(static_cast<int32_t>(s)));
            states[l] = CMinStdGenerator::MulMod(s, static_cast<uint32_t>(strides[l]));
        }
        keys += kKeyChunk;
    }
}

void KeyXorScalar(KeyLanes states, KeyStrides strides, std::span<uint8_t> dataSpan)
{
    // One chunk of keys sits on the stack, so the XOR needs no buffer as large as the data.
    uint16_t keys[kKeyChunk];
    uint8_t* data = dataSpan.data();
    const size_t chunks = dataSpan.size() / kKeyChunkBytes;
    for (size_t c = 0; c < chunks; ++c)
    {
        // Each call moves the states one chunk on, keeping them in step with the data.
        KeyChunksScalar(states, strides, keys);
        for (size_t l = 0; l < kKeyChunk; ++l)
        {
            data[2 * l] = static_cast<uint8_t>(data[2 * l] ^ (keys[l] & 0xFF));
            data[2 * l + 1] = static_cast<uint8_t>(data[2 * l + 1] ^ (keys[l] >> 8));
        }
        data += kKeyChunkBytes;
    }
}

#ifdef SCRIVEL_X86_KERNELS
// GCC 12 warns inside its own AVX-512 headers (their "undefined" placeholder vectors) once the
// intrinsics are inlined; the values are all defined here.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// value = trunc(15000000 * float(state) / 2^31): float(state) has at most 24 significant bits
// and 15000000 * 2^-31 has 18, so the double product is exact, as in the definition.
constexpr double kValueScale = 15000000.0 / 2147483648.0;

// Turns four states into four keys the way the scalar path does: to float, widened to double,
// scaled and truncated, then reduced mod 65535.
__attribute__((target("avx2"))) inline __m128i KeysOfStatesAvx2(__m256i s)
{
    // The four 32-bit states sit in the low halves of the 64-bit lanes.
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i s32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(s, pick));
    // _mm_cvtepi32_ps rounds each state to a float, as float(state) does in the definition.
    const __m256d d = _mm256_cvtps_pd(_mm_cvtepi32_ps(s32));
    const __m128i v = _mm256_cvttpd_epi32(_mm256_mul_pd(d, _mm256_set1_pd(kValueScale)));
    // v mod 65535 for v < 2^24: fold the high half onto the low one, subtract once if needed.
    const __m128i t =
        _mm_add_epi32(_mm_srli_epi32(v, 16), _mm_and_si128(v, _mm_set1_epi32(0xFFFF)));
    // The unsigned min picks t when t < 65535, because t - 65535 then wraps to a large value.
    // Example: v = 70000 (0x11170) gives t = 1 + 4464 = 4465; v = 65535 gives t = 65535 and then
    // 0.
    return _mm_min_epu32(t, _mm_sub_epi32(t, _mm_set1_epi32(65535)));
}

// Multiplies mod 2^31 - 1 on the low 32 bits of each 64-bit lane. Because 2^31 is 1 mod the
// modulus, x = hi * 2^31 + lo reduces to hi + lo. For factors below 2^31 - 1 that sum stays below
// 2 * (2^31 - 1), so one conditional subtraction finishes the reduction.
__attribute__((target("avx2"))) inline __m256i MulModAvx2(__m256i s, __m256i m)
{
    const __m256i mask = _mm256_set1_epi64x(0x7FFFFFFF);
    const __m256i x = _mm256_mul_epu32(s, m);
    const __m256i r = _mm256_add_epi64(_mm256_and_si256(x, mask), _mm256_srli_epi64(x, 31));
    // `over` is all ones only in lanes above 2^31 - 2, so the AND subtracts the modulus only
    // there.
    const __m256i over = _mm256_cmpgt_epi64(r, _mm256_set1_epi64x(0x7FFFFFFE));
    return _mm256_sub_epi64(r, _mm256_and_si256(over, _mm256_set1_epi64x(0x7FFFFFFF)));
}

// Keys to `out` (kXor false: as 16-bit keys; true: XOR into little-endian words in place).
template <bool kXor>
__attribute__((target("avx2"))) void ChunksAvx2(uint64_t* states, const uint64_t* strides,
                                                uint8_t* out, size_t chunks)
{
    // Every lane of one parity has the same stride, so one stride vector serves the chunk.
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strides));
    for (size_t c = 0; c < chunks; ++c)
    {
        // Eight lanes per step, as two vectors of four, so an 80-lane chunk takes ten steps.
        for (size_t q = 0; q < kKeyChunk; q += 8)
        {
            auto* p0 = reinterpret_cast<__m256i*>(states + q);
            auto* p1 = reinterpret_cast<__m256i*>(states + q + 4);
            const __m256i s0 = _mm256_loadu_si256(p0);
            const __m256i s1 = _mm256_loadu_si256(p1);
            // The pack saturates to 16 bits, which loses nothing because every key is below 65535.
            // The eight keys come out in lane order.
            __m128i k = _mm_packus_epi32(KeysOfStatesAvx2(s0), KeysOfStatesAvx2(s1));
            auto* dst = reinterpret_cast<__m128i*>(out + 2 * q);
            // The XOR loads the same 16 bytes of data as little-endian words, matching the scalar
            // byte order.
            if constexpr (kXor)
                k = _mm_xor_si128(k, _mm_loadu_si128(dst));
            _mm_storeu_si128(dst, k);
            // States go back to memory on every step, and the next chunk reloads them.
            _mm256_storeu_si256(p0, MulModAvx2(s0, m));
            _mm256_storeu_si256(p1, MulModAvx2(s1, m));
        }
        out += 2 * kKeyChunk;
    }
}

void KeyChunksAvx2(KeyLanes states, KeyStrides strides, std::span<uint16_t> keys)
{
    ChunksAvx2<false>(states.data(), strides.data(), reinterpret_cast<uint8_t*>(keys.data()),
                      keys.size() / kKeyChunk);
}

void KeyXorAvx2(KeyLanes states, KeyStrides strides, std::span<uint8_t> data)
{
    ChunksAvx2<true>(states.data(), strides.data(), data.data(), data.size() / kKeyChunkBytes);
}

#define SCRIVEL_AVX512 "avx512f,avx512vl,avx512bw,avx512dq,avx2"

template <bool kXor>
__attribute__((target(SCRIVEL_AVX512))) void ChunksAvx512(uint64_t* states, const uint64_t* strides,
                                                          uint8_t* out, size_t chunks)
{
    // Ten vectors of eight states cover a chunk. They stay in registers across all chunks and are
    // stored once at the end.
    constexpr size_t kVectors = kKeyChunk / 8;
    // Lanes alternate parity and each parity has one stride, so the first eight strides serve
    // every vector.
    const __m512i m = _mm512_loadu_si512(strides);
    const __m512i mask = _mm512_set1_epi64(0x7FFFFFFF);
    const __m512d scale = _mm512_set1_pd(kValueScale);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i mod16 = _mm256_set1_epi32(65535);
    __m512i s[kVectors];
    for (size_t q = 0; q < kVectors; ++q)
        s[q] = _mm512_loadu_si512(states + 8 * q);
    for (size_t c = 0; c < chunks; ++c)
    {
        for (size_t q = 0; q < kVectors; ++q)
        {
            // Truncating each 64-bit lane to its low 32 bits does the work of the AVX2 path's
            // permute.
            const __m256i s32 = _mm512_cvtepi64_epi32(s[q]);
            const __m512d d = _mm512_cvtps_pd(_mm256_cvtepi32_ps(s32));
            const __m256i v = _mm512_cvttpd_epi32(_mm512_mul_pd(d, scale));
            __m256i t = _mm256_add_epi32(_mm256_srli_epi32(v, 16), _mm256_and_si256(v, low16));
            t = _mm256_min_epu32(t, _mm256_sub_epi32(t, mod16));
            // The narrowing truncates, which loses nothing because every key is already below
            // 65535.
            __m128i k = _mm256_cvtepi32_epi16(t);
            auto* dst = reinterpret_cast<__m128i*>(out + 16 * q);
            if constexpr (kXor)
                k = _mm_xor_si128(k, _mm_loadu_si128(dst));
            _mm_storeu_si128(dst, k);

            const __m512i x = _mm512_mul_epu32(s[q], m);
            const __m512i r = _mm512_add_epi64(_mm512_and_si512(x, mask), _mm512_srli_epi64(x, 31));
            // The conditional subtraction as one instruction: r - mask wraps to a large value when
            // r < mask. It gives the same results as MulModAvx2.
            s[q] = _mm512_min_epu64(r, _mm512_sub_epi64(r, mask));
        }
        out += 2 * kKeyChunk;
    }
    // The only store of the states, after the last chunk.
    for (size_t q = 0; q < kVectors; ++q)
        _mm512_storeu_si512(states + 8 * q, s[q]);
}

void KeyChunksAvx512(KeyLanes states, KeyStrides strides, std::span<uint16_t> keys)
{
    ChunksAvx512<false>(states.data(), strides.data(), reinterpret_cast<uint8_t*>(keys.data()),
                        keys.size() / kKeyChunk);
}

void KeyXorAvx512(KeyLanes states, KeyStrides strides, std::span<uint8_t> data)
{
    ChunksAvx512<true>(states.data(), strides.data(), data.data(), data.size() / kKeyChunkBytes);
}
#pragma GCC diagnostic pop
#endif
} // namespace

const char* KeyKernelName(EKeyKernel kernel)
{
    switch (kernel)
    {
    case EKeyKernel::Scalar:
        return "scalar";
    case EKeyKernel::Avx2:
        return "avx2";
    case EKeyKernel::Avx512:
        return "avx512";
    }
    // Reached only for a value outside the enum.
    return "?";
}

bool KeyKernelSupported(EKeyKernel kernel)
{
    switch (kernel)
    {
    case EKeyKernel::Scalar:
        return true;
#ifdef SCRIVEL_X86_KERNELS
    case EKeyKernel::Avx2:
        // __builtin_cpu_supports asks the running processor, so one binary picks its kernel at run
        // time.
        return __builtin_cpu_supports("avx2") != 0;
    case EKeyKernel::Avx512:
        // All four AVX-512 subsets that SCRIVEL_AVX512 names must be present.
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512dq") != 0;
#else
    // Builds without the x86 kernels support only Scalar.
    default:
        return false;
#endif
    }
    return false;
}

KeyChunkKernel KeyKernelFunction(EKeyKernel kernel)
{
#ifdef SCRIVEL_X86_KERNELS
    // An unsupported or unknown choice falls back to the scalar kernel, so a cursor built with any
    // kernel value still runs.
    if (kernel == EKeyKernel::Avx512 && KeyKernelSupported(kernel))
        return KeyChunksAvx512;
    if (kernel == EKeyKernel::Avx2 && KeyKernelSupported(kernel))
        return KeyChunksAvx2;
#else
    (void)kernel;
#endif
    return KeyChunksScalar;
}

KeyXorKernel KeyXorKernelFunction(EKeyKernel kernel)
{
#ifdef SCRIVEL_X86_KERNELS
    if (kernel == EKeyKernel::Avx512 && KeyKernelSupported(kernel))
        return KeyXorAvx512;
    if (kernel == EKeyKernel::Avx2 && KeyKernelSupported(kernel))
        return KeyXorAvx2;
#else
    (void)kernel;
#endif
    return KeyXorScalar;
}

EKeyKernel BestKeyKernel()
{
    // The static is set once, even when several threads call at the same time. It tries the widest
    // kernel first.
    static const EKeyKernel best = []
    {
        for (EKeyKernel k : {EKeyKernel::Avx512, EKeyKernel::Avx2})
        {
            if (KeyKernelSupported(k))
                return k;
        }
        return EKeyKernel::Scalar;
    }();
    return best;
}
