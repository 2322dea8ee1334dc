// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/folder_walk.h"

#include "batch/file_notices.h"
#include "batch/ordered_runs.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/leftovers.h"

#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace
{
using FileAction = COrderedRuns::FileAction;

class CFolderWalk
{
public:
    CFolderWalk(bool wantEncrypted, bool includeSubfolders, const CFileJobContext& ctx,
                FileAction action)
        : m_bWantEncrypted(wantEncrypted), m_bSubfolders(includeSubfolders), m_ctx(ctx),
          m_action(std::move(action))
    {
    }

    // What killed runs left in each folder walked is finished first (never by a walk that only
    // counts).
    void FinishLeftoversOnTheWay() { m_bFinishLeftovers = true; }

    // Walks `folder` with `threads` threads at work on the files: 1 hands each file on as the walk
    // meets it; more lists up to `mostListed` files at a time and lets COrderedRuns hand them on,
    // folder by folder, before the walk goes on.
    void Run(const std::string& folder, int threads, size_t mostListed)
    {
        // Files written into one output folder from many folders choose their names against each
        // other: one at a time.
        if (threads < 2 || !m_ctx.m_strOutputFolder.empty())
        {
            Walk(folder);
            return;
        }
        m_nThreads = threads;
        m_nMostListed = std::max<size_t>(1, mostListed);
        m_pRuns = std::make_unique<COrderedRuns>();
        Walk(folder);
        if (!m_counts.m_bStopped)
            HandOnListed();
    }

    [[nodiscard]] const CFileCounts& Counts() const { return m_counts; }

private:
    void Walk(const std::string& folder)
    {
        CDirectorySearch search;
        if (!search.Open(folder).Ok())
            return;
        // A folder reached twice (a bind mount of its own parent, say) is walked once.
        if (!m_visited.insert({search.Device(), search.Inode()}).second)
            return;
        if (m_bFinishLeftovers)
            FinishLeftovers(folder);
        const int folderId = m_nFolders++;
        CDirectoryEntry entry;
        while (!m_counts.m_bStopped && search.Next(entry))
        {
            if (CAtomicFile::IsTempName(entry.m_strName))
                continue;
            if (entry.m_bDirectory)
            {
                if (m_bSubfolders)
                    Walk(entry.m_strPath);
                continue;
            }
            if (IsBinaryEncryptedPath(entry.m_strPath) != m_bWantEncrypted)
                continue;
            if (m_pRuns == nullptr)
            {
                if (!HandOnFile(entry.m_strPath, m_action, m_ctx, m_counts))
                    break;
                continue;
            }
            // Listing for the threads: a stop ends it, and what was listed is left alone.
            if (m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled())
            {
                m_counts.m_bStopped = true;
                break;
            }
            m_pRuns->Add(folderId, entry.m_strPath);
            if (m_pRuns->Files() >= m_nMostListed)
                HandOnListed();
        }
    }

    // The files listed so far, handed on; a stop there ends the walk.
    void HandOnListed()
    {
        m_counts.Add(m_pRuns->Run(m_action, m_ctx, m_nThreads));
        m_pRuns = std::make_unique<COrderedRuns>();
    }

    bool m_bWantEncrypted;
    bool m_bSubfolders;
    bool m_bFinishLeftovers = false;
    const CFileJobContext& m_ctx;
    FileAction m_action;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    int m_nFolders = 0;
    std::unique_ptr<COrderedRuns> m_pRuns; // the files listed, when threads work on them
    int m_nThreads = 1;
    size_t m_nMostListed = 0;
    CFileCounts m_counts;
};

int32_t Finish(const CFolderWalk& walk, CFileCounts* pCounts)
{
    if (pCounts != nullptr)
        *pCounts = walk.Counts();
    return walk.Counts().m_nSucceeded;
}

// A walk that only counts has nothing to tell the user.
class CSilentInteraction : public IUserInteraction
{
public:
    void ShowNotice(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};
} // namespace

int32_t EncryptFolderTree(const std::string& folder, const CEncryptOptions& options,
                          std::string_view password, const CFileJobContext& ctx,
                          CFileCounts* pCounts, int threads, size_t mostListed)
{
    CFolderWalk walk(false, options.m_bIncludeSubfolders, ctx,
                     [&](const std::string& path, const CFileJobContext& fileCtx)
                     { return EncryptFileAndReport(path, options, password, fileCtx); });
    walk.FinishLeftoversOnTheWay();
    walk.Run(folder, threads, mostListed);
    return Finish(walk, pCounts);
}

int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileJobContext& ctx, CFileCounts* pCounts,
                          int threads, size_t mostListed)
{
    CFolderWalk walk(true, includeSubfolders, ctx,
                     [&](const std::string& path, const CFileJobContext& fileCtx)
                     {
                         return DecryptFileAndReport(path, password, fileCtx)
                                    ? EFileOutcome::Done
                                    : EFileOutcome::Failed;
                     });
    walk.FinishLeftoversOnTheWay();
    walk.Run(folder, threads, mostListed);
    return Finish(walk, pCounts);
}

int32_t CountFolderTreeFiles(const std::string& folder, bool wantEncrypted, bool includeSubfolders)
{
    CSilentInteraction silent;
    const CFileJobContext ctx{silent, nullptr, {}};
    CFolderWalk walk(wantEncrypted, includeSubfolders, ctx,
                     [](const std::string&, const CFileJobContext&) { return EFileOutcome::Done; });
    walk.Run(folder, 1, 0);
    return walk.Counts().m_nSucceeded;
}

int FolderWalkThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1U, 4U));
}
