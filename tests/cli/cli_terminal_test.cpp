// SPDX-License-Identifier: GPL-3.0-or-later
// scrivel-cli's password prompt on a real terminal (a pseudo-terminal, with the program in its
// foreground as a shell would start it): echo is off while the password is typed, and comes back
// however the prompt ends: Ctrl-C, Ctrl-Z (and again when the program goes on), SIGTERM.
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
constexpr auto kPatience = 20s;

// scrivel-cli started on a pseudo-terminal by a small session leader of its own, which puts the
// program in the terminal's foreground and reports each change of its state, as a shell's job
// control sees it.
class CPromptSession
{
public:
    explicit CPromptSession(const std::string& file)
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return;
        m_session = ::fork();
        if (m_session == 0)
            RunSession(file, report[1]);
        ::close(report[1]);
        m_report = report[0];
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        if (m_session > 0 && ::read(m_report, &m_cli, sizeof m_cli) != sizeof m_cli)
            m_cli = -1;
    }
    ~CPromptSession()
    {
        // A program still running when a test failed is ended (its session leader is still
        // waiting for it, so its number is still its own).
        if (m_session > 0 && ::waitpid(m_session, nullptr, WNOHANG) == 0)
        {
            ::kill(m_cli, SIGKILL);
            ::waitpid(m_session, nullptr, 0);
        }
        for (int fd : {m_master, m_slave, m_report})
        {
            if (fd >= 0)
                ::close(fd);
        }
    }
    CPromptSession(const CPromptSession&) = delete;
    CPromptSession& operator=(const CPromptSession&) = delete;

    bool Started() const { return m_cli > 0; }
    pid_t Program() const { return m_cli; }

    // Waits until the terminal has shown `count` prompts in all.
    bool WaitForPrompts(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (Count("Password: ") < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd fd{m_master, POLLIN, 0};
            ::poll(&fd, 1, 50);
            char buffer[256];
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0)
                m_strOutput.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    // Waits until the terminal's echo is `on`, for a while; says what it is at the end.
    bool WaitForEcho(bool on) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (EchoIsOn() != on && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return EchoIsOn();
    }

    // Waits until the program sleeps, that is waits in its read of the terminal. readpassphrase
    // takes a signal that comes between its prompt and its read only at the next signal, as a
    // second Ctrl-C; a user does not type that fast, but a test would.
    bool WaitUntilReading() const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        const std::string statPath = "/proc/" + std::to_string(m_cli) + "/stat";
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::ifstream in(statPath);
            std::string stat;
            std::getline(in, stat);
            const size_t end = stat.rfind(')');
            if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S')
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    void Type(const std::string& keys) const { (void)!::write(m_master, keys.data(), keys.size()); }

    // The next change of the program's state (as waitpid gives it); false when none came.
    bool NextState(int& status) const
    {
        pollfd fd{m_report, POLLIN, 0};
        return ::poll(&fd, 1, static_cast<int>(kPatience / 1ms)) == 1 &&
               ::read(m_report, &status, sizeof status) == sizeof status;
    }

    const std::string& Output() const { return m_strOutput; }

private:
    bool EchoIsOn() const
    {
        termios mode{};
        return ::tcgetattr(m_slave, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    }

    int Count(const std::string& text) const
    {
        int n = 0;
        for (size_t at = m_strOutput.find(text); at != std::string::npos;
             at = m_strOutput.find(text, at + 1))
            ++n;
        return n;
    }

    // The session leader: the terminal becomes its controlling terminal, the program runs in a
    // process group of its own in the foreground, and every stop and end is reported.
    [[noreturn]] void RunSession(const std::string& file, int report)
    {
        ::close(m_master);
        if (::setsid() < 0 || ::ioctl(m_slave, TIOCSCTTY, 0) != 0)
            ::_exit(2);
        const pid_t cli = ::fork();
        if (cli == 0)
        {
            ::setpgid(0, 0);
            // Not before it is in the foreground: a background read of the terminal stops it.
            while (::tcgetpgrp(m_slave) != ::getpid())
                ::usleep(1000);
            ::dup2(m_slave, 0);
            ::dup2(m_slave, 1);
            ::dup2(m_slave, 2);
            ::close(m_slave);
            const char* argv[] = {SCRIVEL_CLI, "encrypt-text", file.c_str(), nullptr};
            ::execv(SCRIVEL_CLI, const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::setpgid(cli, cli);
        ::tcsetpgrp(m_slave, cli);
        (void)!::write(report, &cli, sizeof cli);
        for (;;)
        {
            int status = 0;
            if (::waitpid(cli, &status, WUNTRACED) < 0)
                ::_exit(1);
            (void)!::write(report, &status, sizeof status);
            if (!WIFSTOPPED(status))
                ::_exit(0);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    int m_report = -1;
    pid_t m_session = -1;
    pid_t m_cli = -1;
    std::string m_strOutput;
};

bool KilledBy(int status, int signal)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

class CliTerminal : public testing::Test
{
protected:
    std::string Source() const
    {
        const auto path = m_home.Work() / "letter.txt";
        WriteFileBytes(path, "Dear Ann,\n");
        return path.string();
    }

    CTestHome m_home;
};
} // namespace

TEST_F(CliTerminal, CtrlCAtThePromptGivesTheEchoBack)
{
    CPromptSession session(Source());
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitForPrompts(1)) << session.Output();
    ASSERT_FALSE(session.WaitForEcho(false)) << "the echo is on while the password is typed";
    ASSERT_TRUE(session.WaitUntilReading());
    session.Type("sec\x03");
    int status = 0;
    ASSERT_TRUE(session.NextState(status));
    EXPECT_TRUE(KilledBy(status, SIGINT)) << status;
    EXPECT_TRUE(session.WaitForEcho(true)) << "the echo stays off after Ctrl-C";
}

TEST_F(CliTerminal, SigtermAtThePromptGivesTheEchoBack)
{
    CPromptSession session(Source());
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitForPrompts(1)) << session.Output();
    ASSERT_FALSE(session.WaitForEcho(false));
    ASSERT_TRUE(session.WaitUntilReading());
    ::kill(session.Program(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(session.NextState(status));
    EXPECT_TRUE(KilledBy(status, SIGTERM)) << status;
    EXPECT_TRUE(session.WaitForEcho(true)) << "the echo stays off after SIGTERM";
}

// Stopped with Ctrl-Z, the shell's prompt comes back with its echo; the program, continued, asks
// again with the echo off.
TEST_F(CliTerminal, CtrlZAtThePromptGivesTheEchoBackUntilTheProgramGoesOn)
{
    CPromptSession session(Source());
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitForPrompts(1)) << session.Output();
    ASSERT_FALSE(session.WaitForEcho(false));
    ASSERT_TRUE(session.WaitUntilReading());
    session.Type("\x1a");
    int status = 0;
    ASSERT_TRUE(session.NextState(status));
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
    EXPECT_TRUE(session.WaitForEcho(true)) << "the echo stays off while the program is stopped";

    ::kill(session.Program(), SIGCONT);
    ASSERT_TRUE(session.WaitForPrompts(2)) << session.Output();
    EXPECT_FALSE(session.WaitForEcho(false)) << "the echo is on when the prompt comes again";
    ASSERT_TRUE(session.WaitUntilReading());
    ::kill(session.Program(), SIGTERM);
    ASSERT_TRUE(session.NextState(status));
    EXPECT_TRUE(KilledBy(status, SIGTERM)) << status;
    EXPECT_TRUE(session.WaitForEcho(true));
}
