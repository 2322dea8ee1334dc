// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/folder_walk.h"
#include "batch/ordered_runs.h"
#include "cipher/binary_cipher.h"
#include "cipher/strong_format.h"
#include "platform/system_calls.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/system_call_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Everything the user is told, in the order told, and on which thread.
class CLog : public IUserInteraction, public IProgress
{
public:
    void ShowNotice(const std::string& text) override { Add("notice " + text); }
    void ShowMessage(const std::string& text) override { Add("message " + text); }
    void SetStatusText(const std::string& text) override { Add("status " + text); }
    void BeginWaitCursor() override { ++m_nWaitDepth; }
    void EndWaitCursor() override { --m_nWaitDepth; }
    bool AskYesNo(const std::string& text) override
    {
        Add("question " + text);
        return m_bAnswer;
    }
    void ReportBytes(uint64_t, uint64_t) override { CheckThread(); }
    bool IsCancelled() const override { return m_bStop.load(); }
    void BeginFile(const std::string& path) override { Add("file " + path); }

    std::vector<std::string> m_lines;
    bool m_bAnswer = true;
    std::atomic<bool> m_bStop{false};
    int m_nWaitDepth = 0;
    bool m_bOtherThread = false; // told from a thread other than the one that ran the batch

private:
    void Add(const std::string& line)
    {
        CheckThread();
        m_lines.push_back(line);
    }
    void CheckThread()
    {
        m_bOtherThread = m_bOtherThread || std::this_thread::get_id() != m_thread;
    }

    std::thread::id m_thread = std::this_thread::get_id();
};

// A walk of four folders; folder 0 is met again after its subfolders, as a depth-first walk does.
struct CWalkFile
{
    int m_nFolder;
    std::string m_strPath;
};
const std::vector<CWalkFile> kWalk = {
    {0, "top/a"},    {0, "top/b"},      {1, "top/s1/c"}, {1, "top/s1/d"},
    {1, "top/s1/e"}, {2, "top/s1/x/f"}, {1, "top/s1/g"}, {0, "top/h"},
    {3, "top/s2/i"}, {3, "top/s2/j"},   {0, "top/k"},    {0, "top/l"},
};

// A file operation that takes a moment of its own, tells the user about every file, asks about
// those named in `asking` and fails those in `failing`; it checks that the files of one folder
// are never in hand together and come in the walk's order.
class CCheckedAction
{
public:
    std::set<std::string> m_asking;
    std::set<std::string> m_failing;

    EFileOutcome operator()(const std::string& path, const CFileJobContext& ctx)
    {
        const int folder = FolderOf(path);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_bOverlap = m_bOverlap || m_inHand[folder]++ != 0;
            m_handedOn[folder].push_back(path);
        }
        // Later files take less time, so that the threads overtake each other.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (13 - Index(path))));
        ctx.m_ui.ShowNotice(path);
        if (ctx.m_pProgress != nullptr)
            ctx.m_pProgress->ReportBytes(1, 1);
        if (m_asking.count(path) != 0)
        {
            const bool yes = ctx.m_ui.AskYesNo("may " + path.substr(0, path.find('/')) + "?");
            ctx.m_ui.ShowNotice(path + (yes ? " yes" : " no"));
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_inHand[folder];
        }
        return m_failing.count(path) != 0 ? EFileOutcome::Failed : EFileOutcome::Done;
    }

    bool m_bOverlap = false;
    std::map<int, std::vector<std::string>> m_handedOn;

private:
    static int FolderOf(const std::string& path)
    {
        for (const CWalkFile& file : kWalk)
        {
            if (file.m_strPath == path)
                return file.m_nFolder;
        }
        return -1;
    }
    static int Index(const std::string& path)
    {
        for (size_t i = 0; i < kWalk.size(); ++i)
        {
            if (kWalk[i].m_strPath == path)
                return static_cast<int>(i);
        }
        return 0;
    }

    std::mutex m_mutex;
    std::map<int, int> m_inHand;
};

CFileCounts RunWalk(CCheckedAction& action, CLog& log, int threads,
                    const ThreadStarter& startThread = StartThread)
{
    COrderedRuns runs;
    for (const CWalkFile& file : kWalk)
        runs.Add(file.m_nFolder, file.m_strPath);
    const CFileJobContext ctx{log, &log, {}};
    return runs.Run(std::ref(action), ctx, threads, startThread);
}

// What one thread handing the files on in the walk's order tells.
std::vector<std::string> OneAfterTheOther(const CCheckedAction& action, bool answer)
{
    std::vector<std::string> lines;
    for (const CWalkFile& file : kWalk)
    {
        lines.push_back("file " + file.m_strPath);
        lines.push_back("notice " + file.m_strPath);
        if (action.m_asking.count(file.m_strPath) == 0)
            continue;
        lines.push_back("question may top?");
        lines.push_back("notice " + file.m_strPath + (answer ? " yes" : " no"));
    }
    return lines;
}
} // namespace

TEST(OrderedRuns, TellsEverythingInTheWalksOrderOnTheCallingThread)
{
    for (const int threads : {1, 2, 4})
    {
        for (const bool answer : {true, false})
        {
            SCOPED_TRACE(testing::Message() << threads << " threads, answer " << answer);
            CCheckedAction action;
            action.m_asking = {"top/s1/g", "top/s2/j"};
            action.m_failing = {"top/b", "top/s1/x/f", "top/l"};
            CLog log;
            log.m_bAnswer = answer;
            const CFileCounts counts = RunWalk(action, log, threads);

            EXPECT_EQ(counts.m_nAttempted, 12);
            EXPECT_EQ(counts.m_nSucceeded, 9);
            EXPECT_FALSE(counts.m_bStopped);
            EXPECT_FALSE(log.m_bOtherThread);
            EXPECT_FALSE(action.m_bOverlap) << "two files of one folder in hand at once";
            EXPECT_EQ(action.m_handedOn[0],
                      (std::vector<std::string>{"top/a", "top/b", "top/h", "top/k", "top/l"}));
            EXPECT_EQ(action.m_handedOn[1],
                      (std::vector<std::string>{"top/s1/c", "top/s1/d", "top/s1/e", "top/s1/g"}));
            // The same question answered Yes is not asked twice in a batch; a No asks again.
            std::vector<std::string> expected = OneAfterTheOther(action, answer);
            if (answer)
                expected.erase(
                    std::find(expected.rbegin(), expected.rend(), "question may top?").base() - 1);
            EXPECT_EQ(log.m_lines, expected);
            EXPECT_EQ(log.m_nWaitDepth, 0);
        }
    }
}

// Threads that cannot be started, whatever the reason, leave their share to those that could,
// or to the calling thread when none could: every file is handed on and told as before.
TEST(OrderedRuns, ThreadsThatDoNotStartLeaveTheirShareToTheOthers)
{
    const struct
    {
        const char* what;
        int nStartable;
        bool bNoMemory; // the thread's state cannot be allocated, rather than no thread to be had
    } cases[] = {
        {"none starts", 0, false},
        {"no memory for any", 0, true},
        {"no memory after the first", 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int nStarted = 0;
        const ThreadStarter startThread = [&](std::function<void()> work)
        {
            if (nStarted == c.nStartable)
            {
                if (c.bNoMemory)
                    throw std::bad_alloc();
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++nStarted;
            return std::thread(std::move(work));
        };
        CCheckedAction action;
        action.m_failing = {"top/b"};
        CLog log;
        const CFileCounts counts = RunWalk(action, log, 4, startThread);
        EXPECT_EQ(counts.m_nAttempted, 12);
        EXPECT_EQ(counts.m_nSucceeded, 11);
        EXPECT_FALSE(log.m_bOtherThread);
        EXPECT_EQ(log.m_lines, OneAfterTheOther(action, true));
    }
}

TEST(OrderedRuns, AStopStartsNoOtherFileAndTheCountsSayWhatWasDone)
{
    for (const int threads : {1, 2, 4})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CLog log;
        std::atomic<int> startedAfterStop{0};
        std::atomic<int> handedOn{0};
        COrderedRuns runs;
        for (const CWalkFile& file : kWalk)
            runs.Add(file.m_nFolder, file.m_strPath);
        const CFileJobContext ctx{log, &log, {}};
        const CFileCounts counts = runs.Run(
            [&](const std::string& path, const CFileJobContext& fileCtx)
            {
                if (log.m_bStop)
                    ++startedAfterStop;
                ++handedOn;
                fileCtx.m_ui.ShowNotice(path);
                // The user stops the batch during the fourth file of the walk.
                if (path == "top/s1/d")
                    log.m_bStop = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return EFileOutcome::Done;
            },
            ctx, threads);
        EXPECT_TRUE(counts.m_bStopped);
        EXPECT_EQ(startedAfterStop, 0);
        EXPECT_EQ(counts.m_nAttempted, handedOn.load());
        EXPECT_EQ(counts.m_nSucceeded, handedOn.load());
        EXPECT_LT(counts.m_nAttempted, 12);
        // Every file handed on was told, begun and noticed, in the walk's order.
        std::vector<std::string> files;
        for (const std::string& line : log.m_lines)
        {
            if (line.rfind("file ", 0) == 0)
                files.push_back(line.substr(5));
        }
        ASSERT_EQ(files.size(), static_cast<size_t>(handedOn.load()));
        size_t at = 0;
        for (const std::string& file : files)
        {
            while (at < kWalk.size() && kWalk[at].m_strPath != file)
                ++at;
            EXPECT_LT(at, kWalk.size()) << file << " out of the walk's order";
        }
    }
}

namespace
{
// The folder commands on threads: the same files, results and notices as one after the other.
class ThreadedFolderWalk : public CFileJobTest
{
protected:
    // Five folders of files; a damaged .vbn and an unstorable name in some of them.
    static void MakeTree(const fs::path& root)
    {
        for (int d = 0; d < 5; ++d)
        {
            const fs::path folder = root / ("d" + std::to_string(d)) / "inner";
            fs::create_directories(folder);
            for (int f = 0; f < 6; ++f)
            {
                const std::string name = "f" + std::to_string(f) + ".txt";
                WriteFileBytes(folder.parent_path() / name, PatternBytes(100 * f + d, f * 7 + d));
                WriteFileBytes(folder / name, PatternBytes(50 * f + d, f * 3 + d));
            }
        }
        WriteFileBytes(root / "d1" / "damaged.vbn", "too short");
        WriteFileBytes(root / "d3" / "inner" / "damaged.vbn", std::string(60, '\x01'));
        WriteFileBytes(root / "top.txt", "at the top");
    }
    // The notices with the tree's own folder taken out.
    static std::vector<std::string> Relative(const std::vector<std::string>& notices,
                                             const fs::path& root)
    {
        std::vector<std::string> result;
        for (std::string notice : notices)
        {
            for (size_t at; (at = notice.find(root.string())) != std::string::npos;)
                notice.erase(at, root.string().size());
            result.push_back(notice);
        }
        return result;
    }
};
} // namespace

TEST_F(ThreadedFolderWalk, GivesTheSameFilesCountsAndNoticesAsOneThread)
{
    for (const ELevel level : {ELevel::High, ELevel::Strong})
    {
        SCOPED_TRACE(static_cast<int>(level));
        const fs::path one = Dir() / ("one" + std::to_string(static_cast<int>(level)));
        const fs::path four = Dir() / ("four" + std::to_string(static_cast<int>(level)));
        MakeTree(one);
        MakeTree(four);
        strong::CKeys keys("Secret12", strong::kMinKdf);
        CRecordingUi uiOne, uiFour;
        CFileJobContext ctxOne{uiOne, nullptr, {}};
        CFileJobContext ctxFour{uiFour, nullptr, {}};
        ctxOne.m_pStrongKeys = &keys;
        ctxFour.m_pStrongKeys = &keys;
        const CEncryptOptions options{level, false, true, true};

        CFileCounts countsOne, countsFour;
        EncryptFolderTree(one.string(), options, "Secret12", ctxOne, &countsOne, 1);
        // Listed 7 at a time: lots end in the middle of folders.
        EncryptFolderTree(four.string(), options, "Secret12", ctxFour, &countsFour, 4, 7);
        EXPECT_EQ(countsFour.m_nAttempted, 61);
        EXPECT_EQ(countsFour.m_nSucceeded, countsOne.m_nSucceeded);
        EXPECT_EQ(countsFour.m_nSourcesKept, countsOne.m_nSourcesKept);
        EXPECT_EQ(Listing(four / "d2"), Listing(one / "d2"));
        EXPECT_EQ(Listing(four / "d2" / "inner"), Listing(one / "d2" / "inner"));
        if (level != ELevel::Strong)
        {
            EXPECT_EQ(ReadFileBytes(four / "d4" / "inner" / "f5_.txt.vbn"),
                      ReadFileBytes(one / "d4" / "inner" / "f5_.txt.vbn"));
        }
        const int derivations = level == ELevel::Strong ? 1 : 0;
        EXPECT_EQ(keys.Derivations(), derivations) << "one key for the whole batch";

        countsOne = countsFour = {};
        DecryptFolderTree(one.string(), "Secret12", true, ctxOne, &countsOne, 1);
        DecryptFolderTree(four.string(), "Secret12", true, ctxFour, &countsFour, 4, 7);
        EXPECT_EQ(countsFour.m_nAttempted, countsOne.m_nAttempted);
        EXPECT_EQ(countsFour.m_nSucceeded, 61);
        EXPECT_EQ(countsOne.m_nSucceeded, 61);
        EXPECT_EQ(ReadFileBytes(four / "d3" / "inner" / "f4.txt"), PatternBytes(203, 15));
        ASSERT_EQ(uiFour.m_notices.size(), 2U) << "the two damaged files";
        EXPECT_EQ(Relative(uiFour.m_notices, four), Relative(uiOne.m_notices, one));
        EXPECT_EQ(uiFour.m_messages, uiOne.m_messages);
        EXPECT_EQ(uiFour.m_nWaitDepth, 0);
        EXPECT_EQ(keys.Derivations(), derivations) << "and the same key read back";
    }
}

TEST_F(ThreadedFolderWalk, CamouflagedNamesOfOneFolderAreChosenInTheWalksOrder)
{
    // acg.txt and acs.txt take the same camouflaged name: the first met takes it, the other the
    // next free one, on threads as one after the other.
    std::map<std::string, size_t> outputs[2]; // name -> hash of its bytes
    for (const int threads : {1, 4})
    {
        const fs::path root = Dir() / ("camouflage" + std::to_string(threads));
        fs::create_directories(root);
        // The two are large, so that threads taking them at once would be at work on both while
        // each chose its name.
        for (const char* name : {"acg.txt", "one.txt", "acs.txt", "two.txt", "three.txt"})
            WriteFileBytes(root / name, PatternBytes(name[0] == 'a' ? 3 << 20 : 3000, name[2]));
        CFileCounts counts;
        EncryptFolderTree(root.string(), {ELevel::High, true, false, false}, "Secret12", m_ctx,
                          &counts, threads);
        EXPECT_EQ(counts.m_nSucceeded, 5);
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
        {
            if (entry.path().extension() == ".vbn")
                outputs[threads == 1 ? 0 : 1][entry.path().filename()] =
                    std::hash<std::string>{}(ReadFileBytes(entry.path()));
        }
    }
    EXPECT_EQ(outputs[0].size(), 5U);
    EXPECT_EQ(outputs[1], outputs[0]) << "the same source under each name";
    EXPECT_TRUE(m_ui.m_notices.empty());
}

// A name written beside a kept file ("a_.dat~2.vbn", no Trash to take a_.dat.vbn) is the plain
// name of another source of the folder (a.dat~2): on threads too, neither .vbn replaces the other
// and both sources are wiped only once their own .vbn holds them (the files of one folder choose
// their names one after the other).
TEST_F(ThreadedFolderWalk, ANameBesideAKeptFileThatIsAnotherSourcesNameLosesNothing)
{
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        const fs::path root = Dir() / ("beside" + std::to_string(round));
        fs::create_directories(root);
        const std::string first = PatternBytes(2 << 20, 1);
        const std::string second = PatternBytes(3000, 2);
        WriteFileBytes(root / "a.dat", first);
        WriteFileBytes(root / "a_.dat.vbn", "kept: no Trash takes it");
        WriteFileBytes(root / "a.dat~2", second);
        CFileCounts counts;
        {
            const CSystemCallsOverride noTrash(SystemCallsWithoutTrash());
            EncryptFolderTree(root.string(), {ELevel::High, false, true, false}, "Secret12", m_ctx,
                              &counts, 4);
        }
        EXPECT_EQ(ReadFileBytes(root / "a_.dat.vbn"), "kept: no Trash takes it");
        EXPECT_FALSE(fs::exists(root / "a.dat"));
        EXPECT_FALSE(fs::exists(root / "a.dat~2"));
        DecryptFolderTree(root.string(), "Secret12", false, m_ctx, nullptr, 1);
        EXPECT_TRUE(fs::exists(root / "a.dat") && ReadFileBytes(root / "a.dat") == first);
        // The stored extension is cut to its field: a.dat~2 comes back as "a.dat~".
        const fs::path secondBack =
            root / ("a" + std::string(".dat~2").substr(0, kVbnMaxExtension));
        EXPECT_TRUE(fs::exists(secondBack) && ReadFileBytes(secondBack) == second);
    }
}
