// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/argon2_lanes.h"

#include "platform/byte_order.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <sodium.h>
#include <span>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace argon2
{
namespace
{
constexpr uint32_t kVersion = 0x13;
constexpr uint32_t kTypeId = 2; // Argon2id
// Each lane is cut into this many segments; every lane finishes a slice before any lane starts the
// next.
constexpr uint32_t kSyncPoints = 4;
constexpr size_t kBlockWords = 128;
// A block is 1024 bytes, so a memory size in KiB is also a count of blocks.
constexpr size_t kBlockSize = kBlockWords * 8;
constexpr uint32_t kAddressesInBlock = 128;

// The 64-byte alignment lets the AVX2 kernel use aligned 32-byte loads and stores on any block,
// whether it sits in the mapping or on the stack.
struct alignas(64) CBlock
{
    uint64_t v[kBlockWords];
};

using FillBlock = void (*)(const CBlock& prev, const CBlock& ref, CBlock& next, bool withXor);

// ---- BLAKE2b and the variable-length hash H' -------------------------------------------------

using Part = std::pair<const void*, size_t>;

// BLAKE2b of the concatenated `parts`, `outSize` bytes (16 to 64).
void Blake2b(uint8_t* out, size_t outSize, std::span<const Part> parts)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, outSize);
    for (const auto& [data, size] : parts)
        crypto_generichash_update(&state, static_cast<const uint8_t*>(data), size);
    crypto_generichash_final(&state, out, outSize);
    // The state has absorbed password-derived input, so it is wiped before it goes out of scope.
    sodium_memzero(&state, sizeof state);
}

void Blake2b(uint8_t* out, size_t outSize, std::initializer_list<Part> parts)
{
    Blake2b(out, outSize, std::span<const Part>(parts.begin(), parts.size()));
}

// H'^outSize of the concatenated `parts` (outSize >= 16): BLAKE2b of the length and the parts.
void HashLong(uint8_t* out, uint32_t outSize, std::initializer_list<Part> parts)
{
    uint8_t length[4];
    StoreLe32(length, outSize);
    std::vector<Part> all{{length, sizeof length}};
    all.insert(all.end(), parts.begin(), parts.end());
    uint8_t v[64];
    // The first link is outSize bytes long when outSize is at most 64, and a full 64 bytes
    // otherwise.
    Blake2b(v, std::min<uint32_t>(outSize, 64), all);
    if (outSize <= 64)
    {
        std::memcpy(out, v, outSize);
        sodium_memzero(v, sizeof v);
        return;
    }
    // 32 bytes of each 64-byte link of the chain, then the whole of the last, shorter one.
    std::memcpy(out, v, 32);
    out += 32;
    uint32_t left = outSize - 32;
    uint8_t next[64];
    // For outSize 1024: the first link gives 32 bytes, leaving 992; the loop runs 29 times,
    // writing 32 bytes each and leaving 64; the last link then writes those 64, for 1024 in all.
    while (left > 64)
    {
        Blake2b(next, 64, {{v, 64}});
        std::memcpy(v, next, 64);
        std::memcpy(out, v, 32);
        out += 32;
        left -= 32;
    }
    // After the loop, `left` is between 33 and 64, so this last link is hashed to exactly the
    // bytes still owed.
    Blake2b(next, left, {{v, 64}});
    std::memcpy(out, next, left);
    sodium_memzero(v, sizeof v);
    sodium_memzero(next, sizeof next);
}

void BlockFromBytes(CBlock& block, const uint8_t* bytes)
{
    // Each word is read as two little-endian halves, so a block's contents are the same on any
    // host byte order.
    for (size_t i = 0; i < kBlockWords; ++i)
        block.v[i] = static_cast<uint64_t>(LoadLe32(bytes + 8 * i)) |
                     static_cast<uint64_t>(LoadLe32(bytes + 8 * i + 4)) << 32;
}

void BytesFromBlock(uint8_t* bytes, const CBlock& block)
{
    for (size_t i = 0; i < kBlockWords; ++i)
    {
        StoreLe32(bytes + 8 * i, static_cast<uint32_t>(block.v[i]));
        StoreLe32(bytes + 8 * i + 4, static_cast<uint32_t>(block.v[i] >> 32));
    }
}

// ---- The compression function G, portable ------------------------------------------------------

inline uint64_t RotR(uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

inline uint64_t BlaMka(uint64_t x, uint64_t y)
{
    // The sum wraps modulo 2^64, and the product uses only the low 32 bits of each input; for x =
    // y = 3 the result is 3 + 3 + 2·9 = 24.
    return x + y + 2 * (x & 0xFFFFFFFFu) * (y & 0xFFFFFFFFu);
}

inline void Mix(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d)
{
    a = BlaMka(a, b);
    d = RotR(d ^ a, 32);
    c = BlaMka(c, d);
    b = RotR(b ^ c, 24);
    a = BlaMka(a, b);
    d = RotR(d ^ a, 16);
    c = BlaMka(c, d);
    b = RotR(b ^ c, 63);
}

// The permutation P over 16 words given by their indexes in `r`.
inline void Permute(uint64_t* r, const size_t (&i)[16])
{
    // The first four calls mix the four columns of the 16 words seen as a 4×4 grid, and the next
    // four mix its diagonals.
    Mix(r[i[0]], r[i[4]], r[i[8]], r[i[12]]);
    Mix(r[i[1]], r[i[5]], r[i[9]], r[i[13]]);
    Mix(r[i[2]], r[i[6]], r[i[10]], r[i[14]]);
    Mix(r[i[3]], r[i[7]], r[i[11]], r[i[15]]);
    Mix(r[i[0]], r[i[5]], r[i[10]], r[i[15]]);
    Mix(r[i[1]], r[i[6]], r[i[11]], r[i[12]]);
    Mix(r[i[2]], r[i[7]], r[i[8]], r[i[13]]);
    Mix(r[i[3]], r[i[4]], r[i[9]], r[i[14]]);
}

void FillBlockPortable(const CBlock& prev, const CBlock& ref, CBlock& next, bool withXor)
{
    CBlock r;
    CBlock keep;
    for (size_t i = 0; i < kBlockWords; ++i)
    {
        r.v[i] = prev.v[i] ^ ref.v[i];
        // On later passes the old contents of `next` are folded into `keep`, so the new block is
        // XORed over what was there. `next` must not be read after this point, because it may
        // alias `prev` or `ref`.
        keep.v[i] = withXor ? r.v[i] ^ next.v[i] : r.v[i];
    }
    for (size_t row = 0; row < 8; ++row)
    {
        size_t index[16];
        for (size_t k = 0; k < 16; ++k)
            index[k] = 16 * row + k;
        // Row `row` covers the 16 consecutive words starting at 16·row.
        Permute(r.v, index);
    }
    for (size_t column = 0; column < 8; ++column)
    {
        size_t index[16];
        for (size_t k = 0; k < 8; ++k)
        {
            // Column 0 takes the word pairs 0,1, 16,17, … 112,113; column c shifts each pair by
            // 2c.
            index[2 * k] = 2 * column + 16 * k;
            index[2 * k + 1] = 2 * column + 16 * k + 1;
        }
        Permute(r.v, index);
    }
    // The result is the permuted block XORed with its own input (and, on later passes, with the
    // old block).
    for (size_t i = 0; i < kBlockWords; ++i)
        next.v[i] = keep.v[i] ^ r.v[i];
}

// ---- The compression function G, 256-bit vectors ----------------------------------------------

#if defined(__x86_64__)
#define SCRIVEL_AVX2 __attribute__((target("avx2")))

SCRIVEL_AVX2 inline __m256i BlaMka4(__m256i x, __m256i y)
{
    // _mm256_mul_epu32 multiplies the low 32 bits of each 64-bit lane into a full 64-bit product;
    // adding the product to itself doubles it, as in BlaMka.
    const __m256i product = _mm256_mul_epu32(x, y);
    return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(product, product));
}

SCRIVEL_AVX2 inline __m256i RotR32(__m256i x)
{
    // Rotating a 64-bit word by 32 swaps its two 32-bit halves, which this dword shuffle does
    // within each word.
    return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

SCRIVEL_AVX2 inline __m256i RotR24(__m256i x)
{
    const __m256i bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3,
                                           4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, bytes);
}

SCRIVEL_AVX2 inline __m256i RotR16(__m256i x)
{
    const __m256i bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2,
                                           3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, bytes);
}

SCRIVEL_AVX2 inline __m256i RotR63(__m256i x)
{
    // Adding x to itself shifts it left by one; combined with the top bit moved down, this is a
    // left rotation by 1, the same as a right rotation by 63.
    return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

// Mix on four columns at once: a = (v0..v3), b = (v4..v7), c = (v8..v11), d = (v12..v15).
SCRIVEL_AVX2 inline void Mix4(__m256i& a, __m256i& b, __m256i& c, __m256i& d)
{
    a = BlaMka4(a, b);
    d = RotR32(_mm256_xor_si256(d, a));
    c = BlaMka4(c, d);
    b = RotR24(_mm256_xor_si256(b, c));
    a = BlaMka4(a, b);
    d = RotR16(_mm256_xor_si256(d, a));
    c = BlaMka4(c, d);
    b = RotR63(_mm256_xor_si256(b, c));
}

// P over the 16 words (a, b, c, d): the columns, then the diagonals by rotating b, c and d.
SCRIVEL_AVX2 inline void Permute4(__m256i& a, __m256i& b, __m256i& c, __m256i& d)
{
    Mix4(a, b, c, d);
    // Rotating b, c and d by one, two and three lanes lines the diagonals up as columns for the
    // second Mix4; the rotations after it undo this.
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    Mix4(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

SCRIVEL_AVX2 void FillBlockAvx2(const CBlock& prev, const CBlock& ref, CBlock& next, bool withXor)
{
    // r[k] holds words 4k..4k+3.
    __m256i r[32];
    __m256i keep[32];
    for (size_t k = 0; k < 32; ++k)
    {
        r[k] = _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(prev.v) + k),
                                _mm256_load_si256(reinterpret_cast<const __m256i*>(ref.v) + k));
        // `keep` is read from `next` before anything is stored, so the kernel stays correct when
        // `next` aliases `prev` or `ref`.
        keep[k] = withXor
                      ? _mm256_xor_si256(
                            r[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(next.v) + k))
                      : r[k];
    }
    // Rows: row i is words 16i..16i+15.
    for (size_t i = 0; i < 8; ++i)
        Permute4(r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]);
    // Columns: column c is the word pairs (2c, 2c+1) + 16k; columns 2j and 2j+1 are the low and
    // high halves of r[j + 4k], so they are taken two at a time.
    for (size_t j = 0; j < 4; ++j)
    {
        __m256i lo[4];
        __m256i hi[4];
        for (size_t k = 0; k < 4; ++k)
        {
            // 0x20 joins the low 128-bit halves of the two registers and 0x31 the high halves. For
            // j = 0 and k = 0, lo[0] gets words 0,1,16,17 and hi[0] gets words 2,3,18,19, so lo
            // holds column 2j in order and hi holds column 2j+1.
            lo[k] = _mm256_permute2x128_si256(r[j + 8 * k], r[j + 8 * k + 4], 0x20);
            hi[k] = _mm256_permute2x128_si256(r[j + 8 * k], r[j + 8 * k + 4], 0x31);
        }
        Permute4(lo[0], lo[1], lo[2], lo[3]);
        Permute4(hi[0], hi[1], hi[2], hi[3]);
        for (size_t k = 0; k < 4; ++k)
        {
            // The same two selectors put the mixed halves back into their row registers.
            r[j + 8 * k] = _mm256_permute2x128_si256(lo[k], hi[k], 0x20);
            r[j + 8 * k + 4] = _mm256_permute2x128_si256(lo[k], hi[k], 0x31);
        }
    }
    for (size_t k = 0; k < 32; ++k)
        _mm256_store_si256(reinterpret_cast<__m256i*>(next.v) + k, _mm256_xor_si256(keep[k], r[k]));
}
#endif

// ---- Filling the memory -----------------------------------------------------------------------

// The blocks: anonymous memory in huge pages where the system gives them (the references jump
// all over it, and fewer, larger pages spare most misses of the address cache), taken before the
// work starts and cleared when it ends.
class CMemory
{
public:
    explicit CMemory(size_t size)
    {
        constexpr size_t kHugePage = size_t{2} << 20;
        // Mapping 2 MiB more than needed leaves room to round the start up to a huge-page boundary
        // and still have `size` bytes.
        m_nMapped = size + kHugePage;
        void* mapped =
            ::mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On a failed mapping the pointers stay null: Get returns nullptr, Argon2id reports
        // failure, and the destructor does nothing.
        if (mapped == MAP_FAILED)
            return;
        m_pMapped = mapped;
        const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
        // For example, a mapping at 0x7f0000100000 gives data at 0x7f0000200000, which is 1 MiB in
        // and within the spare 2 MiB.
        m_pData = reinterpret_cast<void*>((start + kHugePage - 1) & ~(kHugePage - 1));
        m_nSize = size;
#ifdef MADV_HUGEPAGE
        (void)::madvise(m_pData, m_nSize, MADV_HUGEPAGE);
#endif
        // All pages at once, where the system can (Linux 5.14); else each as it is first written.
        constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE
        (void)::madvise(m_pData, m_nSize, kPopulateWrite);
    }
    ~CMemory()
    {
        if (m_pMapped == nullptr)
            return;
        // The blocks derive from the password, so they are wiped before the pages go back.
        sodium_memzero(m_pData, m_nSize);
        ::munmap(m_pMapped, m_nMapped);
    }
    CMemory(const CMemory&) = delete;
    CMemory& operator=(const CMemory&) = delete;

    void* Get() const
    {
        return m_pData;
    }

private:
    void* m_pMapped = nullptr;
    size_t m_nMapped = 0;
    void* m_pData = nullptr;
    size_t m_nSize = 0;
};

struct CInstance
{
    // The blocks are stored lane after lane: column c of lane l is at l·nLaneLength + c.
    CBlock* pMemory = nullptr;
    uint32_t nPasses = 0;
    // This count is rounded down to a multiple of 4·nLanes in Argon2id.
    uint32_t nBlocks = 0; // m'
    uint32_t nLanes = 0;
    uint32_t nLaneLength = 0;
    uint32_t nSegmentLength = 0;
    FillBlock fill = nullptr;
};

// The column of the reference block in its lane (RFC 9106, 3.4.1.2).
uint32_t ReferenceIndex(const CInstance& in, uint32_t pass, uint32_t slice, uint32_t index,
                        uint32_t pseudoRandom, bool sameLane)
{
    // `areaSize` counts the blocks this one may refer to. In the same lane it excludes the
    // previous block, which is already an input. In another lane it takes only finished segments,
    // and leaves one more block out when index is 0.
    uint32_t areaSize;
    if (pass == 0)
    {
        if (slice == 0)
            areaSize = index - 1;
        else if (sameLane)
            areaSize = slice * in.nSegmentLength + index - 1;
        else
            areaSize = slice * in.nSegmentLength - (index == 0 ? 1 : 0);
    }
    else if (sameLane)
        areaSize = in.nLaneLength - in.nSegmentLength + index - 1;
    else
        areaSize = in.nLaneLength - in.nSegmentLength - (index == 0 ? 1 : 0);
    uint64_t relative = pseudoRandom;
    relative = relative * relative >> 32;
    // The squaring biases the choice toward blocks finished most recently. With areaSize 1000 and
    // pseudoRandom 2^31: 2^62 >> 32 gives 2^30, then 1000·2^30 >> 32 gives 250, and relative is
    // 1000 − 1 − 250 = 749.
    relative = areaSize - 1 - (areaSize * relative >> 32);
    // On later passes the window starts at the segment after the current one and wraps around the
    // lane. With a lane length of 16384 and a segment of 4096, slice 0 starts at 4096, so a
    // relative of 749 gives column 4845.
    const uint32_t start =
        pass != 0 && slice != kSyncPoints - 1 ? (slice + 1) * in.nSegmentLength : 0;
    return static_cast<uint32_t>((start + relative) % in.nLaneLength);
}

void NextAddresses(const CInstance& in, CBlock& addresses, CBlock& input, const CBlock& zero)
{
    // Word 6 is a counter, so each block of addresses differs from the last; the two G calls under
    // the zero block turn the counter block into 128 pseudo-random words.
    ++input.v[6];
    in.fill(zero, input, addresses, false);
    in.fill(zero, addresses, addresses, false);
}

void FillSegment(const CInstance& in, uint32_t pass, uint32_t lane, uint32_t slice)
{
    // The first half of the first pass takes its references from the counter block rather than
    // from the memory, which makes them independent of the password.
    const bool independent = pass == 0 && slice < kSyncPoints / 2;
    CBlock addresses{};
    CBlock input{};
    CBlock zero{};
    if (independent)
    {
        input.v[0] = pass;
        input.v[1] = lane;
        input.v[2] = slice;
        input.v[3] = in.nBlocks;
        input.v[4] = in.nPasses;
        input.v[5] = kTypeId;
    }
    uint32_t first = 0;
    if (pass == 0 && slice == 0)
    {
        // Columns 0 and 1 already came from H', so filling starts at column 2. Because 2 is not a
        // multiple of 128, the first address block has to be made here.
        first = 2;
        if (independent)
            NextAddresses(in, addresses, input, zero);
    }
    uint32_t current = lane * in.nLaneLength + slice * in.nSegmentLength + first;
    // At column 0 of a lane, which only happens on later passes, the previous block is that lane's
    // last column.
    uint32_t previous = current % in.nLaneLength == 0 ? current + in.nLaneLength - 1 : current - 1;
    for (uint32_t i = first; i < in.nSegmentLength; ++i, ++current, ++previous)
    {
        // After that wrap, `previous` has run one past the lane's end. For lane 0 it would be
        // nLaneLength at current 1, so it is set back to column 0.
        if (current % in.nLaneLength == 1)
            previous = current - 1;
        uint64_t pseudoRandom;
        if (independent)
        {
            if (i % kAddressesInBlock == 0)
                NextAddresses(in, addresses, input, zero);
            pseudoRandom = addresses.v[i % kAddressesInBlock];
        }
        else
            pseudoRandom = in.pMemory[previous].v[0];
        // The high 32 bits pick the reference lane and the low 32 bits pick the column through
        // ReferenceIndex.
        uint32_t refLane = static_cast<uint32_t>((pseudoRandom >> 32) % in.nLanes);
        // In the first slice of the first pass the reference stays in the block's own lane.
        if (pass == 0 && slice == 0)
            refLane = lane;
        const uint32_t refIndex = ReferenceIndex(
            in, pass, slice, i, static_cast<uint32_t>(pseudoRandom), refLane == lane);
        // Later passes pass withXor, so the new block is XORed into the one it overwrites.
        in.fill(in.pMemory[previous],
                in.pMemory[static_cast<size_t>(in.nLaneLength) * refLane + refIndex],
                in.pMemory[current], pass != 0);
    }
    // Both blocks carry values derived from the instance, so they are wiped on the way out.
    sodium_memzero(&addresses, sizeof addresses);
    sodium_memzero(&input, sizeof input);
}

// Each slice: its lanes shared out over the threads, every thread done before the next slice.
void FillMemory(const CInstance& in, unsigned threads)
{
    // Worker w takes lanes w, w + threads, and so on. With 4 lanes and 3 threads, worker 0 fills
    // lanes 0 and 3, worker 1 lane 1, and worker 2 lane 2.
    const auto lanesOf = [&in, threads](unsigned worker, uint32_t pass, uint32_t slice)
    {
        for (uint32_t lane = worker; lane < in.nLanes; lane += threads)
            FillSegment(in, pass, lane, slice);
    };
    for (uint32_t pass = 0; pass < in.nPasses; ++pass)
    {
        for (uint32_t slice = 0; slice < kSyncPoints; ++slice)
        {
            std::vector<std::thread> workers;
            std::vector<unsigned> leftOver;
            for (unsigned worker = 1; worker < threads; ++worker)
            {
                try
                {
                    workers.emplace_back(lanesOf, worker, pass, slice);
                }
                catch (const std::system_error&)
                {
                    leftOver.push_back(worker); // no thread to be had: done here
                }
            }
            // The calling thread is worker 0; it also takes over any worker whose thread could not
            // be started.
            lanesOf(0, pass, slice);
            for (unsigned worker : leftOver)
                lanesOf(worker, pass, slice);
            // All segments of a slice must be done before the next slice, because its segments may
            // refer to any block in the slices already finished.
            for (std::thread& t : workers)
                t.join();
        }
    }
}

FillBlock KernelFunction(EKernel kernel)
{
#if defined(__x86_64__)
    // An explicit Avx2 request was already checked through KernelAvailable in Argon2id, and Best
    // picks AVX2 only when the processor has it.
    if (kernel == EKernel::Avx2 || (kernel == EKernel::Best && KernelAvailable(EKernel::Avx2)))
        return FillBlockAvx2;
#else
    (void)kernel;
#endif
    return FillBlockPortable;
}
} // namespace

bool KernelAvailable(EKernel kernel)
{
    switch (kernel)
    {
    case EKernel::Best:
    case EKernel::Portable:
        return true;
    case EKernel::Avx2:
#if defined(__x86_64__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool Argon2id(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
              const CParams& params, uint8_t* out, size_t outSize)
{
    const uint32_t lanes = params.nLanes;
    // At least 8·lanes KiB gives each segment two or more blocks: 8·lanes / (4·lanes) = 2.
    if (lanes < 1 || lanes > 0xFFFFFF || params.nPasses < 1 || outSize < 16 ||
        outSize > 0xFFFFFFFFu || saltSize < 8 || saltSize > 0xFFFFFFFFu ||
        passwordSize > 0xFFFFFFFFu || params.nMemKiB < 8 * lanes ||
        !KernelAvailable(params.eKernel))
        return false;
    // Libsodium's BLAKE2b needs sodium_init before its first use.
    if (sodium_init() < 0)
        return false;

    CInstance in;
    in.nPasses = params.nPasses;
    in.nLanes = lanes;
    // With 65536 KiB and 4 lanes, 65536 / 16 · 16 = 65536 blocks, so each lane is 16384 blocks and
    // each segment 4096.
    in.nBlocks = params.nMemKiB / (kSyncPoints * lanes) * (kSyncPoints * lanes);
    in.nLaneLength = in.nBlocks / lanes;
    in.nSegmentLength = in.nLaneLength / kSyncPoints;
    in.fill = KernelFunction(params.eKernel);

    const size_t memorySize = static_cast<size_t>(in.nBlocks) * kBlockSize;
    CMemory memory(memorySize);
    if (memory.Get() == nullptr)
        return false;
    in.pMemory = static_cast<CBlock*>(memory.Get());

    // H0, then the first two blocks of each lane.
    uint8_t numbers[6][4];
    // H0 covers these six numbers as little-endian words, then the length-prefixed password and
    // salt, then two zero lengths with nothing after them.
    const uint32_t values[6] = {
        lanes, static_cast<uint32_t>(outSize), params.nMemKiB, params.nPasses, kVersion, kTypeId};
    for (int i = 0; i < 6; ++i)
        StoreLe32(numbers[i], values[i]);
    uint8_t passwordLength[4];
    uint8_t saltLength[4];
    uint8_t none[4];
    StoreLe32(passwordLength, static_cast<uint32_t>(passwordSize));
    StoreLe32(saltLength, static_cast<uint32_t>(saltSize));
    StoreLe32(none, 0);
    uint8_t h0[64];
    Blake2b(h0, sizeof h0,
            {{numbers, sizeof numbers},
             {passwordLength, 4},
             {password, passwordSize},
             {saltLength, 4},
             {salt, saltSize},
             {none, 4},
             {none, 4}});
    uint8_t blockBytes[kBlockSize];
    for (uint32_t lane = 0; lane < lanes; ++lane)
    {
        for (uint32_t column = 0; column < 2; ++column)
        {
            uint8_t columnBytes[4];
            uint8_t laneBytes[4];
            StoreLe32(columnBytes, column);
            StoreLe32(laneBytes, lane);
            // Each lane's first two columns are H' of H0, the column and the lane, 1024 bytes
            // each.
            HashLong(blockBytes, kBlockSize, {{h0, sizeof h0}, {columnBytes, 4}, {laneBytes, 4}});
            BlockFromBytes(in.pMemory[static_cast<size_t>(lane) * in.nLaneLength + column],
                           blockBytes);
        }
    }
    // The caller's stack would otherwise keep H0, from which every first block follows.
    sodium_memzero(h0, sizeof h0);

    // The thread count is kept between 1 and the number of lanes; 8 threads over 4 lanes run 4.
    const unsigned threads = std::min<unsigned>(std::max(params.nThreads, 1U), lanes);
    FillMemory(in, threads);

    // The last blocks of the lanes, XORed, hashed to the output.
    CBlock last = in.pMemory[in.nLaneLength - 1];
    // The last column of every lane is XORed together, and H' of that block gives the output.
    for (uint32_t lane = 1; lane < lanes; ++lane)
    {
        const CBlock& block =
            in.pMemory[static_cast<size_t>(lane) * in.nLaneLength + in.nLaneLength - 1];
        for (size_t i = 0; i < kBlockWords; ++i)
            last.v[i] ^= block.v[i];
    }
    BytesFromBlock(blockBytes, last);
    HashLong(out, static_cast<uint32_t>(outSize), {{blockBytes, kBlockSize}});
    sodium_memzero(blockBytes, sizeof blockBytes);
    // The final block and its bytes derive from the password, so both are wiped before returning;
    // the memory itself is wiped when `memory` goes out of scope.
    sodium_memzero(&last, sizeof last);
    return true;
}
} // namespace argon2
