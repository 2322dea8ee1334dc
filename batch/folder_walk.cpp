#include "batch/folder_walk.h"

#include "batch/file_notices.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/leftovers.h"

#include <functional>
#include <set>
#include <utility>

namespace
{
class CFolderWalk
{
public:
    using FileAction = std::function<EFileOutcome(const std::string& path)>;

    CFolderWalk(bool wantEncrypted, bool includeSubfolders, const CFileCipherContext& ctx,
                FileAction action)
        : m_bWantEncrypted(wantEncrypted), m_bSubfolders(includeSubfolders), m_ctx(ctx),
          m_action(std::move(action))
    {
    }

    // What killed runs left in each folder walked is finished first (never by a walk that only
    // counts).
    void FinishLeftoversOnTheWay() { m_bFinishLeftovers = true; }

    void Walk(const std::string& folder)
    {
        CDirectorySearch search;
        if (!search.Open(folder))
            return;
        // A folder reached twice (a bind mount of its own parent, say) is walked once.
        if (!m_visited.insert({search.Device(), search.Inode()}).second)
            return;
        if (m_bFinishLeftovers)
            FinishLeftovers(folder);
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
            if (m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled())
            {
                m_counts.m_bStopped = true;
                break;
            }
            if (m_ctx.m_pProgress != nullptr)
                m_ctx.m_pProgress->BeginFile(entry.m_strPath);
            m_counts.Add(m_action(entry.m_strPath));
            // A stop during the file ends the walk after it.
            if (m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled())
                m_counts.m_bStopped = true;
        }
    }

    const CFileCounts& Counts() const { return m_counts; }

private:
    bool m_bWantEncrypted;
    bool m_bSubfolders;
    bool m_bFinishLeftovers = false;
    const CFileCipherContext& m_ctx;
    FileAction m_action;
    std::set<std::pair<dev_t, ino_t>> m_visited;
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
                          std::string_view password, const CFileCipherContext& ctx,
                          CFileCounts* pCounts)
{
    CFolderWalk walk(false, options.m_bIncludeSubfolders, ctx,
                     [&](const std::string& path)
                     { return EncryptFileAndReport(path, options, password, ctx); });
    walk.FinishLeftoversOnTheWay();
    walk.Walk(folder);
    return Finish(walk, pCounts);
}

int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileCipherContext& ctx,
                          CFileCounts* pCounts)
{
    CFolderWalk walk(true, includeSubfolders, ctx,
                     [&](const std::string& path) {
                         return DecryptFileAndReport(path, password, ctx) ? EFileOutcome::Done
                                                                          : EFileOutcome::Failed;
                     });
    walk.FinishLeftoversOnTheWay();
    walk.Walk(folder);
    return Finish(walk, pCounts);
}

int32_t CountFolderTreeFiles(const std::string& folder, bool wantEncrypted, bool includeSubfolders)
{
    CSilentInteraction silent;
    const CFileCipherContext ctx{silent, nullptr, {}};
    CFolderWalk walk(wantEncrypted, includeSubfolders, ctx,
                     [](const std::string&) { return EFileOutcome::Done; });
    walk.Walk(folder);
    return walk.Counts().m_nSucceeded;
}
