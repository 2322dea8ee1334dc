// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_input.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

// The password as typed and checked for its form, without the strength warning.
static bool ReadTypedPassword(CCliStreams& io, const CPasswordRequest& request,
                              CSecretString& password, std::string& error);

namespace
{
// Longer lines are refused rather than grown, so no copy of a secret is left behind in memory
// that was given back. The longest password fits with the '\r' of a "\r\n" line end.
constexpr size_t kLineLimit = kCliStrongPasswordMaxBytes + 1;

enum class ELineResult
{
    Ok,
    End,     // nothing at all before the end of input
    TooLong, // the line does not fit kLineLimit
};

// Reads one line without its "\n" or "\r\n" into `line`.
ELineResult ReadSecretLine(std::istream& in, CSecretString& line)
{
    line.Clear();
    line.str().reserve(kLineLimit + 1);
    bool any = false;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get())
    {
        any = true;
        if (ch == '\n')
            break;
        if (line.size() == kLineLimit)
            return ELineResult::TooLong;
        line.str() += static_cast<char>(ch);
    }
    if (!any)
        return ELineResult::End;
    if (!line.empty() && line.str().back() == '\r')
        line.str().pop_back();
    return ELineResult::Ok;
}

// Turns the terminal's echo off for its lifetime, when standard input is a terminal.
class CEchoOff
{
public:
    CEchoOff()
    {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_old) == 0)
        {
            termios quiet = m_old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            m_bChanged = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~CEchoOff()
    {
        if (m_bChanged)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_old);
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    termios m_old{};
    bool m_bChanged = false;
};

bool LineError(ELineResult result, const std::string& where, std::string& error)
{
    if (result == ELineResult::End)
        error = "no password in " + where;
    else if (result == ELineResult::TooLong)
        error = "the password line in " + where + " is too long";
    return result == ELineResult::Ok;
}

bool AskOnTerminal(CCliStreams& io, const std::string& prompt, CSecretString& typed,
                   std::string& error)
{
    io.err << prompt << std::flush;
    const CEchoOff echoOff;
    return LineError(ReadSecretLine(io.in, typed), "the terminal input", error);
}

// What every form asks of the typed text.
bool IsUsableText(std::string_view utf8, std::string& error)
{
    if (utf8.find('\0') != std::string_view::npos)
    {
        error = "the password must not contain a zero byte";
        return false;
    }
    if (!IsValidUtf8(utf8))
    {
        error = "the password is not valid UTF-8";
        return false;
    }
    return true;
}

// The typed text in the requested form.
bool TakeForm(std::string_view utf8, EPasswordForm form, CSecretString& password,
              std::string& error)
{
    if (form == EPasswordForm::Legacy)
        return ConvertCliPassword(utf8, password, error);
    password.Clear();
    if (!CheckStrongPassword(utf8, error))
        return false;
    if (form == EPasswordForm::NewStrong && CountCharacters(utf8) < kStrongPasswordMinChars)
    {
        error = "at the strong level a new password has at least 8 characters";
        return false;
    }
    password.str().reserve(utf8.size());
    password.str().assign(utf8);
    return true;
}
} // namespace

bool CheckStrongPassword(std::string_view utf8, std::string& error)
{
    if (!IsUsableText(utf8, error))
        return false;
    if (utf8.size() < kCliPasswordMinBytes || utf8.size() > kCliStrongPasswordMaxBytes)
    {
        error = "the password must be 2 to 256 bytes long (a character takes 1 to 4 of them)";
        return false;
    }
    return true;
}

bool ConvertCliPassword(std::string_view utf8, CSecretString& password, std::string& error)
{
    password.Clear();
    if (!IsUsableText(utf8, error))
        return false;
    password.str().reserve(utf8.size());
    if (!Utf8ToCp1252(utf8, password.str()))
    {
        password.Clear();
        error = "the password holds a character that has no Windows-1252 byte; at levels "
                "moderate and high use only letters, digits and signs of the Western European "
                "character set";
        return false;
    }
    if (password.size() < kCliPasswordMinBytes || password.size() > kCliPasswordMaxBytes)
    {
        password.Clear();
        error = "the password must be 2 to 12 characters long at levels moderate and high";
        return false;
    }
    return true;
}

namespace
{
// The strength estimate of a new Strong password, told when it is weak.
void WarnIfWeak(CCliStreams& io, const CPasswordRequest& request, const CSecretString& password)
{
    if (request.eForm != EPasswordForm::NewStrong || password.empty())
        return;
    const CStrongPasswordVerdict verdict = AssessStrongPassword(password.str());
    if (verdict.eStrength > EPasswordStrength::Weak)
        return;
    io.err << "scrivel-cli: warning: this password is " << StrengthName(verdict.eStrength) << ". "
           << verdict.strFeedback << "\n";
}
} // namespace

bool ReadCliPassword(CCliStreams& io, const CPasswordRequest& request, CSecretString& password,
                     std::string& error)
{
    const bool ok = ReadTypedPassword(io, request, password, error);
    if (ok)
        WarnIfWeak(io, request, password);
    return ok;
}

static bool ReadTypedPassword(CCliStreams& io, const CPasswordRequest& request,
                              CSecretString& password, std::string& error)
{
    CSecretString typed;
    if (request.passwordFile)
    {
        const std::string& file = *request.passwordFile;
        if (file == "-")
        {
            if (!LineError(ReadSecretLine(io.in, typed), "standard input", error))
                return false;
        }
        else
        {
            std::ifstream in(file, std::ios::binary);
            if (!in)
            {
                error = "cannot read the password file " + file + ": " + std::strerror(errno);
                return false;
            }
            if (!LineError(ReadSecretLine(in, typed), "the password file " + file, error))
                return false;
        }
        return TakeForm(typed.str(), request.eForm, password, error);
    }

    if (!io.inIsTerminal)
    {
        error = "no terminal to ask for the password on; give --password-file FILE (\"-\" for "
                "standard input)";
        return false;
    }
    if (!AskOnTerminal(io, "Password: ", typed, error))
        return false;
    if (!TakeForm(typed.str(), request.eForm, password, error))
        return false;
    if (request.bConfirm)
    {
        CSecretString again;
        const bool answered = AskOnTerminal(io, "Confirm password: ", again, error);
        if (answered && again.str() != typed.str())
            error = "the passwords do not match";
        if (!answered || again.str() != typed.str())
        {
            password.Clear();
            return false;
        }
    }
    return true;
}
