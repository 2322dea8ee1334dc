// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/system_calls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Creates `dir` and its missing parents with mode 0700; true when it is a folder now.
bool MakePrivateFolders(const std::string& dir)
{
    return MakeFolders(dir, 0700).Ok();
}

std::string HomeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return JoinPath(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return JoinPath(home, ".local/share/Trash");
}

// The folder a relative or absolute path's folder part resolves to, plus the name unchanged.
bool AbsolutePath(const std::string& path, std::string& absolute)
{
    char resolved[PATH_MAX];
    if (::realpath(FolderOf(path).c_str(), resolved) == nullptr)
        return false;
    absolute = JoinPath(resolved, FileNameOf(path));
    return true;
}

// The top folder of the file system `folder` is on.
std::string TopOf(const std::string& folder, dev_t device)
{
    std::string top = folder;
    while (top != "/")
    {
        const std::string parent = FolderOf(top);
        struct stat st
        {
        };
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// Percent-encoding of a path for the Path= key: every byte but unreserved ones and '/'.
std::string EncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path)
    {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~' || c == '/')
            out += ch;
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IsFolderOn(const std::string& dir, dev_t device)
{
    struct stat st
    {
    };
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device;
}

// A folder (no link) owned by `uid` with mode 0700.
bool IsPrivateFolder(const struct stat& st, uid_t uid)
{
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 07777) == 0700;
}

bool IsPrivateFolderOn(const std::string& dir, dev_t device, uid_t uid)
{
    struct stat st
    {
    };
    return ::lstat(dir.c_str(), &st) == 0 && IsPrivateFolder(st, uid) && st.st_dev == device;
}

// Nothing there yet (it will be made private), or a private folder of the user's.
bool IsPrivateFolderOrAbsent(const std::string& dir, uid_t uid)
{
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0)
        return errno == ENOENT;
    return IsPrivateFolder(st, uid);
}

// The trash folder for a file on `device` in `folder`, created when allowed; empty if none.
std::string TrashFor(const std::string& folder, dev_t device)
{
    const std::string home = HomeTrash();
    if (!home.empty())
    {
        // The home trash is created only on the file's own file system.
        std::string existing = home;
        while (!existing.empty() && !FileExists(existing))
            existing = existing == "/" ? std::string() : FolderOf(existing);
        struct stat st
        {
        };
        if (!existing.empty() && ::stat(existing.c_str(), &st) == 0 && st.st_dev == device &&
            MakePrivateFolders(JoinPath(home, "files")) &&
            MakePrivateFolders(JoinPath(home, "info")) && IsFolderOn(home, device))
            return home;
    }
    const std::string top = TopOf(folder, device);
    const uid_t uid = ::getuid();
    // An administrator's shared .Trash counts only when it is sticky and no link; the user's own
    // folder in it only when it is the user's, private and no link.
    const std::string shared = JoinPath(top, ".Trash");
    struct stat st
    {
    };
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0)
    {
        const std::string own = JoinPath(shared, std::to_string(uid));
        if (IsPrivateFolderOrAbsent(own, uid) && MakePrivateFolders(JoinPath(own, "files")) &&
            MakePrivateFolders(JoinPath(own, "info")) && IsPrivateFolderOn(own, device, uid))
            return own;
    }
    // $top/.Trash-$uid may have been made by anyone who can write to $top: used only when it is
    // the user's, mode 0700 and no link.
    const std::string own = JoinPath(top, ".Trash-" + std::to_string(uid));
    if (IsPrivateFolderOrAbsent(own, uid) && MakePrivateFolders(JoinPath(own, "files")) &&
        MakePrivateFolders(JoinPath(own, "info")) && IsPrivateFolderOn(own, device, uid))
        return own;
    return {};
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}
} // namespace

CResult<std::string, ETrash> MoveToTrash(const std::string& path)
{
    struct stat st
    {
    };
    std::string absolute;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !AbsolutePath(path, absolute))
        return Fail(ETrash::NotAFile);
    const std::string trash = TrashFor(FolderOf(absolute), st.st_dev);
    if (trash.empty())
        return Fail(ETrash::NoTrash);
    const std::string info =
        "[Trash Info]\nPath=" + EncodePath(absolute) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = FileNameOf(absolute);
    for (int n = 1; n < 10000; ++n)
    {
        const std::string trashName = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoPath = JoinPath(trash, "info/" + trashName + ".trashinfo");
        const std::string filePath = JoinPath(trash, "files/" + trashName);
        // The info file reserves the name.
        CFileDescriptor fd(
            ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.IsOpen())
        {
            if (errno == EEXIST)
                continue;
            return Fail(ETrash::InfoFailed);
        }
        if (FileExists(filePath))
        {
            fd.Close();
            (void)SystemCalls().Unlink(infoPath.c_str());
            continue;
        }
        const bool written = SystemCalls().Write(fd.Get(), info.data(), info.size()) ==
                                 static_cast<ssize_t>(info.size()) &&
                             SystemCalls().Fsync(fd.Get()) == 0;
        fd.Close();
        // Never over a file another program put there since the look above.
        const bool moved = written && RenameWithoutReplacing(path, filePath).Ok();
        if (!moved)
        {
            const int error = errno;
            (void)SystemCalls().Unlink(infoPath.c_str());
            if (written && error == EEXIST)
                continue;
            errno = error;
            return Fail(written ? ETrash::MoveFailed : ETrash::InfoFailed);
        }
        (void)SyncFolder(JoinPath(trash, "files"));
        (void)SyncFolder(JoinPath(trash, "info"));
        (void)SyncFolder(FolderOf(path));
        return filePath;
    }
    return Fail(ETrash::NoFreeName);
}

CStatus<ETrash> PutBackFromTrash(const std::string& trashedAs, const std::string& path)
{
    if (!RenameWithoutReplacing(trashedAs, path).Ok())
        return Fail(ETrash::MoveFailed);
    // ".../Trash/files/NAME" has its info in ".../Trash/info/NAME.trashinfo".
    const std::string trash = FolderOf(FolderOf(trashedAs));
    (void)SystemCalls().Unlink(
        JoinPath(trash, "info/" + FileNameOf(trashedAs) + ".trashinfo").c_str());
    (void)SyncFolder(FolderOf(path));
    (void)SyncFolder(JoinPath(trash, "info"));
    return Success();
}
