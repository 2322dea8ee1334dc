// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/output_file.h"
#include "platform/file_descriptor.h"
#include "platform/progress.h"
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

// The ordered block pipeline under the file passes: the data of a source is cut into blocks,
// each read at its offset (with one byte more, which tells whether data follows it), handed to
// the pass's transform, and written in order. With two threads (the caller's and one more) the
// threads take the blocks in turns, so that one transforms its block while the other writes;
// each thread has its own memory, two blocks at most. The first failure in block order stops the
// pipeline, and no block after it is written. Progress and the stop request are only touched on
// the caller's thread.

// One block as its transform sees it.
struct CBlockJob
{
    uint64_t m_nIndex = 0;
    // Of its first byte from where the data starts.
    uint64_t m_nOffset = 0;
    // The bytes read; the transform may write over them.
    uint8_t* m_pIn = nullptr;
    size_t m_nIn = 0;
    // No data follows this block.
    bool m_bLast = false;
    // Where the result goes: m_pIn itself when the pass transforms in place.
    uint8_t* m_pOut = nullptr;
    // Set by the transform: the bytes of the result.
    size_t m_nOut = 0;
    // 0 on the caller's thread, 1 on the second.
    unsigned m_nLane = 0;
};

// Why a transform refused a block.
enum class [[nodiscard]] EBlockRefusal{
    NoData,    // a block without data where data must be
    Malformed, // lengths no writer produces
    Tampered,  // the block does not verify
};

// Transforms one block. On a refusal the pipeline stops when that block's turn to be written
// comes, and hands the refusal back.
using BlockTransform = std::function<CStatus<EBlockRefusal>(CBlockJob& job)>;

// Starts `work` on a new thread, or throws when none can be had (std::thread throws
// std::system_error, or std::bad_alloc for its state); a thread that is not joinable counts as
// none.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread StartThread(std::function<void()> work);

struct CBlockPipelineSetup
{
    const CFileDescriptor& m_source;
    // Where the data starts in the source.
    int64_t m_nStart = 0;
    // The size of block 0, and of every later block.
    size_t m_nFirstBlockSize = 0;
    size_t m_nBlockSize = 0;
    IOutputFile& m_output;
    IProgress* m_pProgress = nullptr;
    // The transform writes its result over the block it was given.
    bool m_bInPlace = true;
    // A block's result is at most its input plus this many bytes (not in place).
    size_t m_nOutGrowth = 0;
    // Which memory holds plain data: it is locked memory.
    bool m_bPlainIn = true;
    bool m_bPlainOut = true;
    // 1 or 2. Without a second thread to be had the caller's does every block.
    unsigned m_nThreads = 1;
    ThreadStarter m_startThread = StartThread;
};

enum class [[nodiscard]] EBlockPipeline{
    Done,    ReadFailed, WriteFailed, Cancelled, NoMemory,
    Refused, // the transform refused a block
};

struct CBlockPipelineResult
{
    EBlockPipeline m_eCode = EBlockPipeline::Done;
    // Refused: why the transform refused.
    EBlockRefusal m_eRefusal = EBlockRefusal::NoData;
    // Bytes read of the blocks written, and bytes written.
    uint64_t m_nIn = 0;
    uint64_t m_nOut = 0;
};

// Runs the source from the setup's start to its end through `transform` into the output.
// `total` is the expected size of the data, for progress only.
[[nodiscard]] CBlockPipelineResult
RunBlockPipeline(const CBlockPipelineSetup& setup, const BlockTransform& transform, uint64_t total);
