// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/block_pipeline.h"

#include "platform/secure_buffer.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

std::thread StartThread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

namespace
{
constexpr uint64_t kNoEnd = UINT64_MAX;
constexpr size_t kPage = 4096;

// Whole pages: guarded memory then starts on a page, and a block asked one byte larger (a
// read's look-ahead) fits the same memory.
size_t PageRounded(size_t size)
{
    return (size + kPage - 1) / kPage * kPage;
}

// A block's memory: locked (for plain data, wiped when freed) or ordinary.
class CBlockMemory
{
public:
    CBlockMemory() = default;
    CBlockMemory(size_t size, bool locked) : m_nSize(size)
    {
        if (locked)
            m_locked = CLockedBuffer(size);
        else
            m_pOrdinary.reset(new (std::nothrow) uint8_t[size]);
    }
    explicit operator bool() const { return Data() != nullptr; }
    [[nodiscard]] uint8_t* Data() const { return m_locked ? m_locked.data() : m_pOrdinary.get(); }
    [[nodiscard]] size_t Size() const { return m_nSize; }

private:
    CLockedBuffer m_locked;
    std::unique_ptr<uint8_t[]> m_pOrdinary;
    size_t m_nSize = 0;
};

// The blocks a thread used last, kept for its next pass: taking and giving back locked memory
// (an mmap, mprotect and mlock each time) and the page faults of fresh memory would otherwise
// cost each file of a folder of small files more than its own data does. They are kept zeroed
// as far as they were used; the locked ones are wiped whole when the thread ends.
struct CSpareBlocks
{
    std::array<CBlockMemory, 2> m_locked;
    std::array<CBlockMemory, 2> m_ordinary;

    std::array<CBlockMemory, 2>& Of(bool locked) { return locked ? m_locked : m_ordinary; }
};
thread_local CSpareBlocks t_spare;

CBlockMemory TakeBlock(size_t size, bool locked)
{
    for (CBlockMemory& spare : t_spare.Of(locked))
        if (spare && spare.Size() >= size)
            return std::move(spare);
    return CBlockMemory(PageRounded(size), locked);
}

// Kept in a free place, else in place of the smallest spare if that is smaller.
void GiveBack(CBlockMemory block, bool locked)
{
    CBlockMemory* place = nullptr;
    for (CBlockMemory& spare : t_spare.Of(locked))
        if (!place || !spare || (*place && spare.Size() < place->Size()))
            place = &spare;
    if (!*place || place->Size() < block.Size())
        *place = std::move(block);
}

// One thread's memory: the block it reads into and, unless the pass transforms in place, the
// one its results go to. Both are zeroed as far as they were used when the pass ends (a small
// file uses a few KiB of them), and then kept for the thread's next pass.
class CLane
{
public:
    CLane(const CBlockPipelineSetup& setup, unsigned index)
        : m_nIndex(index), m_bInPlace(setup.m_bInPlace), m_bInLocked(setup.m_bPlainIn),
          m_bOutLocked(setup.m_bPlainOut)
    {
        const size_t block = std::max(setup.m_nFirstBlockSize, setup.m_nBlockSize);
        m_in = TakeBlock(block + 1, m_bInLocked);
        if (!m_bInPlace)
            m_out = TakeBlock(block + setup.m_nOutGrowth, m_bOutLocked);
    }
    ~CLane()
    {
        if (m_in)
            sodium_memzero(m_in.Data(), m_nInUsed);
        if (m_out)
            sodium_memzero(m_out.Data(), m_nOutUsed);
        if (m_in)
            GiveBack(std::move(m_in), m_bInLocked);
        if (m_out)
            GiveBack(std::move(m_out), m_bOutLocked);
    }
    CLane(const CLane&) = delete;
    CLane& operator=(const CLane&) = delete;

    explicit operator bool() const { return m_in && (m_bInPlace || m_out); }
    [[nodiscard]] unsigned Index() const { return m_nIndex; }
    [[nodiscard]] uint8_t* In() const { return m_in.Data(); }
    [[nodiscard]] uint8_t* Out() const { return m_bInPlace ? m_in.Data() : m_out.Data(); }
    // Before up to `in` bytes are read, which the transform makes into up to `out`.
    void WillUse(size_t in, size_t out)
    {
        m_nInUsed = std::max(m_nInUsed, std::min(in, m_in.Size()));
        if (m_out)
            m_nOutUsed = std::max(m_nOutUsed, std::min(out, m_out.Size()));
    }

private:
    unsigned m_nIndex;
    bool m_bInPlace;
    bool m_bInLocked;
    bool m_bOutLocked;
    CBlockMemory m_in;
    CBlockMemory m_out;
    size_t m_nInUsed = 0;
    size_t m_nOutUsed = 0;
};

class CPipeline
{
public:
    CPipeline(const CBlockPipelineSetup& setup, const BlockTransform& transform, uint64_t total)
        : m_setup(setup), m_transform(transform), m_nTotal(total)
    {
    }

    CBlockPipelineResult Run()
    {
        Report(0);
        Finish(RunLanes());
        if (m_result.m_eCode == EBlockPipeline::Done)
            Report(m_result.m_nIn);
        return m_result;
    }

private:
    EBlockPipeline RunLanes()
    {
        CLane first(m_setup, 0);
        if (!first)
            return EBlockPipeline::NoMemory;
        if (m_setup.m_nThreads < 2)
        {
            Work(first, 0, 1);
            return m_result.m_eCode;
        }
        CLane second(m_setup, 1);
        if (!second)
            return EBlockPipeline::NoMemory;
        std::thread helper;
        try
        {
            helper = m_setup.m_startThread([&] { Work(second, 1, 2); });
        }
        catch (...)
        {
            // No second thread to be had, for whatever reason: this one does every block.
        }
        Work(first, 0, helper.joinable() ? 2 : 1);
        if (helper.joinable())
            helper.join();
        return m_result.m_eCode;
    }

    void Finish(EBlockPipeline code)
    {
        m_result.m_eCode = code;
        m_result.m_nIn = m_nIn;
        m_result.m_nOut = m_nOut;
    }

    // Block `index`'s size and its offset from where the data starts.
    [[nodiscard]] size_t BlockSize(uint64_t index) const
    {
        return index == 0 ? m_setup.m_nFirstBlockSize : m_setup.m_nBlockSize;
    }
    [[nodiscard]] uint64_t BlockOffset(uint64_t index) const
    {
        return index == 0 ? 0 : m_setup.m_nFirstBlockSize + (index - 1) * m_setup.m_nBlockSize;
    }

    // The blocks `first`, `first + step`, ... until the data ends or the pipeline stops.
    void Work(CLane& lane, uint64_t first, uint64_t step)
    {
        for (uint64_t i = first; !IsOver(i); i += step)
        {
            CBlockJob job;
            if (!ReadBlock(lane, i, job))
                return Stop(EBlockPipeline::ReadFailed);
            if (lane.Index() == 0 && job.m_nIn > 0 && IsCancelled())
                return Stop(EBlockPipeline::Cancelled);
            const CStatus<EBlockRefusal> transformed = m_transform(job);
            if (!AwaitTurn(i))
                return;
            if (!transformed)
                return Stop(EBlockPipeline::Refused, transformed.Error());
            if (job.m_nOut > 0 && !m_setup.m_output.Write({job.m_pOut, job.m_nOut}).Ok())
                return Stop(EBlockPipeline::WriteFailed);
            HandOn(job);
            if (job.m_bLast)
                return;
        }
    }

    // Reads block `index` and one byte more, which tells whether data follows it.
    bool ReadBlock(CLane& lane, uint64_t index, CBlockJob& job)
    {
        const size_t size = BlockSize(index);
        job.m_nIndex = index;
        job.m_nOffset = BlockOffset(index);
        job.m_pIn = lane.In();
        job.m_pOut = lane.Out();
        job.m_nLane = lane.Index();
        const auto got = m_setup.m_source.ReadFully(
            {job.m_pIn, size + 1}, m_setup.m_nStart + static_cast<int64_t>(job.m_nOffset));
        if (!got)
        {
            // A read that failed may have filled part of the block.
            lane.WillUse(size + 1, 0);
            return false;
        }
        const size_t n = *got;
        const bool more = n > size;
        job.m_nIn = more ? size : n;
        job.m_bLast = !more;
        lane.WillUse(n, job.m_nIn + m_setup.m_nOutGrowth);
        return true;
    }

    bool IsOver(uint64_t index)
    {
        std::lock_guard lock(m_mutex);
        return m_bStop || index > m_nEnd;
    }

    // Waits until block `index` is the next to be written; false when it never will be.
    bool AwaitTurn(uint64_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_bStop || m_nNextToWrite == index; });
        return !m_bStop && index <= m_nEnd;
    }

    // After a block was written: the next one's turn.
    void HandOn(const CBlockJob& job)
    {
        m_nIn += job.m_nIn;
        m_nOut += job.m_nOut;
        {
            std::lock_guard lock(m_mutex);
            if (job.m_bLast)
                m_nEnd = job.m_nIndex; // later blocks are dropped unwritten
            m_nNextToWrite = job.m_nIndex + 1;
        }
        m_changed.notify_all();
    }

    // The first stop is the one reported.
    void Stop(EBlockPipeline code, EBlockRefusal refusal = EBlockRefusal::NoData)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_bStop)
            {
                m_result.m_eCode = code;
                m_result.m_eRefusal = refusal;
            }
            m_bStop = true;
        }
        m_changed.notify_all();
    }

    // Checked on the caller's thread before each of its blocks that holds data: a stop after
    // the last block keeps the finished output.
    bool IsCancelled()
    {
        Report(m_nIn);
        return m_setup.m_pProgress != nullptr && m_setup.m_pProgress->IsCancelled();
    }

    void Report(uint64_t done) const
    {
        if (m_setup.m_pProgress != nullptr)
            m_setup.m_pProgress->ReportBytes(done, std::max(m_nTotal, done));
    }

    const CBlockPipelineSetup& m_setup;
    const BlockTransform& m_transform;
    uint64_t m_nTotal;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_nNextToWrite = 0;
    uint64_t m_nEnd = kNoEnd; // index of the last block
    bool m_bStop = false;
    CBlockPipelineResult m_result;
    std::atomic<uint64_t> m_nIn{0};
    std::atomic<uint64_t> m_nOut{0};
};
} // namespace

CBlockPipelineResult RunBlockPipeline(const CBlockPipelineSetup& setup,
                                      const BlockTransform& transform, uint64_t total)
{
    return CPipeline(setup, transform, total).Run();
}
