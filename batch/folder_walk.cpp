#include "batch/folder_walk.h"

#include "platform/atomic_file.h"
#include "cipher/binary_cipher.h"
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
    using FileAction = std::function<EFileResult(const std::string& path)>;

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
            ++m_counts.m_nAttempted;
            const EFileResult result = m_action(entry.m_strPath);
            if (result != EFileResult::Failed)
                ++m_counts.m_nSucceeded;
            if (result == EFileResult::SourceKept)
                ++m_counts.m_nSourcesKept;
            // A stop during the file ends the walk after it.
            if (m_ctx.m_pProgress != nullptr && m_ctx.m_pProgress->IsCancelled())
                m_counts.m_bStopped = true;
        }
    }

    const CWalkCounts& Counts() const { return m_counts; }

private:
    bool m_bWantEncrypted;
    bool m_bSubfolders;
    bool m_bFinishLeftovers = false;
    const CFileCipherContext& m_ctx;
    FileAction m_action;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    CWalkCounts m_counts;
};

int32_t Finish(const CFolderWalk& walk, CWalkCounts* pCounts)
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

int32_t EncryptFolderTree(const std::string& folder, int32_t level, bool camouflage, bool wipe,
                          std::string_view password, bool includeSubfolders,
                          const CFileCipherContext& ctx, CWalkCounts* pCounts)
{
    CFolderWalk walk(
        false, includeSubfolders, ctx,
        [&](const std::string& path)
        { return EncryptAndWipeBinaryFile(path, level, camouflage, wipe, password, ctx); });
    walk.FinishLeftoversOnTheWay();
    walk.Walk(folder);
    return Finish(walk, pCounts);
}

int32_t DecryptFolderTree(const std::string& folder, std::string_view password,
                          bool includeSubfolders, const CFileCipherContext& ctx,
                          CWalkCounts* pCounts)
{
    CFolderWalk walk(true, includeSubfolders, ctx,
                     [&](const std::string& path) {
                         return DecryptBinaryFile(path, password, ctx) ? EFileResult::Done
                                                                       : EFileResult::Failed;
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
                     [](const std::string&) { return EFileResult::Done; });
    walk.Walk(folder);
    return walk.Counts().m_nSucceeded;
}
