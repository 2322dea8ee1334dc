// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/password_input.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Standard input of a scrivel-cli run in a test: the bytes wait in a pipe whose writing end is
// closed, so that reading them ends as a file does.
class CInputPipe
{
public:
    explicit CInputPipe(const std::string& bytes = "")
    {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_fd = fds[0];
        // The inputs of the tests fit the pipe's buffer.
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    }
    ~CInputPipe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CInputPipe(const CInputPipe&) = delete;
    CInputPipe& operator=(const CInputPipe&) = delete;

    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A terminal that answers the password prompts with the lines of a script (as readpassphrase
// does: at the end of the script an empty line) and keeps the prompts it showed.
class CScriptedTerminal : public ITerminalPrompt
{
public:
    explicit CScriptedTerminal(std::string script) : m_strScript(std::move(script)) {}

    bool ReadHidden(const char* prompt, char* buffer, size_t size) override
    {
        m_strPrompts += prompt;
        const size_t end = std::min(m_strScript.find('\n', m_nAt), m_strScript.size());
        const std::string line = m_strScript.substr(m_nAt, end - m_nAt);
        m_nAt = std::min(end + 1, m_strScript.size());
        const size_t kept = std::min(line.size(), size - 1);
        std::memcpy(buffer, line.data(), kept);
        buffer[kept] = '\0';
        return true;
    }

    const std::string& Prompts() const { return m_strPrompts; }

private:
    std::string m_strScript;
    size_t m_nAt = 0;
    std::string m_strPrompts;
};
