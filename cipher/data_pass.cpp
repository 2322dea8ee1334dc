// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/data_pass.h"

#include "cipher/block_pipeline.h"

#include <memory>
#include <unistd.h>

// One key covers each two-byte pair, so every block must start at an even offset from the data's
// start.
static_assert(CDataPass::kBlockSize % 2 == 0 && CDataPass::kThreadedBlockSize % 2 == 0,
              "a pair must never straddle two blocks");

size_t CDataPass::BlockSize(uint64_t index) const
{
    // Every block after the first has the threaded size.
    return index == 0 ? m_nFirstBlockSize : kThreadedBlockSize;
}

uint64_t CDataPass::BlockOffset(uint64_t index) const
{
    // Example: with a first block of F bytes, block 3 starts at F + 2 × kThreadedBlockSize.
    return index == 0 ? 0 : m_nFirstBlockSize + (index - 1) * kThreadedBlockSize;
}

namespace
{
EDataPass DataPassResult(EBlockPipeline code)
{
    switch (code)
    {
    case EBlockPipeline::Done:
        return EDataPass::Done;
    case EBlockPipeline::WriteFailed:
        return EDataPass::WriteFailed;
    case EBlockPipeline::Cancelled:
        return EDataPass::Cancelled;
    case EBlockPipeline::NoMemory:
        return EDataPass::NoMemory;
    case EBlockPipeline::ReadFailed:
    // Both fall to ReadFailed.
    case EBlockPipeline::Refused: // the transform refuses nothing
        break;
    }
    return EDataPass::ReadFailed;
}
} // namespace

EDataPass CDataPass::Run(uint64_t total, size_t firstBlockShort)
{
    // The shortening is rounded down to even to keep pair alignment, so 7 gives 6, and any value
    // of kBlockSize or more gives 0.
    const size_t shortBy = firstBlockShort < kBlockSize ? firstBlockShort & ~size_t{1} : 0;
    m_nFirstBlockSize = kThreadedBlockSize - shortBy;
    // Only data of at least kThreadedFrom bytes uses two threads and the larger blocks.
    const bool threaded = total >= kThreadedFrom;
    // The data starts where the source stands; it is read at offsets from there.
    const off_t start = ::lseek(m_source.Get(), 0, SEEK_CUR);
    if (start < 0)
        return EDataPass::ReadFailed;
    const size_t blockSize = threaded ? kThreadedBlockSize : kBlockSize;
    const CBlockPipelineSetup setup{.m_source = m_source,
                                    .m_nStart = start,
                                    .m_nFirstBlockSize = blockSize - shortBy,
                                    .m_nBlockSize = blockSize,
                                    .m_output = m_output,
                                    .m_pProgress = m_ctx.m_pProgress,
                                    .m_bInPlace = true,
                                    .m_nThreads = threaded ? 2U : 1U};

    // Each thread its own cursor over the same keys; the caller's is the one given.
    const uint64_t startKey = m_cursor.Position();
    std::unique_ptr<CKeyCursor> second;
    if (threaded)
        second = std::make_unique<CKeyCursor>(m_cursor, startKey);
    const BlockTransform encipher = [&](CBlockJob& job)
    {
        CKeyCursor& cursor = job.m_nLane == 0 ? m_cursor : *second;
        // Each block seeks from its own offset, one key per pair, so offset 4096 starts at
        // startKey + 2048 whichever lane takes it.
        cursor.SeekTo(startKey + job.m_nOffset / 2);
        // Only the last block can be odd; its last byte stays as it is.
        cursor.XorPairs({job.m_pIn, job.m_nIn});
        job.m_nOut = job.m_nIn;
        return CStatus<EBlockRefusal>(Success());
    };
    const CBlockPipelineResult result = RunBlockPipeline(setup, encipher, total);
    // This is the bytes read of the blocks that were written.
    m_nDone = result.m_nIn;
    return DataPassResult(result.m_eCode);
}
