#include "data_pass.h"

#include "secure_buffer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

static_assert(CDataPass::kBlockSize % 2 == 0, "a pair must never straddle two blocks");

namespace
{
// Blocks that hold plain data: zeroed when freed.
class CBlocks
{
public:
    CBlocks(size_t count, size_t size)
        : m_pData(new (std::nothrow) uint8_t[count * size]), m_nBytes(count * size), m_nSize(size)
    {
    }
    ~CBlocks()
    {
        if (m_pData)
            SecureZero(m_pData.get(), m_nBytes);
    }
    CBlocks(const CBlocks&) = delete;
    CBlocks& operator=(const CBlocks&) = delete;
    explicit operator bool() const { return m_pData != nullptr; }
    uint8_t* Block(size_t i) const { return m_pData.get() + i * m_nSize; }

private:
    std::unique_ptr<uint8_t[]> m_pData;
    size_t m_nBytes;
    size_t m_nSize;
};

// Hands filled blocks to the writer thread and empty ones back.
class CBlockQueue
{
public:
    struct CItem
    {
        size_t index;
        size_t size; // 0: no more blocks
    };

    void Push(std::deque<CItem>& queue, CItem item)
    {
        {
            std::lock_guard lock(m_mutex);
            queue.push_back(item);
        }
        m_changed.notify_all();
    }
    CItem Pop(std::deque<CItem>& queue)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !queue.empty(); });
        const CItem item = queue.front();
        queue.pop_front();
        return item;
    }

    std::deque<CItem> m_full;  // to the writer
    std::deque<CItem> m_empty; // back to the reader; size 0 after a write failure

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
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

size_t CDataPass::NextBlockSize()
{
    const size_t size = kBlockSize - m_nFirstBlockShort;
    m_nFirstBlockShort = 0;
    return size;
}

EDataPass CDataPass::Run(uint64_t total, size_t firstBlockShort)
{
    m_nFirstBlockShort = firstBlockShort < kBlockSize ? firstBlockShort & ~size_t{1} : 0;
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
        const ssize_t n = m_source.ReadFully(block, NextBlockSize());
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

EDataPass CDataPass::RunThreaded(uint64_t total)
{
    CBlocks blocks(kBlockCount, kBlockSize);
    if (!blocks)
        return EDataPass::NoMemory;
    CBlockQueue queue;
    for (size_t i = 0; i < kBlockCount; ++i)
        queue.m_empty.push_back({i, kBlockSize});
    std::atomic<uint64_t> written{0};
    std::atomic<bool> writeFailed{false};

    std::thread writer(
        [&]
        {
            for (;;)
            {
                const CBlockQueue::CItem item = queue.Pop(queue.m_full);
                if (item.size == 0)
                    return;
                // After a failure the blocks still coming are dropped unwritten.
                if (!writeFailed && !m_output.Write(blocks.Block(item.index), item.size))
                    writeFailed = true;
                if (!writeFailed)
                    written += item.size;
                queue.Push(queue.m_empty, {item.index, writeFailed ? 0 : kBlockSize});
            }
        });

    EDataPass result = EDataPass::Done;
    for (;;)
    {
        const CBlockQueue::CItem free = queue.Pop(queue.m_empty);
        if (free.size == 0)
            break; // the writer failed
        Report(written, total);
        uint8_t* block = blocks.Block(free.index);
        const ssize_t n = m_source.ReadFully(block, NextBlockSize());
        if (n < 0)
        {
            result = EDataPass::ReadFailed;
            break;
        }
        if (n == 0)
            break;
        if (IsCancelled())
        {
            result = EDataPass::Cancelled;
            break;
        }
        const auto count = static_cast<size_t>(n);
        m_cursor.XorPairs(block, count / 2);
        queue.Push(queue.m_full, {free.index, count});
        m_nDone += count;
    }
    queue.Push(queue.m_full, {0, 0});
    writer.join();
    if (writeFailed && result == EDataPass::Done)
        result = EDataPass::WriteFailed;
    if (result == EDataPass::Done)
        Report(written, total);
    return result;
}
