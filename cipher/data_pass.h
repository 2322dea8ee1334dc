// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/file_cipher_context.h"
#include "cipher/key_cursor.h"
#include "platform/file_descriptor.h"

#include <cstddef>
#include <cstdint>

enum class [[nodiscard]] EDataPass{
    Done, ReadFailed, WriteFailed, Cancelled, NoMemory,
};

// Copies the rest of a source to an output, each pair of bytes XOR the next key and a final odd
// byte unchanged, in blocks of an even size, through the ordered block pipeline. For large files
// two threads take the blocks in turns, each enciphering with its own key cursor, jumped ahead
// to its block's first key. Memory is two blocks, whatever the file's size.
class CDataPass
{
public:
    // Blocks of the one-thread pass: small files use as much of one as they fill.
    static constexpr size_t kBlockSize = size_t{1} << 18;
    // Blocks of the two-thread pass: larger blocks take fewer calls into the system and fewer
    // hand-overs between the threads for the same data.
    static constexpr size_t kThreadedBlockSize = size_t{1} << 20;
    // Below this a second thread costs more than it saves.
    static constexpr uint64_t kThreadedFrom = 4 * kThreadedBlockSize;

    // The size of block `index` of the two-thread pass and its offset from where it starts.
    [[nodiscard]] size_t BlockSize(uint64_t index) const;
    [[nodiscard]] uint64_t BlockOffset(uint64_t index) const;

    CDataPass(const CFileDescriptor& source, IOutputFile& output, CKeyCursor& cursor,
              const CFileCipherContext& ctx)
        : m_source(source), m_output(output), m_cursor(cursor), m_ctx(ctx)
    {
    }

    // `total` is the expected size, for progress only; the source is read to its end.
    // `firstBlockShort` (even) shortens the first block, so that the later blocks start at
    // page-aligned offsets of the file that sits behind the 60-byte header.
    [[nodiscard]] EDataPass Run(uint64_t total, size_t firstBlockShort = 0);
    // Bytes read and enciphered.
    [[nodiscard]] uint64_t BytesDone() const { return m_nDone; }

private:
    const CFileDescriptor& m_source;
    IOutputFile& m_output;
    CKeyCursor& m_cursor;
    const CFileCipherContext& m_ctx;
    size_t m_nFirstBlockSize = kThreadedBlockSize;
    uint64_t m_nDone = 0;
};
