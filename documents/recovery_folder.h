// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Where recovery files live and which of them belong to an editor that is gone: each running
// editor holds a lock (flock) on a file of its own in the folder for as long as it runs, and its
// recovery files carry that lock's name. Files whose lock nobody holds were left by an editor
// that crashed or was killed.

// $XDG_STATE_HOME/Scrivel/recovery, or ~/.local/state/Scrivel/recovery; empty when neither
// XDG_STATE_HOME nor HOME is set.
[[nodiscard]] std::string RecoveryFolder();

// Makes the folder and its parent, readable by their owner only (0700), tightening ones that
// exist with wider permissions. False (errno set) for a folder that cannot be made, a symbolic
// link, or one that belongs to another user.
[[nodiscard]] bool MakeRecoveryFolder(const std::string& folder);

// The recovery files of this editor: "<id>-<n>.rcv" beside the lock "<id>.lock".
class CRecoverySession
{
public:
    CRecoverySession() = default;
    // Ends the session: its lock file goes (its documents' files have gone as they closed).
    ~CRecoverySession();
    CRecoverySession(const CRecoverySession&) = delete;
    CRecoverySession& operator=(const CRecoverySession&) = delete;

    // Makes the folder, finishes leftovers of interrupted writes and takes a fresh lock. False
    // (errno set) when any of that failed.
    [[nodiscard]] bool Open(const std::string& folder);
    [[nodiscard]] bool IsOpen() const { return m_nLockFd >= 0; }
    [[nodiscard]] const std::string& Id() const { return m_strId; }
    [[nodiscard]] const std::string& Folder() const { return m_strFolder; }

    [[nodiscard]] std::string FileFor(int nDocument) const;
    // Writes the sealed bytes of document `nDocument` atomically, mode 0600; errno on false.
    [[nodiscard]] bool Write(int nDocument, const std::string& bytes);
    void Remove(int nDocument);

private:
    std::string m_strFolder;
    std::string m_strId;
    int m_nLockFd = -1;
};

// The recovery files of one editor that is gone, claimed: its lock is held by this process until
// the object goes, so that no other editor offers them at the same time.
class CClaimedSession
{
public:
    CClaimedSession() = default;
    ~CClaimedSession();
    CClaimedSession(CClaimedSession&& other) noexcept;
    CClaimedSession& operator=(CClaimedSession&& other) noexcept;
    CClaimedSession(const CClaimedSession&) = delete;
    CClaimedSession& operator=(const CClaimedSession&) = delete;

    // The session's id, and its recovery files: full paths, in the order the documents were
    // numbered.
    [[nodiscard]] const std::string& Id() const { return m_strId; }
    [[nodiscard]] const std::vector<std::string>& Files() const { return m_files; }

    // Removes the files, then the lock, and lets it go.
    void RemoveAll();
    void Release();

private:
    friend std::vector<CClaimedSession> ClaimOrphanedSessions(const std::string& folder);
    std::string m_strId;
    std::string m_strLockPath;
    std::vector<std::string> m_files;
    int m_nLockFd = -1;
};

// The sessions of `folder` whose lock nobody holds, each claimed; sessions of running editors are
// left alone, and so is every name this program does not write.
[[nodiscard]] std::vector<CClaimedSession> ClaimOrphanedSessions(const std::string& folder);

// True for a name this program gives a recovery file.
[[nodiscard]] bool IsRecoveryFileName(const std::string& name);
