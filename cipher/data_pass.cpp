#include "cipher/data_pass.h"

#include "platform/secure_buffer.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <vector>

static_assert(CDataPass::kBlockSize % 2 == 0 && CDataPass::kThreadedBlockSize % 2 == 0,
              "a pair must never straddle two blocks");

namespace
{
// The locked memory a thread's blocks used last, kept for its next file: taking and giving back
// locked memory (an mmap, mprotect and mlock each time) would otherwise cost each file of a
// folder of small files more than its own data does. It is kept zeroed as far as it was used,
// and wiped whole when the thread ends.
thread_local CLockedBuffer t_spare;

// Blocks that hold plain data: in locked memory, zeroed when the pass ends as far as they were
// filled (a small file fills a few KiB of a block, and zeroing all of it would cost each file of
// a folder far more than its own data does), and then kept for the thread's next file.
class CBlocks
{
public:
    CBlocks(size_t count, size_t size) : m_nSize(size), m_filled(count, 0)
    {
        if (t_spare && t_spare.size() >= count * size)
            m_data = std::move(t_spare);
        else
            m_data = CLockedBuffer(count * size);
    }
    ~CBlocks()
    {
        if (!m_data)
            return;
        for (size_t i = 0; i < m_filled.size(); ++i)
            sodium_memzero(Block(i), m_filled[i]);
        if (!t_spare || t_spare.size() <= m_data.size())
            t_spare = std::move(m_data);
    }
    CBlocks(const CBlocks&) = delete;
    CBlocks& operator=(const CBlocks&) = delete;
    explicit operator bool() const { return static_cast<bool>(m_data); }
    uint8_t* Block(size_t i) const { return m_data.data() + i * m_nSize; }
    // After up to `bytes` were read into block `i`.
    void Filled(size_t i, size_t bytes) { m_filled[i] = std::max(m_filled[i], bytes); }

private:
    CLockedBuffer m_data;
    size_t m_nSize;
    std::vector<size_t> m_filled;
};

} // namespace

bool CDataPass::IsCancelled() const
{
    return m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled();
}

void CDataPass::Report(uint64_t done, uint64_t total) const
{
    if (m_ctx.m_pProgress != nullptr)
        m_ctx.m_pProgress->ReportBytes(done, total > done ? total : done);
}

// Whose turn it is to write, where the file ended, and why the pass stopped early.
class CDataPass::CTurns
{
public:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_nNextToWrite = 0;
    uint64_t m_nEnd = UINT64_MAX; // index of the last block (the first short one)
    bool m_bStop = false;
    EDataPass m_eResult = EDataPass::Done;
    std::atomic<uint64_t> m_nWritten{0};

    void Stop(EDataPass result)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_bStop)
                m_eResult = result;
            m_bStop = true;
        }
        m_changed.notify_all();
    }
};

size_t CDataPass::BlockSize(uint64_t index) const
{
    return index == 0 ? m_nFirstBlockSize : kThreadedBlockSize;
}

uint64_t CDataPass::BlockOffset(uint64_t index) const
{
    return index == 0 ? 0 : m_nFirstBlockSize + (index - 1) * kThreadedBlockSize;
}

size_t CDataPass::NextBlockSize()
{
    const size_t size = kBlockSize - m_nFirstBlockShort;
    m_nFirstBlockShort = 0;
    return size;
}

EDataPass CDataPass::Run(uint64_t total, size_t firstBlockShort)
{
    m_nFirstBlockShort = firstBlockShort < kBlockSize ? firstBlockShort & ~size_t{1} : 0;
    m_nFirstBlockSize = kThreadedBlockSize - m_nFirstBlockShort;
    Report(0, total);
    return total >= kThreadedFrom ? RunThreaded(total) : RunSerial(total);
}

EDataPass CDataPass::RunSerial(uint64_t total)
{
    CBlocks blocks(1, kBlockSize);
    if (!blocks)
        return EDataPass::NoMemory;
    uint8_t* block = blocks.Block(0);
    uint64_t done = 0;
    for (;;)
    {
        const size_t size = NextBlockSize();
        const ssize_t n = m_source.ReadFully(block, size);
        // A read that failed may have filled part of the block.
        blocks.Filled(0, n < 0 ? size : static_cast<size_t>(n));
        if (n < 0)
            return EDataPass::ReadFailed;
        if (n == 0)
            return EDataPass::Done;
        // Checked only while data remains: a stop after the last block keeps the finished file.
        if (IsCancelled())
            return EDataPass::Cancelled;
        const auto count = static_cast<size_t>(n);
        // Only the last block can be odd: ReadFully fills every block but the last.
        m_cursor.XorPairs(block, count / 2);
        if (!m_output.Write(block, count))
            return EDataPass::WriteFailed;
        done += count;
        m_nDone = done;
        Report(done, total);
    }
}

void CDataPass::Worker(CTurns& turns, CKeyCursor& cursor, uint8_t* block, uint64_t first,
                       bool isCaller, uint64_t total)
{
    for (uint64_t i = first;; i += 2)
    {
        {
            std::lock_guard lock(turns.m_mutex);
            if (turns.m_bStop || i > turns.m_nEnd)
                return;
        }
        if (isCaller)
        {
            Report(turns.m_nWritten, total);
            if (IsCancelled())
            {
                turns.Stop(EDataPass::Cancelled);
                return;
            }
        }
        const size_t size = BlockSize(i);
        const uint64_t offset = BlockOffset(i);
        const ssize_t n =
            m_source.ReadFully(block, size, m_nStartOffset + static_cast<int64_t>(offset));
        if (n < 0)
        {
            turns.Stop(EDataPass::ReadFailed);
            return;
        }
        const auto count = static_cast<size_t>(n);
        cursor.SeekTo(m_nStartKey + offset / 2);
        cursor.XorPairs(block, count / 2);

        std::unique_lock lock(turns.m_mutex);
        turns.m_changed.wait(lock, [&] { return turns.m_bStop || turns.m_nNextToWrite == i; });
        if (turns.m_bStop || i > turns.m_nEnd)
            return;
        lock.unlock();
        // Blocks are written in order, one thread at a time, so the output stays sequential.
        if (count > 0 && !m_output.Write(block, count))
        {
            turns.Stop(EDataPass::WriteFailed);
            return;
        }
        turns.m_nWritten += count;
        lock.lock();
        if (count < size)
            turns.m_nEnd = i; // the end of the file: later blocks are dropped unwritten
        turns.m_nNextToWrite = i + 1;
        lock.unlock();
        turns.m_changed.notify_all();
        if (count < size)
            return;
    }
}

EDataPass CDataPass::RunThreaded(uint64_t total)
{
    CBlocks blocks(2, kThreadedBlockSize);
    if (!blocks)
        return EDataPass::NoMemory;
    // A file worth two threads fills both blocks.
    blocks.Filled(0, kThreadedBlockSize);
    blocks.Filled(1, kThreadedBlockSize);
    const off_t start = ::lseek(m_source.Get(), 0, SEEK_CUR);
    if (start < 0)
        return EDataPass::ReadFailed;
    m_nStartOffset = start;
    m_nStartKey = m_cursor.Position();
    CKeyCursor second(m_cursor, m_nStartKey);
    CTurns turns;
    std::thread helper([&] { Worker(turns, second, blocks.Block(1), 1, false, total); });
    Worker(turns, m_cursor, blocks.Block(0), 0, true, total);
    helper.join();
    m_nDone = turns.m_nWritten;
    if (turns.m_eResult == EDataPass::Done)
        Report(m_nDone, total);
    return turns.m_eResult;
}
