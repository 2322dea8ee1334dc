// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/block_pipeline.h"
#include "cipher/file_cipher_context.h"
#include "cipher/strong_format.h"
#include "platform/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Streams the data chunks of a Strong file between a source and an output through the ordered
// block pipeline: blocks of several chunks, sealed or opened on two threads in turns for large
// files. Every chunk's nonce carries its number and whether it is the last, so a block can be
// sealed anywhere; the pipeline's read of one byte past each block tells the last chunk.
class CStrongPass
{
public:
    static constexpr size_t kChunksPerBlock = 8;
    // Below this many source bytes a second thread costs more than it saves.
    static constexpr uint64_t kThreadedFrom = 4 * kChunksPerBlock * strong::kChunkSize;

    // `sourceOffset`: where the data starts in the source (read with pread only).
    CStrongPass(const CFileDescriptor& source, uint64_t sourceOffset, IOutputFile& output,
                const strong::CHeader& header, const strong::CKey& key,
                const CFileCipherContext& ctx)
        : m_source(source), m_nSourceOffset(sourceOffset), m_output(output), m_header(header),
          m_key(key), m_ctx(ctx)
    {
    }

    // Plain source to sealed chunks. `total`: the expected source size, for progress only.
    [[nodiscard]] strong::EStatus Seal(uint64_t total);
    // Sealed chunks to plain data; Tampered or Malformed at the first chunk that fails.
    [[nodiscard]] strong::EStatus Open(uint64_t total);
    // Plain bytes sealed or opened.
    [[nodiscard]] uint64_t PlainBytes() const { return m_nPlain; }

private:
    strong::EStatus Run(uint64_t total);
    // Transforms block `index` of source bytes `in` (`more`: the source goes on after it) into
    // `out` (room for the output: OutGrowth() bytes more than `in`); gives the output's size.
    [[nodiscard]] CResult<size_t, EBlockRefusal>
    Transform(uint64_t index, std::span<const uint8_t> in, bool more, std::span<uint8_t> out) const;
    // How many bytes a block's output may take beyond its input.
    [[nodiscard]] size_t OutGrowth() const;
    [[nodiscard]] size_t InBlockSize() const;

    const CFileDescriptor& m_source;
    uint64_t m_nSourceOffset;
    IOutputFile& m_output;
    const strong::CHeader& m_header;
    const strong::CKey& m_key;
    const CFileCipherContext& m_ctx;
    bool m_bSeal = true;
    uint64_t m_nPlain = 0;
};
