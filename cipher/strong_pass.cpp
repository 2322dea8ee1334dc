#include "strong_pass.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

using strong::EStatus;

namespace
{
constexpr uint64_t kNoEnd = UINT64_MAX;
} // namespace

// Whose turn it is to write, where the data ended, and why the pass stopped early.
class CStrongPass::CTurns
{
public:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_nNextToWrite = 0;
    uint64_t m_nEnd = kNoEnd; // index of the last block
    bool m_bStop = false;
    EStatus m_eResult = EStatus::Ok;
    std::atomic<uint64_t> m_nRead{0};
    std::atomic<uint64_t> m_nPlain{0};

    void Stop(EStatus result)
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

// One thread's input and output block, zeroed when freed (either may hold plain data) as far as
// they were written: a small file touches a few KiB of the blocks' MiB, and zeroing the rest
// would cost each file of a folder the page faults of the whole.
namespace
{
// The blocks a thread used last, kept for its next file: a folder of small files would otherwise
// take and give back a MiB of memory per file (heap growth and trimming, page faults). They are
// kept zeroed as far as they were used.
struct CBlockCache
{
    std::unique_ptr<uint8_t[]> m_pBlock;
    size_t m_nSize = 0;
};
thread_local CBlockCache t_cache[2];

std::unique_ptr<uint8_t[]> TakeBlock(CBlockCache& cache, size_t size)
{
    if (cache.m_pBlock && cache.m_nSize == size)
        return std::move(cache.m_pBlock);
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

void KeepBlock(CBlockCache& cache, std::unique_ptr<uint8_t[]> pBlock, size_t size)
{
    cache.m_pBlock = std::move(pBlock);
    cache.m_nSize = size;
}
} // namespace

struct CStrongPass::CBuffers
{
    CBuffers(size_t inSize, size_t outSize)
        : m_pIn(TakeBlock(t_cache[0], inSize)), m_pOut(TakeBlock(t_cache[1], outSize)),
          m_nIn(inSize), m_nOut(outSize)
    {
    }
    ~CBuffers()
    {
        if (m_pIn)
        {
            sodium_memzero(m_pIn.get(), m_nInUsed);
            KeepBlock(t_cache[0], std::move(m_pIn), m_nIn);
        }
        if (m_pOut)
        {
            sodium_memzero(m_pOut.get(), m_nOutUsed);
            KeepBlock(t_cache[1], std::move(m_pOut), m_nOut);
        }
    }
    CBuffers(const CBuffers&) = delete;
    CBuffers& operator=(const CBuffers&) = delete;
    explicit operator bool() const { return m_pIn && m_pOut; }
    // Before `in` bytes are read into the input block, and what they can become in the output.
    void WillUse(size_t in, size_t out)
    {
        m_nInUsed = std::max(m_nInUsed, std::min(in, m_nIn));
        m_nOutUsed = std::max(m_nOutUsed, std::min(out, m_nOut));
    }

    std::unique_ptr<uint8_t[]> m_pIn;
    std::unique_ptr<uint8_t[]> m_pOut;
    size_t m_nIn;
    size_t m_nOut;
    size_t m_nInUsed = 0;
    size_t m_nOutUsed = 0;
};

size_t CStrongPass::InBlockSize() const
{
    return kChunksPerBlock * (m_bSeal ? strong::kChunkSize : strong::kSealedChunkSize);
}

size_t CStrongPass::OutBlockSize() const
{
    return kChunksPerBlock * (m_bSeal ? strong::kSealedChunkSize : strong::kChunkSize);
}

bool CStrongPass::IsCancelled() const
{
    return m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled();
}

void CStrongPass::Report(uint64_t done, uint64_t total) const
{
    if (m_ctx.m_pProgress != nullptr)
        m_ctx.m_pProgress->ReportBytes(done, total > done ? total : done);
}

EStatus CStrongPass::Transform(uint64_t index, const uint8_t* in, size_t got, bool more,
                               uint8_t* out, size_t& outSize) const
{
    const size_t inChunk = m_bSeal ? strong::kChunkSize : strong::kSealedChunkSize;
    uint64_t counter = 1 + index * kChunksPerBlock;
    outSize = 0;
    if (got == 0)
    {
        // Only an empty source has no data: it is sealed as one empty last chunk.
        if (!m_bSeal || index != 0)
            return m_bSeal ? EStatus::ReadFailed : EStatus::Malformed;
        strong::SealChunk(m_key, strong::ChunkNonce(m_header, counter, true), in, 0, nullptr, 0,
                          out);
        outSize = strong::kTagSize;
        return EStatus::Ok;
    }
    for (size_t offset = 0; offset < got; offset += inChunk, ++counter)
    {
        const size_t size = std::min(inChunk, got - offset);
        const bool last = !more && offset + size == got;
        const auto nonce = strong::ChunkNonce(m_header, counter, last);
        if (m_bSeal)
        {
            strong::SealChunk(m_key, nonce, in + offset, size, nullptr, 0, out + outSize);
            outSize += size + strong::kTagSize;
        }
        else
        {
            if (size < strong::kTagSize)
                return EStatus::Malformed;
            if (!strong::OpenChunk(m_key, nonce, in + offset, size, nullptr, 0, out + outSize))
                return EStatus::Tampered;
            outSize += size - strong::kTagSize;
        }
    }
    return EStatus::Ok;
}

void CStrongPass::Worker(CTurns& turns, CBuffers& buffers, uint64_t first, uint64_t step,
                         bool isCaller, uint64_t total)
{
    const size_t inSize = InBlockSize();
    for (uint64_t i = first;; i += step)
    {
        {
            std::lock_guard lock(turns.m_mutex);
            if (turns.m_bStop || i > turns.m_nEnd)
                return;
        }
        if (isCaller)
        {
            Report(turns.m_nRead, total);
            if (IsCancelled())
            {
                turns.Stop(EStatus::Cancelled);
                return;
            }
        }
        // One byte more than the block tells whether the data goes on after it.
        const ssize_t n = m_source.ReadFully(buffers.m_pIn.get(), inSize + 1,
                                             static_cast<int64_t>(m_nSourceOffset + i * inSize));
        if (n < 0)
        {
            // Some of it may have been read before the failure.
            buffers.WillUse(inSize + 1, 0);
            turns.Stop(EStatus::ReadFailed);
            return;
        }
        // Sealing adds a tag to each chunk, opening takes it away.
        buffers.WillUse(static_cast<size_t>(n),
                        static_cast<size_t>(n) + kChunksPerBlock * strong::kTagSize);
        const bool more = static_cast<size_t>(n) > inSize;
        const size_t got = more ? inSize : static_cast<size_t>(n);
        size_t outSize = 0;
        const EStatus status =
            Transform(i, buffers.m_pIn.get(), got, more, buffers.m_pOut.get(), outSize);

        std::unique_lock lock(turns.m_mutex);
        turns.m_changed.wait(lock, [&] { return turns.m_bStop || turns.m_nNextToWrite == i; });
        if (turns.m_bStop || i > turns.m_nEnd)
            return;
        lock.unlock();
        if (status != EStatus::Ok)
        {
            turns.Stop(status);
            return;
        }
        // Blocks are written in order, one thread at a time, so the output stays sequential.
        if (!m_output.Write(buffers.m_pOut.get(), outSize))
        {
            turns.Stop(EStatus::WriteFailed);
            return;
        }
        turns.m_nRead += got;
        turns.m_nPlain += m_bSeal ? got : outSize;
        lock.lock();
        if (!more)
            turns.m_nEnd = i;
        turns.m_nNextToWrite = i + 1;
        lock.unlock();
        turns.m_changed.notify_all();
        if (!more)
            return;
    }
}

EStatus CStrongPass::Run(uint64_t total)
{
    Report(0, total);
    CTurns turns;
    CBuffers mine(InBlockSize() + 1, OutBlockSize());
    if (!mine)
        return EStatus::NoMemory;
    if (total < kThreadedFrom)
    {
        Worker(turns, mine, 0, 1, true, total);
    }
    else
    {
        CBuffers other(InBlockSize() + 1, OutBlockSize());
        if (!other)
            return EStatus::NoMemory;
        std::thread helper;
        try
        {
            helper = std::thread([&] { Worker(turns, other, 1, 2, false, total); });
        }
        catch (const std::system_error&)
        {
            // No second thread to be had: this one does every block.
            Worker(turns, mine, 0, 1, true, total);
        }
        if (helper.joinable())
        {
            Worker(turns, mine, 0, 2, true, total);
            helper.join();
        }
    }
    m_nPlain = turns.m_nPlain;
    if (turns.m_eResult == EStatus::Ok)
        Report(turns.m_nRead, total);
    return turns.m_eResult;
}

EStatus CStrongPass::Seal(uint64_t total)
{
    m_bSeal = true;
    return Run(total);
}

EStatus CStrongPass::Open(uint64_t total)
{
    m_bSeal = false;
    return Run(total);
}
