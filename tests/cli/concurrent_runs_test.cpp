// SPDX-License-Identifier: GPL-3.0-or-later
// Two things at once on the same files: a run in this process is held at a chosen system call
// (through the seam, system_calls.h) while a real second process (scrivel-cli, or a program
// writing to the source) does its part; nothing may be lost, and every result must say what
// happened.
#include "batch/file_notices.h"
#include "cipher/binary_cipher.h"
#include "platform/atomic_file.h"
#include "platform/leftovers.h"
#include "platform/system_calls.h"
#include "tests/support/file_job_fixture.h"
#include "tests/support/file_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
const std::string kPassword = "Secret12";

// A process of this test: started with posix_spawn, its standard input a pipe.
class CProcess
{
public:
    explicit CProcess(const std::vector<std::string>& args, std::string errorsTo = "/dev/null")
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, errorsTo.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        m_nInput = fds[1];
    }
    ~CProcess()
    {
        if (m_nInput >= 0)
            ::close(m_nInput);
        if (m_pid > 0 && !m_bWaited)
        {
            ::kill(m_pid, SIGKILL);
            (void)Wait();
        }
    }
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    void Send(const std::string& text) const { (void)!::write(m_nInput, text.data(), text.size()); }
    // Its exit status; -1 when it did not exit normally.
    int Wait()
    {
        if (m_bWaited)
            return m_nStatus;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_bWaited = true;
        m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_nStatus;
    }
    // Waits (up to five seconds) until the process has `path` open.
    bool WaitUntilItHasOpen(const fs::path& path) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::error_code ec;
            for (const auto& fd :
                 fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", ec))
            {
                std::error_code linkError;
                if (fs::read_symlink(fd.path(), linkError) == path)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_nInput = -1;
    bool m_bWaited = false;
    int m_nStatus = -1;
};

// The real system calls, with `action` run once just before the first rename (with or without
// replacing) for which `matches(from, to)` holds, or before the first write at an offset (the
// zeroing of a wipe) when `beforeZeroing`.
CSystemCalls WithActionBefore(std::function<bool(const fs::path&, const fs::path&)> matches,
                              std::function<void()> action)
{
    CSystemCalls calls = RealSystemCalls();
    auto fired = std::make_shared<bool>(false);
    auto hook = [matches, action, fired](auto real)
    {
        return [matches, action, fired, real](const char* from, const char* to)
        {
            if (!*fired && matches(from, to))
            {
                *fired = true;
                action();
            }
            return real(from, to);
        };
    };
    calls.Rename = hook(calls.Rename);
    calls.RenameNoReplace = hook(calls.RenameNoReplace);
    return calls;
}

CSystemCalls WithActionBeforeZeroing(std::function<void()> action)
{
    CSystemCalls calls = RealSystemCalls();
    auto fired = std::make_shared<bool>(false);
    calls.PWrite = [action, fired](int fd, const void* data, size_t size, off_t offset)
    {
        if (!*fired)
        {
            *fired = true;
            action();
        }
        return ::pwrite(fd, data, size, offset);
    };
    return calls;
}

bool IsTemp(const fs::path& path)
{
    return CAtomicFile::IsTempName(path.filename().string());
}

class ConcurrentRuns : public CFileJobTest
{
protected:
    void SetUp() override
    {
        // A process that has already ended does not end this one when it is sent more input.
        ::signal(SIGPIPE, SIG_IGN);
        m_strPasswordFile = (m_home.Root() / "password").string();
        WriteFileBytes(m_strPasswordFile, kPassword + "\n");
    }

    std::vector<std::string> Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(), SCRIVEL_CLI);
        args.insert(args.begin() + 2, {"--password-file", m_strPasswordFile});
        return args;
    }
    int RunCli(const std::vector<std::string>& args) const
    {
        CProcess cli(Cli(args));
        EXPECT_TRUE(cli.Started());
        return cli.Wait();
    }

    // What every .vbn under `dir` (and in the Trash) decrypts to, by stored name.
    std::multimap<std::string, std::string> Recoverable(const fs::path& dir)
    {
        std::multimap<std::string, std::string> found;
        std::vector<fs::path> vbns;
        for (const fs::path& where : {dir, fs::path(std::getenv("XDG_DATA_HOME")) / "Trash/files"})
        {
            std::error_code ec;
            for (const auto& entry : fs::recursive_directory_iterator(where, ec))
            {
                if (entry.is_regular_file() &&
                    entry.path().string().find(".vbn") != std::string::npos)
                    vbns.push_back(entry.path());
            }
        }
        for (const fs::path& vbn : vbns)
        {
            const fs::path check = m_home.Root() / ("check" + std::to_string(m_nCheck++));
            fs::create_directories(check);
            fs::copy_file(vbn, check / "copy.vbn");
            const CFileCipherContext ctx{};
            (void)DecryptBinaryFile((check / "copy.vbn").string(), kPassword, ctx);
            for (const auto& entry : fs::directory_iterator(check))
            {
                if (entry.path().filename() != "copy.vbn")
                    found.emplace(entry.path().filename().string(), ReadFileBytes(entry.path()));
            }
        }
        return found;
    }

    std::string m_strPasswordFile;
    int m_nCheck = 0;
};

bool Holds(const std::multimap<std::string, std::string>& found, const std::string& name,
           const std::string& data)
{
    const auto [first, last] = found.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        if (it->second == data)
            return true;
    }
    return false;
}
} // namespace

// Two runs whose .vbn names collide commit at the same moment: the second never replaces the
// first's file, both sources are wiped only once their own .vbn is in place, and both say so.
TEST_F(ConcurrentRuns, EncryptionsWhoseOutputNamesCollide)
{
    struct CCase
    {
        const char* pszName;
        const char* pszFirst;  // this process's source
        const char* pszSecond; // scrivel-cli's source
        CEncryptOptions options;
        std::vector<std::string> cliOptions;
        bool bOutputFolder;
    };
    const CCase cases[] = {
        {"the same name in an output folder (strong)",
         "A/report.pdf",
         "B/report.pdf",
         {ELevel::Strong, false, true},
         {"--level", "strong", "--wipe"},
         true},
        {"the same name in an output folder (high)",
         "A/report.pdf",
         "B/report.pdf",
         {ELevel::High, false, true},
         {"--level", "high", "--wipe"},
         true},
        {"camouflaged names that scramble alike",
         "acg.txt",
         "acs.txt",
         {ELevel::High, true, true},
         {"--level", "high", "--camouflage", "--wipe"},
         false},
        {"random camouflaged names (strong)",
         "one.txt",
         "two.txt",
         {ELevel::Strong, true, true},
         {"--level", "strong", "--camouflage", "--wipe"},
         false},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(Dir());
        fs::create_directories(Dir() / "A");
        fs::create_directories(Dir() / "B");
        const fs::path out = Dir() / "out";
        fs::create_directories(out);
        const std::string first = Make(c.pszFirst, PatternBytes(40000, 1));
        const std::string second = Make(c.pszSecond, PatternBytes(50000, 2));
        CFileJobContext ctx{m_ui, nullptr, {}};
        std::vector<std::string> cli = {"encrypt"};
        cli.insert(cli.end(), c.cliOptions.begin(), c.cliOptions.end());
        if (c.bOutputFolder)
        {
            ctx.m_strOutputFolder = out.string();
            cli.insert(cli.end(), {"--output-dir", out.string()});
        }
        cli.push_back(second);
        // The second run does all its work in the moment before the first one's commit.
        int secondStatus = -1;
        const CSystemCalls calls =
            WithActionBefore([](const fs::path& from, const fs::path&) { return IsTemp(from); },
                             [&] { secondStatus = RunCli(cli); });
        EFileOutcome outcome = EFileOutcome::Failed;
        {
            const CSystemCallsOverride override(calls);
            outcome = EncryptFileAndReport(first, c.options, kPassword, ctx);
        }
        EXPECT_EQ(outcome, EFileOutcome::Done);
        EXPECT_EQ(secondStatus, 0);
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
        const auto found = Recoverable(c.bOutputFolder ? out : Dir());
        EXPECT_TRUE(Holds(found, fs::path(first).filename(), PatternBytes(40000, 1)));
        EXPECT_TRUE(Holds(found, fs::path(second).filename(), PatternBytes(50000, 2)));
    }
}

// Two decryptions whose .vbn files store one name commit at the same moment: the output of the
// second is never replaced silently. When it is newer, the first is refused and says so; when it
// is older, it goes to the Trash and that is said.
TEST_F(ConcurrentRuns, DecryptionsOfOneStoredName)
{
    struct CCase
    {
        const char* pszName;
        time_t firstVbnTime; // the .vbn this process decrypts; the other one is at 2000000000
        const char* pszNotice;
    };
    const CCase cases[] = {
        {"the other output is newer", 1900000000, "already exists and is more current"},
        {"the other output is older", 2100000000, "moved to the Trash"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(Dir());
        m_ui.m_notices.clear();
        for (const char* folder : {"p", "q"})
        {
            fs::create_directories(Dir() / folder);
            Make(std::string(folder) + "/report.txt", std::string("the report of ") + folder);
            ASSERT_TRUE(EncryptAndReport(PathOf(std::string(folder) + "/report.txt"),
                                         {ELevel::High, false, true}, kPassword, m_ctx));
        }
        fs::rename(Dir() / "p/report_.txt.vbn", Dir() / "x.vbn");
        fs::rename(Dir() / "q/report_.txt.vbn", Dir() / "y.vbn");
        SetLastWrite(Dir() / "x.vbn", c.firstVbnTime);
        SetLastWrite(Dir() / "y.vbn", 2000000000);
        int secondStatus = -1;
        const CSystemCalls calls =
            WithActionBefore([](const fs::path& from, const fs::path&) { return IsTemp(from); },
                             [&] {
                                 secondStatus = RunCli({"decrypt", PathOf("y.vbn")});
                             });
        bool decrypted = false;
        {
            const CSystemCallsOverride override(calls);
            decrypted = DecryptFileAndReport(PathOf("x.vbn"), kPassword, m_ctx);
        }
        EXPECT_EQ(secondStatus, 0);
        ASSERT_EQ(m_ui.m_notices.size(), 1u);
        EXPECT_NE(m_ui.m_notices[0].find(c.pszNotice), std::string::npos) << m_ui.m_notices[0];
        const std::string trashed =
            (fs::path(std::getenv("XDG_DATA_HOME")) / "Trash/files/report.txt").string();
        if (decrypted)
        {
            EXPECT_EQ(ReadFileBytes(Dir() / "report.txt"), "the report of p");
            EXPECT_EQ(ReadFileBytes(trashed), "the report of q");
        }
        else
        {
            EXPECT_EQ(ReadFileBytes(Dir() / "report.txt"), "the report of q");
        }
        fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash");
    }
}

// Another program saves a new version of the source (a new file renamed over its name) just
// before the wipe starts, or just as the wipe moves the source aside: the new version is never
// wiped, and the .vbn holds the version that was read.
TEST_F(ConcurrentRuns, SourceSavedOverWhileItIsWiped)
{
    struct CCase
    {
        const char* pszName;
        bool bAtTheMoveAside; // else just before the .vbn's commit
    };
    for (const CCase& c : {CCase{"before the wipe", false}, CCase{"at the move aside", true}})
    {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        m_ui.m_notices.clear();
        const std::string data = PatternBytes(60000, 4);
        const std::string src = Make("draft.txt", data);
        const auto matches = [&](const fs::path& from, const fs::path&)
        { return c.bAtTheMoveAside ? from == src : IsTemp(from); };
        const CSystemCalls calls = WithActionBefore(
            matches,
            [&]
            {
                CProcess editor({"/bin/sh", "-c",
                                 "printf 'new version' > \"$1.new\" && mv -f \"$1.new\" \"$1\"",
                                 "sh", src});
                EXPECT_EQ(editor.Wait(), 0);
            });
        EFileOutcome outcome = EFileOutcome::Failed;
        {
            const CSystemCallsOverride override(calls);
            outcome = EncryptFileAndReport(src, {ELevel::High, false, true}, kPassword, m_ctx);
        }
        EXPECT_EQ(outcome, EFileOutcome::SourceKept);
        EXPECT_EQ(ReadFileBytes(src), "new version");
        EXPECT_TRUE(Holds(Recoverable(Dir()), "draft.txt", data));
        ASSERT_FALSE(m_ui.m_notices.empty());
        EXPECT_NE(m_ui.m_notices.back().find("Could not remove and wipe"), std::string::npos);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"draft.txt", "draft_.txt.vbn"}));
    }
}

// A program that has the source open for writing (a log) writes to it while the wipe would
// zero it: the source is kept with what it wrote, and the summary says it was not wiped.
TEST_F(ConcurrentRuns, SourceAWriterHoldsOpenIsNeverWiped)
{
    const std::string data = PatternBytes(200000, 5);
    const std::string src = Make("app.log", data);
    CProcess writer(
        {"/bin/sh", "-c", "exec 3>>\"$1\"; read go; printf 'one more line\\n' >&3", "sh", src});
    ASSERT_TRUE(writer.WaitUntilItHasOpen(src));
    const CSystemCalls calls = WithActionBeforeZeroing(
        [&]
        {
            writer.Send("go\n");
            (void)writer.Wait();
        });
    EFileOutcome outcome = EFileOutcome::Failed;
    {
        const CSystemCallsOverride override(calls);
        outcome = EncryptFileAndReport(src, {ELevel::High, false, true}, kPassword, m_ctx);
    }
    writer.Send("go\n");
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(outcome, EFileOutcome::SourceKept);
    EXPECT_TRUE(ReadFileBytes(src) == data + "one more line\n");
    EXPECT_TRUE(Holds(Recoverable(Dir()), "app.log", data));
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find("another program has it open"), std::string::npos);
}

// Two runs encrypt and wipe one file at once, the second reading it while the first wipes: no
// .vbn of half-zeroed data is ever committed, the source is wiped at most once its .vbn is in
// place, and each run's status says what it did.
TEST_F(ConcurrentRuns, OneFileEncryptedAndWipedTwiceAtOnce)
{
    const std::string data = PatternBytes(size_t{24} << 20, 6);
    const std::string src = Make("big.bin", data);
    std::unique_ptr<CProcess> second;
    // Just before the first run's commit, the second starts and opens the file.
    const CSystemCalls calls = WithActionBefore(
        [](const fs::path& from, const fs::path&) { return IsTemp(from); },
        [&]
        {
            second = std::make_unique<CProcess>(Cli({"encrypt", "--level", "high", "--wipe", src}));
            EXPECT_TRUE(second->WaitUntilItHasOpen(src));
        });
    EFileOutcome outcome = EFileOutcome::Failed;
    {
        const CSystemCallsOverride override(calls);
        outcome = EncryptFileAndReport(src, {ELevel::High, false, true}, kPassword, m_ctx);
    }
    ASSERT_NE(second, nullptr);
    const int secondStatus = second->Wait();
    const auto found = Recoverable(Dir());
    ASSERT_FALSE(found.empty());
    for (const auto& [name, bytes] : found)
        EXPECT_TRUE(bytes == data) << name << ": a .vbn that does not hold the source";
    // Each run says whether it wiped: the source is gone only if one of them did.
    const bool firstWiped = outcome == EFileOutcome::Done;
    const bool secondWiped = secondStatus == 0;
    EXPECT_EQ(fs::exists(src), !firstWiped && !secondWiped);
    EXPECT_FALSE(firstWiped && secondWiped);
    if (fs::exists(src))
    {
        EXPECT_TRUE(ReadFileBytes(src) == data);
    }
}

// A run stopped after its .vbn was complete but before the wipe of its source was finished: the
// next run on that source says so and finishes the wipe.
TEST_F(ConcurrentRuns, ReRunAfterAnUnfinishedWipeFinishesItAndSaysSo)
{
    const std::string data = PatternBytes(30000, 7);
    const std::string src = Make("notes.txt", data);
    CSystemCalls calls = RealSystemCalls();
    calls.PWrite = [](int, const void*, size_t, off_t) -> ssize_t
    {
        errno = EIO;
        return -1;
    };
    {
        const CSystemCallsOverride override(calls);
        EXPECT_EQ(EncryptFileAndReport(src, {ELevel::High, false, true}, kPassword, m_ctx),
                  EFileOutcome::SourceKept);
    }
    EXPECT_FALSE(fs::exists(src));
    const std::vector<std::string> hidden = Listing();
    ASSERT_EQ(hidden.size(), 2u);
    // While what is left of it still cannot be zeroed, a run asked for it names it.
    m_ui.m_notices.clear();
    {
        const CSystemCallsOverride override(calls);
        FinishLeftovers(Dir().string());
        EXPECT_EQ(EncryptFileAndReport(src, {ELevel::High, false, true}, kPassword, m_ctx),
                  EFileOutcome::SourceKept);
    }
    ASSERT_EQ(m_ui.m_notices.size(), 1u);
    EXPECT_NE(m_ui.m_notices[0].find("What is left of it still cannot be wiped"),
              std::string::npos);
    EXPECT_NE(m_ui.m_notices[0].find(CAtomicFile::kWipePrefix), std::string::npos);
    // A new run finishes it and says so.
    const fs::path errors = m_home.Root() / "errors";
    CProcess cli(Cli({"encrypt", "--level", "high", "--wipe", src}), errors.string());
    EXPECT_EQ(cli.Wait(), 0);
    EXPECT_NE(ReadFileBytes(errors).find("was already encrypted by an earlier run, which was "
                                         "stopped before it finished wiping it."),
              std::string::npos)
        << ReadFileBytes(errors);
    EXPECT_EQ(Listing(), std::vector<std::string>{"notes_.txt.vbn"});
    EXPECT_TRUE(Holds(Recoverable(Dir()), "notes.txt", data));
}
