// SPDX-License-Identifier: GPL-3.0-or-later
// The wipe of a source, with its system calls failing at the moments that matter: nothing but
// what was read is destroyed, and a file that cannot be wiped whole is either back under its
// name or waits, hidden, for the next run.
#include "platform/atomic_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/wipe.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A source as an encryption leaves it for its wipe: open for reading, its status as read.
class CReadSource
{
public:
    explicit CReadSource(const fs::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_TRUE(m_fd.IsOpen());
        const auto looked = GetFileStatusOfDescriptor(m_fd.Get(), path.string());
        EXPECT_TRUE(looked);
        if (looked)
            m_status = *looked;
    }
    CFileDescriptor& Fd() { return m_fd; }
    const CFileStatus& Status() const { return m_status; }

private:
    CFileDescriptor m_fd;
    CFileStatus m_status;
};

// The names in `dir`, hidden ones included.
std::vector<std::string> NamesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// True when the file system of `dir` grants leases to this process.
bool LeasesGranted(const fs::path& dir)
{
    const fs::path probe = dir / "lease-probe";
    WriteFileBytes(probe, "p");
    const CFileDescriptor fd(::open(probe.c_str(), O_RDONLY | O_CLOEXEC));
    const bool granted = fd.IsOpen() && ::fcntl(fd.Get(), F_SETLEASE, F_RDLCK) == 0;
    if (granted)
        (void)::fcntl(fd.Get(), F_SETLEASE, F_UNLCK);
    fs::remove(probe);
    return granted;
}
} // namespace

// A failure before the zeroing leaves the file whole under its name; one during it leaves it
// moved aside under a hidden name, for the next run, and never half zeroed under its own.
TEST(Wipe, AFailedStepLeavesTheFileWholeUnderItsNameOrHiddenForTheNextRun)
{
    enum class EFault
    {
        None,
        FolderSync, // the folder cannot be synced after the move aside
        ZeroWrite,  // the zeroing write fails with EIO
        FileSync,   // the zeroed file cannot be synced
    };
    const struct
    {
        const char* pszName;
        EFault eFault;
        EWipe expected;
        bool bUnderItsName; // the file, whole, is still under its name
        bool bHidden;       // a hidden leftover waits in the folder
    } cases[] = {
        {"none", EFault::None, EWipe::Done, false, false},
        {"folder sync", EFault::FolderSync, EWipe::NotMovable, true, false},
        {"zeroing write", EFault::ZeroWrite, EWipe::Moved, false, true},
        {"file sync", EFault::FileSync, EWipe::Moved, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTestHome home;
        const fs::path dir = home.Work();
        fs::create_directories(dir);
        const fs::path file = dir / "secret.txt";
        const std::string contents(100000, 's');
        WriteFileBytes(file, contents);
        CReadSource source(file);

        CSystemCalls calls = RealSystemCalls();
        if (c.eFault == EFault::FolderSync)
            FailFolderSyncs(calls);
        if (c.eFault == EFault::ZeroWrite)
            calls.PWrite = [](int, const void*, size_t, off_t) -> ssize_t
            {
                errno = EIO;
                return -1;
            };
        if (c.eFault == EFault::FileSync)
            calls.Fsync = [](int fd)
            {
                struct stat st
                {
                };
                if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                {
                    errno = EIO;
                    return -1;
                }
                return ::fsync(fd);
            };
        EWipe wiped = EWipe::Done;
        {
            const CSystemCallsOverride faults(calls);
            wiped = WipeFile(file.string(), source.Fd(), source.Status());
        }
        EXPECT_EQ(wiped, c.expected);
        EXPECT_EQ(fs::exists(file), c.bUnderItsName);
        if (c.bUnderItsName)
        {
            EXPECT_EQ(ReadFileBytes(file), contents);
        }
        const std::vector<std::string> names = NamesIn(dir);
        size_t hidden = 0;
        for (const std::string& name : names)
            hidden += CAtomicFile::IsTempName(name) ? 1 : 0;
        EXPECT_EQ(hidden, c.bHidden ? 1U : 0U);
        EXPECT_EQ(names.size(), (c.bUnderItsName ? 1U : 0U) + hidden);
    }
}

// Another process, or another descriptor, that has the file open for writing makes the wipe
// refuse: the read lease is not granted, and the file stays as it is.
TEST(Wipe, AWriterThatHasTheFileOpenMakesItRefuse)
{
    CTestHome home;
    const fs::path dir = home.Work();
    fs::create_directories(dir);
    if (!LeasesGranted(dir))
        GTEST_SKIP() << "no leases on this file system";
    const fs::path file = dir / "log.txt";
    WriteFileBytes(file, "still written to");
    CReadSource source(file);
    const CFileDescriptor writer(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(writer.IsOpen());

    EXPECT_EQ(WipeFile(file.string(), source.Fd(), source.Status()), EWipe::InUse);
    EXPECT_EQ(ReadFileBytes(file), "still written to");
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"log.txt"});
}
