// SPDX-License-Identifier: GPL-3.0-or-later
// The tamper run of the Strong level: files written by the program, each changed in every way
// listed below, are all refused and nothing is written for any of them. Prints its figures.
//  - bytes flipped (XOR 0xFF, one at a time): every byte of the files up to 2 KiB; of the larger
//    ones the header, the first chunk, 32 bytes on each side of every chunk boundary, the last
//    64 bytes and 400 bytes drawn at random, or every byte when SCRIVEL_TAMPER_FULL=1 is set
//    (a run of some minutes);
//  - cut to every length (files up to 2 KiB), or around every chunk boundary and at 200 random
//    lengths (larger files);
//  - 1 to 40 bytes appended (zeros, random, a copy of the last tag);
//  - data chunks swapped, dropped or repeated; the first chunk or the data of one file spliced
//    onto another of the same batch.

#include "cipher/binary_cipher.h"
#include "cipher/strong_format.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
const std::string kPassword = "gravel orbit tulip sermon";

// Decrypted output kept in memory; remembers whether anything was committed.
class CMemoryOutput : public IOutputFile
{
public:
    explicit CMemoryOutput(int& nCommits) : m_nCommits(nCommits) {}
    CStatus<ESysError> Open(const std::string&) override { return Success(); }
    CStatus<ESysError> Write(std::span<const uint8_t>) override { return Success(); }
    CStatus<ESysError> ApplyStatus(const CFileStatus&) override { return Success(); }
    ECommit CommitAs(const std::string&) override
    {
        ++m_nCommits;
        return ECommit::Done;
    }
    void Discard() override {}

private:
    int& m_nCommits;
};

class CStrongTamperRun : public CFileJobTest
{
protected:
    void SetUp() override
    {
        m_ctx.m_pStrongKeys = &m_keys;
        m_ctx.m_makeOutput = [this] { return std::make_unique<CMemoryOutput>(m_nCommits); };
    }

    // One changed .vbn, decrypted; counts it and whether it was refused.
    void Try(const std::string& image, const std::string& what)
    {
        WriteFileBytes(Dir() / "t.vbn", image);
        Expect(what);
    }
    void Expect(const std::string& what)
    {
        ++m_nCases;
        const int before = m_nCommits;
        const bool opened = DecryptFileAndReport(PathOf("t.vbn"), kPassword, m_ctx);
        if (opened || m_nCommits != before)
        {
            ++m_nOpened;
            ADD_FAILURE() << what << " was opened";
        }
    }

    strong::CKeys m_keys{kPassword, strong::kMinKdf};
    int m_nCommits = 0;
    int m_nCases = 0;
    int m_nOpened = 0;
};

TEST_F(CStrongTamperRun, EveryChangedFileIsRefusedAndNothingIsWritten)
{
    constexpr size_t kFront = strong::kHeaderSize + strong::kNameRecordSize + strong::kTagSize;
    constexpr size_t kSealed = strong::kSealedChunkSize;
    // One batch: every file shares the batch salt and key, as a folder's files do.
    std::vector<std::string> images;
    int nName = 0;
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{1000}, strong::kChunkSize + 1, 3 * strong::kChunkSize + 100})
    {
        const std::string name = "f" + std::to_string(nName++) + ".bin";
        m_ctx.m_makeOutput = {};
        ASSERT_TRUE(EncryptAndReport(Make(name, PatternBytes(size, static_cast<uint32_t>(size))),
                                     {ELevel::Strong, false, false}, kPassword, m_ctx));
        const std::string vbn = PathOf(SplitPath(PathOf(name)).m_strBase + "_.bin.vbn");
        images.push_back(ReadFileBytes(vbn));
        fs::remove(vbn);
        m_ctx.m_makeOutput = [this] { return std::make_unique<CMemoryOutput>(m_nCommits); };
        fs::remove(PathOf(name));
    }
    // The untouched files open.
    for (const std::string& image : images)
    {
        WriteFileBytes(Dir() / "t.vbn", image);
        const int before = m_nCommits;
        ASSERT_TRUE(DecryptFileAndReport(PathOf("t.vbn"), kPassword, m_ctx));
        ASSERT_EQ(m_nCommits, before + 1);
    }
    m_ui.m_notices.clear();

    std::mt19937 random(20261213);
    int nFlips = 0, nCuts = 0, nAppends = 0, nMoves = 0;
    for (size_t f = 0; f < images.size(); ++f)
    {
        const std::string& image = images[f];
        const std::string tag = "file " + std::to_string(f) + ": ";
        // Every byte flipped, in place in one file.
        WriteFileBytes(Dir() / "t.vbn", image);
        {
            const int fd = ::open(PathOf("t.vbn").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::set<size_t> positions;
            const bool full = image.size() <= 2048 || std::getenv("SCRIVEL_TAMPER_FULL") != nullptr;
            for (size_t at = 0; at < image.size(); ++at)
            {
                const size_t fromChunk = at < kFront ? 0 : (at - kFront) % kSealed;
                if (full || at < kFront || fromChunk < 32 || fromChunk >= kSealed - 32 ||
                    at + 64 >= image.size())
                    positions.insert(at);
            }
            for (int i = 0; !full && i < 400; ++i)
                positions.insert(random() % image.size());
            for (const size_t at : positions)
            {
                const char flipped = static_cast<char>(image[at] ^ 0xFF);
                ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1);
                Expect(tag + "byte " + std::to_string(at));
                ASSERT_EQ(::pwrite(fd, &image[at], 1, static_cast<off_t>(at)), 1);
                ++nFlips;
            }
            ::close(fd);
        }
        // Cuts.
        std::vector<size_t> cuts;
        if (image.size() <= 2048)
        {
            for (size_t n = 0; n < image.size(); ++n)
                cuts.push_back(n);
        }
        else
        {
            for (size_t boundary = kFront; boundary < image.size() + 2; boundary += kSealed)
                for (size_t n = boundary - 2; n <= boundary + 2 && n < image.size(); ++n)
                    cuts.push_back(n);
            for (int i = 0; i < 200; ++i)
                cuts.push_back(random() % image.size());
        }
        for (size_t n : cuts)
        {
            Try(image.substr(0, n), tag + "cut to " + std::to_string(n));
            ++nCuts;
        }
        // Appends.
        for (size_t n = 1; n <= 40; ++n)
        {
            std::string extra(n, '\0');
            Try(image + extra, tag + "zeros appended");
            for (char& c : extra)
                c = static_cast<char>(random());
            Try(image + extra, tag + "random appended");
            nAppends += 2;
        }
        Try(image + image.substr(image.size() - strong::kTagSize), tag + "last tag again");
        ++nAppends;
        // Chunks moved: swapped, dropped, repeated.
        const size_t chunks = (image.size() - kFront + kSealed - 1) / kSealed;
        for (size_t c = 0; c + 1 < chunks; ++c)
        {
            const size_t at = kFront + c * kSealed;
            // Chunk c and the next one (perhaps the shorter last one) change places.
            const std::string next = image.substr(at + kSealed, kSealed);
            Try(image.substr(0, at) + next + image.substr(at, kSealed) +
                    image.substr(at + kSealed + next.size()),
                tag + "chunks swapped at " + std::to_string(c));
            Try(image.substr(0, at) + image.substr(at + kSealed), tag + "chunk dropped");
            Try(image.substr(0, at + kSealed) + image.substr(at), tag + "chunk repeated");
            nMoves += 3;
        }
        // Spliced with the other files of the batch.
        for (size_t g = 0; g < images.size(); ++g)
        {
            if (g == f)
                continue;
            Try(images[g].substr(0, strong::kHeaderSize) + image.substr(strong::kHeaderSize),
                tag + "header of file " + std::to_string(g));
            Try(image.substr(0, kFront) + images[g].substr(kFront),
                tag + "data of file " + std::to_string(g));
            nMoves += 2;
        }
    }
    EXPECT_EQ(m_nOpened, 0);
    EXPECT_EQ(Listing(), std::vector<std::string>{"t.vbn"});
    std::cout << "Strong tamper run: " << m_nCases << " changed files (" << nFlips
              << " byte flips, " << nCuts << " cuts, " << nAppends << " appends, " << nMoves
              << " moved or spliced chunks), " << m_nOpened << " opened, " << m_nCommits - 5
              << " written, " << m_ui.m_notices.size() << " notices\n";
    EXPECT_EQ(static_cast<int>(m_ui.m_notices.size()), m_nCases);
}
} // namespace
