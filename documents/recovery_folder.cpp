// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_folder.h"

#include "platform/atomic_file.h"
#include "platform/byte_span.h"
#include "platform/leftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Keeps the recovery folder and the editors' sessions in it. A session is a random id: a lock file
// "<id>.lock" held with flock while its descriptor stays open, and one file "<id>-<n>.rcv" per
// document, each written atomically. Open must succeed before Write or Remove.
// ClaimOrphanedSessions groups the folder's names by id and tries a non-blocking flock on each
// lock: success means no running editor holds it, and the claim keeps it until the CClaimedSession
// releases it or removes everything.
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kFileSuffix = ".rcv";

bool IsIdCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool IsId(std::string_view text)
{
    return text.size() == kRandomNameSuffixLength &&
           std::all_of(text.begin(), text.end(), IsIdCharacter);
}

// "<id>-<n>.rcv": the id and the number, or false.
bool ParseFileName(std::string_view name, std::string& id, long& nDocument)
{
    const size_t nSuffix = std::char_traits<char>::length(kFileSuffix);
    // At least one digit must sit between the dash and the suffix, hence the strict comparison.
    if (name.size() <= kRandomNameSuffixLength + 1 + nSuffix ||
        name.substr(name.size() - nSuffix) != kFileSuffix || name[kRandomNameSuffixLength] != '-' ||
        !IsId(name.substr(0, kRandomNameSuffixLength)))
        return false;
    const std::string_view digits = name.substr(
        kRandomNameSuffixLength + 1, name.size() - kRandomNameSuffixLength - 1 - nSuffix);
    // At most 9 digits keep the number below 10^9, within long; leading zeros are allowed, so
    // "-07.rcv" and "-7.rcv" both give 7.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    id.assign(name.substr(0, kRandomNameSuffixLength));
    nDocument = std::strtol(std::string(digits).c_str(), nullptr, 10);
    return true;
}

bool ParseLockName(std::string_view name, std::string& id)
{
    const size_t nSuffix = std::char_traits<char>::length(kLockSuffix);
    if (name.size() != kRandomNameSuffixLength + nSuffix ||
        name.substr(kRandomNameSuffixLength) != kLockSuffix ||
        !IsId(name.substr(0, kRandomNameSuffixLength)))
        return false;
    id.assign(name.substr(0, kRandomNameSuffixLength));
    return true;
}

// One folder of the path, made or tightened to 0700 and checked to be the user's own.
bool MakePrivateFolder(const std::string& folder)
{
    // An existing folder is accepted; lstat then checks the name itself, so a symbolic link is not
    // followed and fails as ENOTDIR.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
    {
        errno = ENOTDIR;
        return false;
    }
    if (st.st_uid != ::geteuid())
    {
        errno = EACCES;
        return false;
    }
    // All mode bits are compared, not only the permission ones, and chmod runs only when they
    // differ from 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}
} // namespace

std::string RecoveryFolder()
{
    const char* pszState = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative XDG_STATE_HOME is treated as unset and HOME is used instead.
    if (pszState != nullptr && pszState[0] == '/')
        base = pszState;
    else if (const char* pszHome = std::getenv("HOME"); pszHome != nullptr && pszHome[0] == '/')
        base = std::string(pszHome) + "/.local/state";
    else
        return {};
    return base + "/Scrivel/recovery";
}

bool MakeRecoveryFolder(const std::string& folder)
{
    // The folders above Scrivel's own are the user's; only they are made as they would be.
    const std::string parent = FolderOf(folder);
    const std::string base = FolderOf(parent);
    std::string made;
    // Each prefix of base that ends before a '/', and base itself, is made with mode 0700 when
    // missing; existing ones are left unchanged. For base "/h/u/s" this makes "/h", "/h/u" and
    // "/h/u/s"; starting at 1 skips the root.
    for (size_t at = 1; at <= base.size(); ++at)
    {
        if (at == base.size() || base[at] == '/')
        {
            made = base.substr(0, at);
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return MakePrivateFolder(parent) && MakePrivateFolder(folder);
}

CRecoverySession::~CRecoverySession()
{
    // The lock file is removed while still locked and only then closed, so no other editor can
    // lock and claim the session in between.
    if (m_nLockFd < 0)
        return;
    (void)::unlink((m_strFolder + "/" + m_strId + kLockSuffix).c_str());
    ::close(m_nLockFd);
}

bool CRecoverySession::Open(const std::string& folder)
{
    // Already open: the same lock is kept and folder is not looked at.
    if (IsOpen())
        return true;
    if (!MakeRecoveryFolder(folder))
        return false;
    // Temporary files of writes a killed editor left: sealed bytes, but not to be kept.
    FinishLeftovers(folder);
    // The lock is taken before it has its name, so no other editor ever sees it unlocked. A name
    // taken already (another editor drew the same) is drawn again.
    std::string id;
    int fd = -1;
    // Up to 8 tries. The lock is created under a temporary name with O_EXCL, locked, then renamed
    // to "<id>.lock" without replacing, so the name appears already locked. EEXIST from the create
    // or the rename draws new names; any other failure ends Open.
    for (int nTry = 0; nTry < 8 && fd < 0; ++nTry)
    {
        id = RandomNameSuffix();
        const std::string temp = folder + "/" + CAtomicFile::kTempPrefix + RandomNameSuffix();
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            RenameWithoutReplacing(temp, folder + "/" + id + kLockSuffix).Ok())
            break;
        // Saved first, since unlink and close may change errno.
        const int error = errno;
        (void)::unlink(temp.c_str());
        ::close(fd);
        fd = -1;
        errno = error;
        if (error != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    m_strFolder = folder;
    m_strId = id;
    m_nLockFd = fd;
    return true;
}

std::string CRecoverySession::FileFor(int nDocument) const
{
    return m_strFolder + "/" + m_strId + "-" + std::to_string(nDocument) + kFileSuffix;
}

bool CRecoverySession::Write(int nDocument, const std::string& bytes)
{
    return WriteFileAtomically(FileFor(nDocument), AsBytes(bytes), 0600).Ok();
}

void CRecoverySession::Remove(int nDocument)
{
    // The folder is synced only when unlink removed a file; a session that is not open does
    // nothing.
    if (IsOpen() && ::unlink(FileFor(nDocument).c_str()) == 0)
        (void)SyncFolder(m_strFolder);
}

CClaimedSession::~CClaimedSession()
{
    Release();
}

CClaimedSession::CClaimedSession(CClaimedSession&& other) noexcept
    : m_strId(std::move(other.m_strId)), m_strLockPath(std::move(other.m_strLockPath)),
      m_files(std::move(other.m_files)), m_nLockFd(other.m_nLockFd)
{
    // The moved-from object no longer owns the lock, so its destructor does not close it.
    other.m_nLockFd = -1;
}

CClaimedSession& CClaimedSession::operator=(CClaimedSession&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_strId = std::move(other.m_strId);
        m_strLockPath = std::move(other.m_strLockPath);
        m_files = std::move(other.m_files);
        m_nLockFd = other.m_nLockFd;
        other.m_nLockFd = -1;
    }
    return *this;
}

void CClaimedSession::RemoveAll()
{
    if (m_nLockFd < 0)
        return;
    // The files before the lock: a name without its lock would look like a gone editor's.
    for (const std::string& file : m_files)
        (void)::unlink(file.c_str());
    (void)::unlink(m_strLockPath.c_str());
    (void)SyncFolder(FolderOf(m_strLockPath));
    m_files.clear();
    Release();
}

void CClaimedSession::Release()
{
    // Closing the descriptor drops the flock; the files and lock file stay, so the session can be
    // claimed again later.
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
    m_nLockFd = -1;
}

bool IsRecoveryFileName(const std::string& name)
{
    std::string id;
    long nDocument = 0;
    return ParseFileName(name, id, nDocument);
}

std::vector<CClaimedSession> ClaimOrphanedSessions(const std::string& folder)
{
    std::vector<CClaimedSession> claimed;
    DIR* pDir = ::opendir(folder.c_str());
    if (pDir == nullptr)
        return claimed;
    // Every session the folder names, with its files by number.
    std::map<std::string, std::map<long, std::string>> sessions;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        const std::string name = pEntry->d_name;
        std::string id;
        long nDocument = 0;
        // Files are grouped by id and, through the inner map, ordered by number; a lock name alone
        // still adds its id, so a lock left without files is claimed as well.
        if (ParseFileName(name, id, nDocument))
            sessions[id][nDocument] = folder + "/" + name;
        else if (ParseLockName(name, id))
            (void)sessions[id];
    }
    ::closedir(pDir);
    for (auto& [id, files] : sessions)
    {
        CClaimedSession session;
        session.m_strId = id;
        session.m_strLockPath = folder + "/" + id + kLockSuffix;
        // No O_EXCL: a session whose files have no lock file gets one made here, so it can be
        // claimed like the rest; O_NOFOLLOW refuses a symbolic link in its place.
        const int fd =
            ::open(session.m_strLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            // A running editor's own.
            ::close(fd);
            continue;
        }
        session.m_nLockFd = fd;
        // Paths go in document-number order, as the map sorted them.
        for (auto& [nDocument, path] : files)
            session.m_files.push_back(std::move(path));
        claimed.push_back(std::move(session));
    }
    return claimed;
}
