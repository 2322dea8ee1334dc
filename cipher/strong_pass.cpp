#include "cipher/strong_pass.h"

#include "platform/secure_buffer.h"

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

namespace
{
// The blocks a thread used last, kept for its next file: a folder of small files would otherwise
// take and give back a MiB of memory per file (for the locked block an mmap, mprotect and mlock
// each time, and the page faults of the whole). They are kept zeroed as far as they were used.
// The block for plain data is locked memory, wiped whole when the thread ends; the one for
// sealed data is ordinary memory.
struct CBlockCache
{
    CLockedBuffer m_plain;
    std::unique_ptr<uint8_t[]> m_pSealed;
    size_t m_nSealed = 0;
};
thread_local CBlockCache t_cache;

// The larger of the sizes each block is asked for (sealing reads one byte past its plain block,
// opening one byte past its sealed block), so that one block serves both directions.
constexpr size_t kPlainBlockSize = CStrongPass::kChunksPerBlock * strong::kChunkSize + 1;
constexpr size_t kSealedBlockSize = CStrongPass::kChunksPerBlock * strong::kSealedChunkSize + 1;

CLockedBuffer TakePlainBlock(size_t size)
{
    if (t_cache.m_plain && t_cache.m_plain.size() >= size)
        return std::move(t_cache.m_plain);
    return CLockedBuffer(std::max(size, kPlainBlockSize));
}

// `size` becomes the size of the block returned.
std::unique_ptr<uint8_t[]> TakeSealedBlock(size_t& size)
{
    if (t_cache.m_pSealed && t_cache.m_nSealed >= size)
    {
        size = t_cache.m_nSealed;
        return std::move(t_cache.m_pSealed);
    }
    size = std::max(size, kSealedBlockSize);
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}
} // namespace

// One thread's input and output block. The one that holds plain data (the source when sealing,
// the output when opening) is in locked memory. Both are zeroed when the pass ends as far as
// they were written, and then kept for the thread's next file: a small file touches a few KiB of
// the blocks' MiB, and zeroing the rest would cost each file of a folder the page faults of the
// whole.
struct CStrongPass::CBuffers
{
    CBuffers(size_t inSize, size_t outSize, bool bSeal)
        : m_plain(TakePlainBlock(bSeal ? inSize : outSize)), m_nSealed(bSeal ? outSize : inSize),
          m_pSealed(TakeSealedBlock(m_nSealed)), m_nIn(inSize), m_nOut(outSize)
    {
        m_pInData = bSeal ? m_plain.data() : m_pSealed.get();
        m_pOutData = bSeal ? m_pSealed.get() : m_plain.data();
    }
    ~CBuffers()
    {
        if (m_pInData != nullptr)
            sodium_memzero(m_pInData, m_nInUsed);
        if (m_pOutData != nullptr)
            sodium_memzero(m_pOutData, m_nOutUsed);
        if (m_plain)
            t_cache.m_plain = std::move(m_plain);
        if (m_pSealed)
        {
            t_cache.m_pSealed = std::move(m_pSealed);
            t_cache.m_nSealed = m_nSealed;
        }
    }
    CBuffers(const CBuffers&) = delete;
    CBuffers& operator=(const CBuffers&) = delete;
    explicit operator bool() const { return m_pInData != nullptr && m_pOutData != nullptr; }
    // Before `in` bytes are read into the input block, and what they can become in the output.
    void WillUse(size_t in, size_t out)
    {
        m_nInUsed = std::max(m_nInUsed, std::min(in, m_nIn));
        m_nOutUsed = std::max(m_nOutUsed, std::min(out, m_nOut));
    }

    CLockedBuffer m_plain;
    size_t m_nSealed; // the sealed block's size, which may be more than asked
    std::unique_ptr<uint8_t[]> m_pSealed;
    uint8_t* m_pInData = nullptr;
    uint8_t* m_pOutData = nullptr;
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
        const ssize_t n = m_source.ReadFully(buffers.m_pInData, inSize + 1,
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
            Transform(i, buffers.m_pInData, got, more, buffers.m_pOutData, outSize);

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
        if (!m_output.Write(buffers.m_pOutData, outSize))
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
    CBuffers mine(InBlockSize() + 1, OutBlockSize(), m_bSeal);
    if (!mine)
        return EStatus::NoMemory;
    if (total < kThreadedFrom)
    {
        Worker(turns, mine, 0, 1, true, total);
    }
    else
    {
        CBuffers other(InBlockSize() + 1, OutBlockSize(), m_bSeal);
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
