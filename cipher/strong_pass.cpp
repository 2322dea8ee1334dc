// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/strong_pass.h"

#include "cipher/block_pipeline.h"

#include <algorithm>

using strong::EStatus;

size_t CStrongPass::InBlockSize() const
{
    return kChunksPerBlock * (m_bSeal ? strong::kChunkSize : strong::kSealedChunkSize);
}

size_t CStrongPass::OutGrowth() const
{
    // Sealing adds a tag to each chunk, opening takes it away.
    return m_bSeal ? kChunksPerBlock * strong::kTagSize : 0;
}

CResult<size_t, EBlockRefusal> CStrongPass::Transform(uint64_t index, std::span<const uint8_t> in,
                                                      bool more, std::span<uint8_t> out) const
{
    const size_t inChunk = m_bSeal ? strong::kChunkSize : strong::kSealedChunkSize;
    const size_t got = in.size();
    // Data chunks count from 1 because chunk 0 holds the name; block 2, for example, starts at
    // counter 1 + 2 * 8 = 17, so a chunk's nonce depends only on where it sits, not on the thread
    // that seals it.
    uint64_t counter = 1 + index * kChunksPerBlock;
    // An empty block is accepted only when sealing block 0. Anywhere else, an empty block while
    // sealing means the source ran dry (NoData), and while opening it means sealed data is missing
    // (Malformed).
    if (got == 0)
    {
        // Only an empty source has no data: it is sealed as one empty last chunk.
        if (!m_bSeal || index != 0)
            return Fail(m_bSeal ? EBlockRefusal::NoData : EBlockRefusal::Malformed);
        strong::SealChunk(m_key, strong::ChunkNonce(m_header, counter, true), {}, {},
                          out.first(strong::kTagSize));
        return strong::kTagSize;
    }
    size_t outSize = 0;
    // Only the final block can end in a piece shorter than a full chunk, because every other block
    // is InBlockSize bytes.
    for (size_t offset = 0; offset < got; offset += inChunk, ++counter)
    {
        const size_t size = std::min(inChunk, got - offset);
        // A chunk is last only when the pipeline reports that nothing follows this block and the
        // chunk is the block's final piece.
        const bool last = !more && offset + size == got;
        const auto nonce = strong::ChunkNonce(m_header, counter, last);
        if (m_bSeal)
        {
            strong::SealChunk(m_key, nonce, in.subspan(offset, size), {},
                              out.subspan(outSize, size + strong::kTagSize));
            outSize += size + strong::kTagSize;
        }
        else
        {
            // A sealed piece shorter than a tag cannot hold one, so it is reported as Malformed,
            // not Tampered.
            if (size < strong::kTagSize)
                return Fail(EBlockRefusal::Malformed);
            if (!strong::OpenChunk(m_key, nonce, in.subspan(offset, size), {},
                                   out.subspan(outSize, size - strong::kTagSize)))
                return Fail(EBlockRefusal::Tampered);
            outSize += size - strong::kTagSize;
        }
    }
    return outSize;
}

namespace
{
// Maps a pipeline outcome to a Strong status. A refusal is mapped through its reason, and Tampered
// is the fallback for any reason not listed.
EStatus StrongResult(const CBlockPipelineResult& result)
{
    switch (result.m_eCode)
    {
    case EBlockPipeline::Done:
        return EStatus::Ok;
    case EBlockPipeline::ReadFailed:
        return EStatus::ReadFailed;
    case EBlockPipeline::WriteFailed:
        return EStatus::WriteFailed;
    case EBlockPipeline::Cancelled:
        return EStatus::Cancelled;
    case EBlockPipeline::NoMemory:
        return EStatus::NoMemory;
    case EBlockPipeline::Refused:
        break;
    }
    switch (result.m_eRefusal)
    {
    case EBlockRefusal::NoData:
        return EStatus::ReadFailed;
    case EBlockRefusal::Malformed:
        return EStatus::Malformed;
    case EBlockRefusal::Tampered:
        break;
    }
    return EStatus::Tampered;
}
} // namespace

EStatus CStrongPass::Run(uint64_t total)
{
    const size_t block = InBlockSize();
    // The first block has the same size as the rest. Two threads are used only from kThreadedFrom
    // bytes (4 * 8 * 65536 = 2 MiB) upward.
    const CBlockPipelineSetup setup{.m_source = m_source,
                                    .m_nStart = static_cast<int64_t>(m_nSourceOffset),
                                    .m_nFirstBlockSize = block,
                                    .m_nBlockSize = block,
                                    .m_output = m_output,
                                    .m_pProgress = m_ctx.m_pProgress,
                                    .m_bInPlace = false,
                                    .m_nOutGrowth = OutGrowth(),
                                    .m_bPlainIn = m_bSeal,
                                    .m_bPlainOut = !m_bSeal,
                                    .m_nThreads = total >= kThreadedFrom ? 2U : 1U};
    const BlockTransform transform = [this](CBlockJob& job) -> CStatus<EBlockRefusal>
    {
        const auto done = Transform(job.m_nIndex, {job.m_pIn, job.m_nIn}, !job.m_bLast,
                                    {job.m_pOut, job.m_nIn + OutGrowth()});
        // m_nOut is reset before the result is checked, so a refused job reports no output bytes.
        job.m_nOut = 0;
        if (!done)
            return Fail(done.Error());
        job.m_nOut = *done;
        return Success();
    };
    const CBlockPipelineResult result = RunBlockPipeline(setup, transform, total);
    // The plain side is the input when sealing and the output when opening.
    m_nPlain = m_bSeal ? result.m_nIn : result.m_nOut;
    return StrongResult(result);
}

EStatus CStrongPass::Seal(uint64_t total)
{
    // m_bSeal must be set before Run, because InBlockSize, OutGrowth and Transform all read it.
    m_bSeal = true;
    return Run(total);
}

EStatus CStrongPass::Open(uint64_t total)
{
    m_bSeal = false;
    return Run(total);
}
