// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/block_pipeline.h"
#include "tests/support/file_cipher_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace
{
// Small blocks, so that a few hundred bytes make many turns between the two threads.
constexpr size_t kFirst = 10;
constexpr size_t kBlock = 16;
// Bytes before the data in the source file.
constexpr int64_t kStart = 5;

// A block's transform: each byte XOR its position in the data; when not in place one more byte
// says whether the block was the last.
char Enciphered(char c, uint64_t position)
{
    return static_cast<char>(c ^ static_cast<char>(position * 7 + 1));
}

// The output the pipeline must give for `data`, block by block.
std::string ExpectedOutput(const std::string& data, bool inPlace, size_t blocks = SIZE_MAX)
{
    std::string out;
    uint64_t offset = 0;
    for (size_t i = 0; i < blocks; ++i)
    {
        const size_t size = i == 0 ? kFirst : kBlock;
        const size_t n = std::min<size_t>(size, data.size() - offset);
        for (size_t j = 0; j < n; ++j)
            out += Enciphered(data[offset + j], offset + j);
        const bool last = data.size() - offset <= size;
        if (!inPlace)
            out += last ? 'L' : 'M';
        offset += n;
        if (last)
            break;
    }
    return out;
}

// Keeps what is written; fails the write numbered `failAt` (from 1).
class CMemoryOutput : public IOutputFile
{
public:
    explicit CMemoryOutput(size_t failAt = 0) : m_nFailAt(failAt) {}
    CStatus<ESysError> Open(const std::string&) override { return Success(); }
    CStatus<ESysError> Write(std::span<const uint8_t> data) override
    {
        if (++m_nWrites == m_nFailAt)
            return Fail(ESysError{EIO});
        m_strBytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        return Success();
    }
    CStatus<ESysError> ApplyStatus(const CFileStatus&) override { return Success(); }
    ECommit CommitAs(const std::string&) override { return ECommit::Done; }
    void Discard() override {}

    std::string m_strBytes;
    size_t m_nWrites = 0;

private:
    size_t m_nFailAt;
};

enum class EThreads
{
    One,
    Two,
    TwoButNoneStarts,      // std::thread's own failure: no thread to be had
    TwoButNoMemoryToStart, // the thread's state could not be allocated
};

class BlockPipeline : public CFileCipherTest
{
protected:
    // The data behind kStart bytes of something else, in a file opened for reading.
    CFileDescriptor Source(const std::string& data)
    {
        const std::string path = Make("source", std::string(kStart, 'x') + data);
        return CFileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }

    CBlockPipelineResult Run(const CFileDescriptor& source, IOutputFile& output, EThreads threads,
                             bool inPlace, int refuseBlock = -1, IProgress* progress = nullptr)
    {
        CBlockPipelineSetup setup{.m_source = source,
                                  .m_nStart = kStart,
                                  .m_nFirstBlockSize = kFirst,
                                  .m_nBlockSize = kBlock,
                                  .m_output = output,
                                  .m_pProgress = progress,
                                  .m_bInPlace = inPlace,
                                  .m_nOutGrowth = inPlace ? size_t{0} : size_t{1},
                                  .m_nThreads = threads == EThreads::One ? 1U : 2U};
        if (threads == EThreads::TwoButNoneStarts || threads == EThreads::TwoButNoMemoryToStart)
            setup.m_startThread = [this, threads](std::function<void()>) -> std::thread
            {
                ++m_nStartsAsked;
                if (threads == EThreads::TwoButNoMemoryToStart)
                    throw std::bad_alloc();
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            };
        const BlockTransform transform = [&](CBlockJob& job) -> CStatus<EBlockRefusal>
        {
            {
                std::lock_guard lock(m_mutex);
                m_lanes[job.m_nIndex] = {job.m_nLane, std::this_thread::get_id()};
            }
            if (static_cast<int>(job.m_nIndex) == refuseBlock)
                return Fail(EBlockRefusal::Tampered);
            for (size_t j = 0; j < job.m_nIn; ++j)
                job.m_pOut[j] = static_cast<uint8_t>(
                    Enciphered(static_cast<char>(job.m_pIn[j]), job.m_nOffset + j));
            job.m_nOut = job.m_nIn;
            if (!inPlace)
                job.m_pOut[job.m_nOut++] = job.m_bLast ? 'L' : 'M';
            return Success();
        };
        return RunBlockPipeline(setup, transform, 0);
    }

    std::mutex m_mutex;
    // Block index: the lane and the thread that transformed it.
    std::map<uint64_t, std::pair<unsigned, std::thread::id>> m_lanes;
    int m_nStartsAsked = 0;
};
} // namespace

// Every size around the block edges, on one thread, on two, and on one when the second thread
// cannot be started for any reason: the blocks come out whole and in order, the last one known
// as the last.
TEST_F(BlockPipeline, EverySizeComesOutInOrderOnOneThreadTwoOrWhenNoSecondStarts)
{
    const std::string full = PatternBytes(kFirst + 20 * kBlock + 3, 5);
    for (EThreads threads : {EThreads::One, EThreads::Two, EThreads::TwoButNoneStarts,
                             EThreads::TwoButNoMemoryToStart})
        for (bool inPlace : {true, false})
            for (size_t size : {size_t{0}, size_t{1}, kFirst - 1, kFirst, kFirst + 1,
                                kFirst + kBlock, kFirst + 3 * kBlock + 1, full.size()})
            {
                SCOPED_TRACE(testing::Message() << "threads " << static_cast<int>(threads)
                                                << ", in place " << inPlace << ", size " << size);
                const std::string data = full.substr(0, size);
                const CFileDescriptor source = Source(data);
                CMemoryOutput output;
                CStopAfterBytes progress;
                m_lanes.clear();
                m_nStartsAsked = 0;
                const CBlockPipelineResult result =
                    Run(source, output, threads, inPlace, -1, &progress);
                ASSERT_EQ(result.m_eCode, EBlockPipeline::Done);
                EXPECT_EQ(output.m_strBytes, ExpectedOutput(data, inPlace));
                EXPECT_EQ(result.m_nIn, size);
                EXPECT_EQ(result.m_nOut, output.m_strBytes.size());
                EXPECT_EQ(progress.m_nDone, size);
                EXPECT_EQ(progress.m_nTotal, size);

                // Which thread did which block: with two, the second took every odd one.
                const auto caller = std::this_thread::get_id();
                for (const auto& [index, lane] : m_lanes)
                {
                    const bool second = threads == EThreads::Two && index % 2 == 1;
                    EXPECT_EQ(lane.first, second ? 1U : 0U) << "block " << index;
                    EXPECT_EQ(lane.second == caller, !second) << "block " << index;
                }
                EXPECT_EQ(m_nStartsAsked, threads == EThreads::TwoButNoneStarts ||
                                                  threads == EThreads::TwoButNoMemoryToStart
                                              ? 1
                                              : 0);
            }
}

// The first failure in block order is the one told, and nothing after it is written, whichever
// thread met it.
TEST_F(BlockPipeline, AFailureStopsAtItsBlockAndNothingAfterItIsWritten)
{
    const std::string data = PatternBytes(kFirst + 9 * kBlock + 5, 9);
    const CFileDescriptor source = Source(data);
    for (EThreads threads : {EThreads::One, EThreads::Two})
    {
        for (int refused : {0, 1, 4, 7, 10})
        {
            SCOPED_TRACE(testing::Message() << "threads " << static_cast<int>(threads)
                                            << ", refused block " << refused);
            CMemoryOutput output;
            const CBlockPipelineResult result = Run(source, output, threads, true, refused);
            EXPECT_EQ(result.m_eCode, EBlockPipeline::Refused);
            EXPECT_EQ(result.m_eRefusal, EBlockRefusal::Tampered);
            EXPECT_EQ(output.m_strBytes, ExpectedOutput(data, true, static_cast<size_t>(refused)));
            EXPECT_EQ(result.m_nIn, output.m_strBytes.size());
        }
        for (size_t failAt : {size_t{1}, size_t{2}, size_t{5}, size_t{11}})
        {
            SCOPED_TRACE(testing::Message()
                         << "threads " << static_cast<int>(threads) << ", failed write " << failAt);
            CMemoryOutput output(failAt);
            EXPECT_EQ(Run(source, output, threads, false).m_eCode, EBlockPipeline::WriteFailed);
            EXPECT_EQ(output.m_nWrites, failAt);
            EXPECT_EQ(output.m_strBytes, ExpectedOutput(data, false, failAt - 1));
        }
        {
            // Reading a folder fails at the first block.
            const CFileDescriptor folder(::open(Dir().c_str(), O_RDONLY | O_DIRECTORY));
            CMemoryOutput output;
            EXPECT_EQ(Run(folder, output, threads, true).m_eCode, EBlockPipeline::ReadFailed);
            EXPECT_EQ(output.m_nWrites, 0U);
        }
        {
            // A stop asked once 3 blocks are done ends the pipeline before the data does; what
            // was written is a whole number of blocks, in order.
            const uint64_t afterThree = kFirst + 2 * kBlock;
            CMemoryOutput output;
            CStopAfterBytes progress(afterThree);
            const CBlockPipelineResult result = Run(source, output, threads, true, -1, &progress);
            EXPECT_EQ(result.m_eCode, EBlockPipeline::Cancelled);
            EXPECT_GE(output.m_strBytes.size(), afterThree);
            EXPECT_LT(output.m_strBytes.size(), data.size());
            EXPECT_EQ(output.m_strBytes,
                      ExpectedOutput(data, true).substr(0, output.m_strBytes.size()));
            EXPECT_EQ((output.m_strBytes.size() - kFirst) % kBlock, 0U);
        }
    }
}
