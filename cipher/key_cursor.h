// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/key_kernels.h"
#include "cipher/keystream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The key-table entries T[k] = v(k) mod 65535 of a password and a level, produced in order
// as the data goes, in constant memory: the same values CKeyTable::Generate gives, without a
// table of the whole file. Starts at any position by jumping ahead.
class CKeyCursor
{
public:
    CKeyCursor(std::string_view password, ELevel level, uint64_t position = 0,
               EKeyKernel kernel = BestKeyKernel());
    CKeyCursor(const CTableSeeds& seeds, ELevel level, uint64_t position = 0,
               EKeyKernel kernel = BestKeyKernel());
    // A second cursor over the same keys, at `position`.
    CKeyCursor(const CKeyCursor& other, uint64_t position);
    // The states and keys stand for the password: zeroed when freed.
    ~CKeyCursor();
    CKeyCursor(const CKeyCursor&) = delete;
    CKeyCursor& operator=(const CKeyCursor&) = delete;

    [[nodiscard]] uint64_t Position() const { return m_nPosition; }
    // T[Position()], then one position on.
    uint16_t Next();
    // T[Position()] .. T[Position() + keys.size() - 1].
    void Fill(std::span<uint16_t> keys);
    // Each pair of bytes, read as a little-endian word, XOR the next entry; an odd last byte
    // stays as it is.
    void XorPairs(std::span<uint8_t> data);
    // Moves to `position`, forward or back.
    void SeekTo(uint64_t position);

private:
    void LoadChunk(uint64_t chunk);
    void ComputeBufferedChunk();

    static constexpr size_t kBatchKeys = kKeyChunk;

    CTableSeeds m_seeds;
    ELevel m_eLevel;
    KeyChunkKernel m_pKernel;
    KeyXorKernel m_pXorKernel;
    EKeyKernel m_eKernel;
    uint64_t m_nPosition = 0;
    uint64_t m_nNextChunk = 0; // chunk whose lane states m_states holds
    bool m_bBuffered = false;  // m_buffered holds the keys of chunk m_nNextChunk - 1
    alignas(64) uint64_t m_states[kKeyChunk]{};
    alignas(64) uint64_t m_strides[kKeyChunk]{};
    alignas(64) uint16_t m_buffered[kKeyChunk]{};
    alignas(64) uint16_t m_batch[kBatchKeys]{};
};
