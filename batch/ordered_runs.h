// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/file_counts.h"
#include "batch/file_job_context.h"
#include "cipher/block_pipeline.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Files of many folders handed to a file operation by several threads, while the user hears of
// them as if they were handed on one after the other.
//
// The files come in runs: files of one folder that the walk met one after the other. Threads take
// whole runs in order; a run waits until the run before it of the same folder is done, so the
// files of one folder are handed on one at a time and in order, and their output names are chosen
// as they would be one after the other. What an operation
// tells the user (notices, messages, status texts, questions, progress) is kept with its run, and
// the calling thread passes it on run by run in the walk's order: the first run as it happens,
// later ones once the runs before them are done. A question waits for its turn and then for its
// answer; one the user agreed to is not asked again in the batch (two threads may ask what one
// after the other asks once). A stop lets the file in hand of each thread finish and starts no
// other.
class COrderedRuns
{
public:
    using FileAction =
        std::function<EFileOutcome(const std::string& path, const CFileJobContext& ctx)>;

    // The next file of the walk, found in folder `folder` (any number that is the same for the
    // files of one folder and differs between folders).
    void Add(int folder, const std::string& path);
    [[nodiscard]] size_t Files() const { return m_nFiles; }

    // Hands every file added to `action` on `threads` threads (at least one is started; with none
    // to be had, this thread does it all) and tells ctx.m_ui and ctx.m_pProgress on this thread.
    // Returns what the files came to. `startThread` starts each thread (tests: one that fails).
    [[nodiscard]] CFileCounts Run(const FileAction& action, const CFileJobContext& ctx, int threads,
                                  const ThreadStarter& startThread = StartThread);

    // One thing an operation told the user; public for the run's own interaction objects.
    struct CEvent
    {
        enum class EKind
        {
            Notice,
            Message,
            Status,
            BeginWait,
            EndWait,
            Question,
            BeginFile,
            Bytes,
        };
        EKind m_eKind = EKind::Notice;
        std::string m_strText;
        uint64_t m_nDone = 0;
        uint64_t m_nTotal = 0;
    };
    void Post(size_t run, CEvent event);
    // Asks `text` in its turn and waits for the answer.
    bool Ask(size_t run, const std::string& text);

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    struct CRun
    {
        int m_nFolder = 0;
        std::vector<std::string> m_paths;
        size_t m_nAfter = kNone; // the run before it of the same folder
        std::vector<CEvent> m_events;
        bool m_bDone = false;
        CFileCounts m_counts;
        // A question of this run that was passed on and answered.
        bool m_bAnswered = false;
        bool m_bAnswer = false;
    };

    void Work(const FileAction& action, const CFileJobContext& ctx);
    CFileCounts HandOn(size_t run, const FileAction& action, const CFileJobContext& ctx);
    CFileCounts HandOnHere(const FileAction& action, const CFileJobContext& ctx);
    CFileCounts Tell(const CFileJobContext& ctx);

    std::mutex m_mutex;
    std::condition_variable m_toTell;   // the calling thread: a run done, a question
    std::condition_variable m_runDone;  // the threads: a run they wait for is done
    std::condition_variable m_answered; // a question was answered
    std::vector<CRun> m_runs;
    std::vector<size_t> m_lastRunOf; // by folder: its latest run
    size_t m_nFiles = 0;
    size_t m_nNextRun = 0;
    bool m_bStopping = false;
};

// Hands one file of a batch to `action` as the batch's own thread does: not after a stop, with
// ctx.m_pProgress told of it first, its outcome counted. False when the batch is to stop (before
// or during the file; counts.m_bStopped is then set).
bool HandOnFile(const std::string& path, const COrderedRuns::FileAction& action,
                const CFileJobContext& ctx, CFileCounts& counts);
