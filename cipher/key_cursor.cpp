// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/key_cursor.h"

#include "platform/secure_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Produces key-table entries in order from two seeds and a level, holding the lane states of only
// one chunk. LoadChunk jumps a paired stream to a chunk's first position and derives each lane's
// state and the stride from one chunk to the next. The kernels then turn states into keys and step
// every lane a chunk on. Next and Fill serve keys from a one-chunk buffer, or write whole chunks
// straight out at chunk starts. XorPairs does the same through the XOR kernel. m_nNextChunk and
// m_bBuffered record what the states and the buffer hold, so SeekTo reloads only when it must.
CKeyCursor::CKeyCursor(std::string_view password, ELevel level, uint64_t position,
                       EKeyKernel kernel)
    : CKeyCursor(DeriveTableSeeds(password), level, position, kernel)
{
}

CKeyCursor::CKeyCursor(const CTableSeeds& seeds, ELevel level, uint64_t position, EKeyKernel kernel)
    : m_seeds(seeds), m_eLevel(level), m_pKernel(KeyKernelFunction(kernel)),
      m_pXorKernel(KeyXorKernelFunction(kernel)), m_eKernel(kernel)
{
    // Example: position 170 loads chunk 2 (positions 160..239), and the first read computes that
    // chunk and takes index 10.
    LoadChunk(position / kKeyChunk);
    m_nPosition = position;
}

CKeyCursor::CKeyCursor(const CKeyCursor& other, uint64_t position)
    : CKeyCursor(other.m_seeds, other.m_eLevel, position, other.m_eKernel)
{
}

CKeyCursor::~CKeyCursor()
{
    SecureZero(&m_seeds, sizeof m_seeds);
    SecureZero(m_states, sizeof m_states);
    SecureZero(m_buffered, sizeof m_buffered);
    SecureZero(m_batch, sizeof m_batch);
}

void CKeyCursor::LoadChunk(uint64_t chunk)
{
    // A fresh stream on every load makes LoadChunk independent of where the cursor stood, which is
    // what lets SeekTo move back.
    CPairedStream stream(m_seeds.first, m_seeds.second, m_eLevel);
    const uint64_t base = chunk * kKeyChunk;
    stream.SkipTo(base);
    // The state of lane l is its generator's state advanced by the draws of the positions of
    // that generator up to l: one multiplication by a small power per lane.
    uint32_t advance[2] = {1, 1};
    for (size_t l = 0; l < kKeyChunk; ++l)
    {
        const int g = static_cast<int>(l & 1);
        // advance[g] is cumulative: lane l's factor includes the steps of every earlier lane of
        // the same parity.
        advance[g] = CMinStdGenerator::MulMod(advance[g],
                                              CMinStdGenerator::StepPower(stream.Steps(base + l)));
        m_states[l] = CMinStdGenerator::MulMod(stream.StateOf(g), advance[g]);
    }
    // A chunk starts at a multiple of 5, so the steps per chunk are the same for every chunk.
    const uint32_t stride[2] = {advance[0], advance[1]};
    for (size_t l = 0; l < kKeyChunk; ++l)
        m_strides[l] = stride[l & 1];
    m_nNextChunk = chunk;
    m_bBuffered = false;
}

void CKeyCursor::ComputeBufferedChunk()
{
    // The kernel also moves the states one chunk on, so the buffer now holds chunk m_nNextChunk -
    // 1.
    m_pKernel(KeyLanes(m_states), KeyStrides(m_strides), std::span<uint16_t>(m_buffered));
    ++m_nNextChunk;
    m_bBuffered = true;
}

void CKeyCursor::SeekTo(uint64_t position)
{
    const uint64_t chunk = position / kKeyChunk;
    // Example: with the states at chunk 3 and chunk 2 buffered, seeking to 170 or 250 loads
    // nothing, but seeking to 90 reloads chunk 1.
    const bool inBuffer = m_bBuffered && chunk + 1 == m_nNextChunk;
    if (!inBuffer && chunk != m_nNextChunk)
        LoadChunk(chunk);
    m_nPosition = position;
}

uint16_t CKeyCursor::Next()
{
    const uint64_t chunk = m_nPosition / kKeyChunk;
    // Otherwise the states stand at this chunk, which SeekTo and the reads keep true, so one
    // kernel call fills the buffer.
    if (!(m_bBuffered && chunk + 1 == m_nNextChunk))
        ComputeBufferedChunk();
    return m_buffered[m_nPosition++ % kKeyChunk];
}

void CKeyCursor::Fill(std::span<uint16_t> into)
{
    uint16_t* keys = into.data();
    size_t count = into.size();
    while (count > 0)
    {
        const uint64_t chunk = m_nPosition / kKeyChunk;
        const size_t offset = static_cast<size_t>(m_nPosition % kKeyChunk);
        // This path bypasses the buffer and marks it stale.
        if (offset == 0 && chunk == m_nNextChunk && count >= kKeyChunk)
        {
            // Whole chunks straight into the caller's buffer.
            const size_t chunks = count / kKeyChunk;
            m_pKernel(KeyLanes(m_states), KeyStrides(m_strides), {keys, chunks * kKeyChunk});
            m_nNextChunk += chunks;
            m_bBuffered = false;
            const size_t n = chunks * kKeyChunk;
            m_nPosition += n;
            keys += n;
            count -= n;
            continue;
        }
        if (!(m_bBuffered && chunk + 1 == m_nNextChunk))
            ComputeBufferedChunk();
        // Example: position 170 with 100 keys asked copies 70 (indices 10..79). It then stands at
        // 240 with 30 left, fewer than 80, so chunk 3 is buffered and 30 are copied.
        const size_t n = std::min(count, kKeyChunk - offset);
        std::memcpy(keys, m_buffered + offset, n * sizeof(uint16_t));
        m_nPosition += n;
        keys += n;
        count -= n;
    }
}

void CKeyCursor::XorPairs(std::span<uint8_t> bytes)
{
    uint8_t* data = bytes.data();
    // Pairs is floor(size / 2); an odd last byte is never touched.
    size_t pairs = bytes.size() / 2;
    while (pairs > 0)
    {
        const bool atChunk =
            m_nPosition % kKeyChunk == 0 && m_nPosition / kKeyChunk == m_nNextChunk;
        if (atChunk && pairs >= kKeyChunk)
        {
            // Whole chunks: keys computed and applied in one pass over the data.
            const size_t chunks = pairs / kKeyChunk;
            m_pXorKernel(KeyLanes(m_states), KeyStrides(m_strides),
                         {data, chunks * kKeyChunkBytes});
            m_nNextChunk += chunks;
            m_bBuffered = false;
            const size_t n = chunks * kKeyChunk;
            m_nPosition += n;
            data += 2 * n;
            pairs -= n;
            continue;
        }
        // Up to the next chunk boundary (or the end) through the key buffer.
        const size_t toBoundary = kKeyChunk - static_cast<size_t>(m_nPosition % kKeyChunk);
        const size_t n = std::min(pairs, toBoundary);
        // m_batch is one chunk long, which is enough because n never crosses a chunk boundary.
        Fill({m_batch, n});
        for (size_t i = 0; i < n; ++i)
        {
            // The low key byte goes on the even byte and the high byte on the odd one, whatever
            // the host's byte order.
            data[2 * i] = static_cast<uint8_t>(data[2 * i] ^ (m_batch[i] & 0xFF));
            data[2 * i + 1] = static_cast<uint8_t>(data[2 * i + 1] ^ (m_batch[i] >> 8));
        }
        data += 2 * n;
        pairs -= n;
    }
}
