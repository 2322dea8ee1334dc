// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ordered_runs.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace
{
// How long Tell waits on the front run before passing on what it has queued; only a finished run
// or a question wakes it sooner.
constexpr std::chrono::milliseconds kLookEvery{20};

using CEvent = COrderedRuns::CEvent;
using EKind = CEvent::EKind;

// What a file operation of a run tells the user, kept with the run.
class CRunInteraction : public IUserInteraction
{
public:
    // Each call of a file operation becomes an event of run m_nRun; AskYesNo holds its worker
    // until the calling thread has answered.
    CRunInteraction(COrderedRuns& runs, size_t run) : m_runs(runs), m_nRun(run) {}

    void ShowNotice(const std::string& text) override { Post(EKind::Notice, text); }
    void ShowMessage(const std::string& text) override { Post(EKind::Message, text); }
    void SetStatusText(const std::string& text) override { Post(EKind::Status, text); }
    void BeginWaitCursor() override { Post(EKind::BeginWait, {}); }
    void EndWaitCursor() override { Post(EKind::EndWait, {}); }
    bool AskYesNo(const std::string& text) override { return m_runs.Ask(m_nRun, text); }

private:
    void Post(EKind kind, const std::string& text) { m_runs.Post(m_nRun, {kind, text, 0, 0}); }

    COrderedRuns& m_runs;
    size_t m_nRun;
};

// The run's progress: kept with the run like the rest; the stop request is the batch's own.
class CRunProgress : public IProgress
{
public:
    CRunProgress(COrderedRuns& runs, size_t run, const IProgress& batch)
        : m_runs(runs), m_nRun(run), m_batch(batch)
    {
    }

    void ReportBytes(uint64_t done, uint64_t total) override
    {
        m_runs.Post(m_nRun, {EKind::Bytes, {}, done, total});
    }
    // The stop is read from the batch's own progress directly, so a worker sees it without waiting
    // for its run's turn to be told.
    [[nodiscard]] bool IsCancelled() const override { return m_batch.IsCancelled(); }
    void BeginFile(const std::string& path) override
    {
        m_runs.Post(m_nRun, {EKind::BeginFile, path, 0, 0});
    }

private:
    COrderedRuns& m_runs;
    size_t m_nRun;
    const IProgress& m_batch;
};

bool IsCancelled(const CFileJobContext& ctx)
{
    // Without a progress object nothing can ask for a stop, so the batch never counts as
    // cancelled.
    return ctx.m_pProgress != nullptr && ctx.m_pProgress->IsCancelled();
}

// Hands `paths` on one after the other until a stop; false after a stop.
bool HandOnFiles(const std::vector<std::string>& paths, const COrderedRuns::FileAction& action,
                 const CFileJobContext& ctx, CFileCounts& counts)
{
    for (const std::string& path : paths)
    {
        if (!HandOnFile(path, action, ctx, counts))
            return false;
    }
    return true;
}
} // namespace

bool HandOnFile(const std::string& path, const COrderedRuns::FileAction& action,
                const CFileJobContext& ctx, CFileCounts& counts)
{
    // Checked before the file so nothing new starts after a stop, and again after it so
    // counts.m_bStopped records a stop made while the action ran.
    if (IsCancelled(ctx))
    {
        counts.m_bStopped = true;
        return false;
    }
    if (ctx.m_pProgress != nullptr)
        ctx.m_pProgress->BeginFile(path);
    counts.Add(action(path, ctx));
    // A stop during the file ends the batch after it.
    if (IsCancelled(ctx))
    {
        counts.m_bStopped = true;
        return false;
    }
    return true;
}

void COrderedRuns::Add(int folder, const std::string& path)
{
    // A new run starts whenever the folder differs from the previous file's, and m_nAfter links it
    // to that folder's latest run. Folders 0,0,1,0 give run 0 (two files, after none), run 1
    // (after none) and run 2 (after run 0).
    if (m_runs.empty() || m_runs.back().m_nFolder != folder)
    {
        if (static_cast<size_t>(folder) >= m_lastRunOf.size())
            m_lastRunOf.resize(static_cast<size_t>(folder) + 1, kNone);
        CRun run;
        run.m_nFolder = folder;
        run.m_nAfter = m_lastRunOf[static_cast<size_t>(folder)];
        m_lastRunOf[static_cast<size_t>(folder)] = m_runs.size();
        m_runs.push_back(std::move(run));
    }
    m_runs.back().m_paths.push_back(path);
    ++m_nFiles;
}

void COrderedRuns::Post(size_t run, CEvent event)
{
    const bool question = event.m_eKind == EKind::Question;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Two byte counts in a row collapse: (10,100) then (50,100) leave just (50,100).
        std::vector<CEvent>& events = m_runs[run].m_events;
        // Only the latest count of bytes matters.
        if (event.m_eKind == EKind::Bytes && !events.empty() &&
            events.back().m_eKind == EKind::Bytes)
            events.back() = std::move(event);
        else
            events.push_back(std::move(event));
    }
    // The rest is picked up when the run is done or at the next look (kLookEvery); a question
    // holds its thread up until it is answered.
    if (question)
        m_toTell.notify_one();
}

bool COrderedRuns::Ask(size_t run, const std::string& text)
{
    Post(run, {EKind::Question, text, 0, 0});
    std::unique_lock<std::mutex> lock(m_mutex);
    // The run's single thread is held here, so a run has at most one question pending at a time.
    m_answered.wait(lock, [&] { return m_runs[run].m_bAnswered; });
    // Cleared so the run's next question waits for its own answer.
    m_runs[run].m_bAnswered = false;
    return m_runs[run].m_bAnswer;
}

CFileCounts COrderedRuns::HandOn(size_t run, const FileAction& action, const CFileJobContext& ctx)
{
    // The action sees the run's queue instead of the batch's ui and progress. A progress wrapper
    // exists only when the batch has one, which Tell relies on when it passes on BeginFile and
    // Bytes.
    CRunInteraction ui(*this, run);
    std::optional<CRunProgress> progress;
    if (ctx.m_pProgress != nullptr)
        progress.emplace(*this, run, *ctx.m_pProgress);
    const CFileJobContext fileCtx = ctx.ThroughRun(ui, progress ? &*progress : nullptr);
    CFileCounts counts;
    HandOnFiles(m_runs[run].m_paths, action, fileCtx, counts);
    return counts;
}

CFileCounts COrderedRuns::HandOnHere(const FileAction& action, const CFileJobContext& ctx)
{
    CFileCounts counts;
    // With no worker thread the runs go in walk order straight to the batch's own ui and progress,
    // and the first stop ends them all.
    for (const CRun& run : m_runs)
    {
        if (!HandOnFiles(run.m_paths, action, ctx, counts))
            break;
    }
    return counts;
}

void COrderedRuns::Work(const FileAction& action, const CFileJobContext& ctx)
{
    for (;;)
    {
        size_t run = 0;
        bool skip = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_nNextRun >= m_runs.size())
                return;
            // Runs are claimed in index order and a run's predecessor has a lower index, so the
            // run waited for is already claimed and the wait ends.
            run = m_nNextRun++;
            const size_t after = m_runs[run].m_nAfter;
            m_runDone.wait(lock, [&] { return after == kNone || m_runs[after].m_bDone; });
            // A stop seen once the predecessor is done skips the whole run; it is still marked
            // done below, so later runs and Tell do not wait on it forever.
            skip = m_bStopping;
        }
        CFileCounts counts;
        if (!skip)
        {
            try
            {
                counts = HandOn(run, action, ctx);
            }
            catch (...)
            {
                // Nothing may escape a thread; the batch ends as if stopped.
                counts.m_bStopped = true;
            }
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_runs[run].m_counts = counts;
            m_runs[run].m_bDone = true;
            m_bStopping = m_bStopping || counts.m_bStopped;
        }
        // notify_all because several threads may wait on this variable for different runs; the
        // calling thread is woken to take the finished run.
        m_runDone.notify_all();
        m_toTell.notify_one();
    }
}

CFileCounts COrderedRuns::Tell(const CFileJobContext& ctx)
{
    CFileCounts total;
    std::set<std::string> agreed;
    // front moves only past runs that are done, so events reach the user in walk order while a
    // later run's events wait in its queue.
    for (size_t front = 0; front < m_runs.size();)
    {
        std::vector<CEvent> events;
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Looked at now and then while it runs: its progress and notices as they come, without
            // waking this thread for each.
            m_toTell.wait_for(lock, kLookEvery,
                              [&]
                              {
                                  return m_runs[front].m_bDone ||
                                         (!m_runs[front].m_events.empty() &&
                                          m_runs[front].m_events.back().m_eKind == EKind::Question);
                              });
            // The queue is taken out under the lock and played without it, so workers keep posting
            // while the user reads a notice.
            events.swap(m_runs[front].m_events);
            // Read under the same lock as the swap: a run's thread posts nothing after marking it
            // done, so once done is seen no event of the run is left.
            done = m_runs[front].m_bDone;
        }
        for (const CEvent& event : events)
        {
            switch (event.m_eKind)
            {
            case EKind::Notice:
                ctx.m_ui.ShowNotice(event.m_strText);
                break;
            case EKind::Message:
                ctx.m_ui.ShowMessage(event.m_strText);
                break;
            case EKind::Status:
                ctx.m_ui.SetStatusText(event.m_strText);
                break;
            case EKind::BeginWait:
                ctx.m_ui.BeginWaitCursor();
                break;
            case EKind::EndWait:
                ctx.m_ui.EndWaitCursor();
                break;
            case EKind::Question:
            {
                // Asked by two threads at once, a question the user agreed to is not asked again.
                const bool answer =
                    agreed.count(event.m_strText) != 0 || ctx.m_ui.AskYesNo(event.m_strText);
                if (answer)
                    agreed.insert(event.m_strText);
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    // The answer goes to the front run, whose thread is the one held in Ask;
                    // questions of later runs wait, holding their threads, until those runs reach
                    // the front.
                    m_runs[front].m_bAnswer = answer;
                    m_runs[front].m_bAnswered = true;
                }
                m_answered.notify_all();
                break;
            }
            case EKind::BeginFile:
                ctx.m_pProgress->BeginFile(event.m_strText);
                break;
            case EKind::Bytes:
                ctx.m_pProgress->ReportBytes(event.m_nDone, event.m_nTotal);
                break;
            }
        }
        if (done)
        {
            // Read without the lock: once m_bDone has been seen, the run's thread does not write
            // its counts again.
            total.Add(m_runs[front].m_counts);
            ++front;
        }
    }
    return total;
}

CFileCounts COrderedRuns::Run(const FileAction& action, const CFileJobContext& ctx, int threads,
                              const ThreadStarter& startThread)
{
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i)
    {
        std::thread worker;
        try
        {
            worker = startThread([this, &action, &ctx] { Work(action, ctx); });
        }
        catch (...)
        {
            // Whatever stopped it: as many as could be had do the work.
        }
        // A starter that throws or returns an empty thread ends the starting; the threads already
        // running do all the work.
        if (!worker.joinable())
            break;
        workers.push_back(std::move(worker));
    }
    if (workers.empty())
        return HandOnHere(action, ctx);
    // Tell returns only when every run is done, so each worker then finds no run left and the
    // joins end.
    CFileCounts total = Tell(ctx);
    for (std::thread& worker : workers)
        worker.join();
    return total;
}
