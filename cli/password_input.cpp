// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_input.h"

#include "documents/strong_password_policy.h"
#include "platform/file_descriptor.h"
#include "platform/text_bytes.h"

#include <bsd/readpassphrase.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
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
    End,       // nothing at all before the end of input
    TooLong,   // the line does not fit kLineLimit
    NoMemory,  // no buffer for it
    ReadError, // errno says why
};

// One line in locked memory, wiped when it goes.
struct CSecretLine
{
    CLockedBuffer buffer{kLineLimit + 2};
    size_t nSize = 0;
    [[nodiscard]] std::string_view View() const
    {
        return {reinterpret_cast<const char*>(buffer.data()), nSize};
    }
};

// Reads the first line of `fd` without its "\n" or "\r\n", a byte at a time, so that nothing
// after it is read.
ELineResult ReadSecretLine(int fd, CSecretLine& line)
{
    // Reset first, so every early return leaves an empty line behind.
    line.nSize = 0;
    if (!line.buffer)
        return ELineResult::NoMemory;
    uint8_t* data = line.buffer.data();
    // Tells an empty input (End) from an empty line: a lone "\n" sets it and gives Ok with nSize
    // 0, which the length checks of TakeForm then refuse.
    bool any = false;
    for (;;)
    {
        uint8_t ch = 0;
        const ssize_t got = ::read(fd, &ch, 1);
        // A read cut short by a signal is retried; any other failure keeps errno for LineError's
        // message.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ELineResult::ReadError;
        // End of input also ends the line, so a file holding "ab" with no line end gives "ab".
        if (got == 0 || ch == '\n')
        {
            any = any || got == 1;
            break;
        }
        any = true;
        // Checked before storing: 257 bytes fit and the 258th byte gives TooLong, so the 256-byte
        // longest password still fits with its '\r'.
        if (line.nSize == kLineLimit)
            return ELineResult::TooLong;
        data[line.nSize++] = ch;
    }
    if (!any)
        return ELineResult::End;
    // Only one '\r' directly before the line end is dropped, and its byte is zeroed so it does not
    // stay in the buffer.
    if (line.nSize > 0 && data[line.nSize - 1] == '\r')
        data[--line.nSize] = 0;
    return ELineResult::Ok;
}

// True only for Ok, leaving `error` untouched then; for ReadError it must run before anything else
// sets errno.
bool LineError(ELineResult result, const std::string& where, std::string& error)
{
    if (result == ELineResult::End)
        error = "no password in " + where;
    else if (result == ELineResult::TooLong)
        error = "the password line in " + where + " is too long";
    else if (result == ELineResult::NoMemory)
        error = "not enough memory to read the password";
    else if (result == ELineResult::ReadError)
        error = "cannot read the password from " + where + ": " + std::strerror(errno);
    return result == ELineResult::Ok;
}

bool AskOnTerminal(CCliStreams& io, const char* prompt, CSecretLine& typed, std::string& error)
{
    typed.nSize = 0;
    if (!typed.buffer)
        return LineError(ELineResult::NoMemory, "the terminal", error);
    CTerminalPrompt terminal;
    // A terminal given in `io` is used instead of readpassphrase, so another prompt can stand in
    // for the real terminal.
    ITerminalPrompt& ask = io.pTerminal != nullptr ? *io.pTerminal : terminal;
    auto* data = reinterpret_cast<char*>(typed.buffer.data());
    // One byte more than the longest line: a line that fills it was longer.
    if (!ask.ReadHidden(prompt, data, kLineLimit + 2))
    {
        error = "the password could not be read from the terminal";
        return false;
    }
    // Bounded one past kLineLimit: 300 typed bytes are stored as 258 bytes and a zero, strnlen
    // gives 258, above 257, so TooLong; a line of at most 257 bytes is taken whole.
    typed.nSize = ::strnlen(data, kLineLimit + 1);
    if (typed.nSize > kLineLimit)
        return LineError(ELineResult::TooLong, "the terminal input", error);
    // An empty typed line counts as no password at all ("no password in the terminal input").
    return LineError(typed.nSize == 0 ? ELineResult::End : ELineResult::Ok, "the terminal input",
                     error);
}

// What every form asks of the typed text.
bool IsUsableText(std::string_view utf8, std::string& error)
{
    // Tested first because a password file may hold zero bytes, which the later checks and
    // conversions would otherwise carry on.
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
    // Legacy goes wholly through ConvertCliPassword, which makes its own zero-byte and UTF-8
    // checks.
    if (form == EPasswordForm::Legacy)
        return ConvertCliPassword(utf8, password, error);
    password.Clear();
    if (!CheckStrongPassword(utf8, error))
        return false;
    // The minimum of 8 counts characters while CheckStrongPassword's limits count bytes, so a text
    // of many multi-byte characters can pass one and fail the other.
    if (form == EPasswordForm::NewStrong && CountCharacters(utf8) < kStrongPasswordMinChars)
    {
        error = "at the strong level a new password has at least 8 characters";
        return false;
    }
    // Reserving the full size first lets assign fill one buffer without growing it, so no smaller
    // buffer holding part of the secret is given back.
    password.str().reserve(utf8.size());
    password.str().assign(utf8);
    return true;
}
} // namespace

bool CheckStrongPassword(std::string_view utf8, std::string& error)
{
    if (!IsUsableText(utf8, error))
        return false;
    // Measured in UTF-8 bytes, unlike the Legacy limit, which is measured after conversion.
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
    // On a failed conversion the partial bytes are cleared, so the caller never holds half a
    // password.
    if (!Utf8ToCp1252(utf8, password.str()))
    {
        password.Clear();
        error = "the password holds a character that has no Windows-1252 byte; at levels "
                "moderate and high use only letters, digits and signs of the Western European "
                "character set";
        return false;
    }
    // Checked after conversion, where each Windows-1252 byte is one character: "€uro" is 6 UTF-8
    // bytes but 4 bytes here, so it passes.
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
    // Relies on the order of EPasswordStrength: Weak and anything below it is warned about.
    if (verdict.eStrength > EPasswordStrength::Weak)
        return;
    io.err << "scrivel-cli: warning: this password is " << StrengthName(verdict.eStrength) << ". "
           << verdict.strFeedback << "\n";
}
} // namespace

bool ReadCliPassword(CCliStreams& io, const CPasswordRequest& request, CSecretString& password,
                     std::string& error)
{
    // The warning follows only a password that was read and accepted.
    const bool ok = ReadTypedPassword(io, request, password, error);
    if (ok)
        WarnIfWeak(io, request, password);
    return ok;
}

static bool ReadTypedPassword(CCliStreams& io, const CPasswordRequest& request,
                              CSecretString& password, std::string& error)
{
    CSecretLine typed;
    // A password file is read once even when bConfirm asks for two entries, and it needs no
    // terminal.
    if (request.passwordFile)
    {
        const std::string& file = *request.passwordFile;
        if (file == "-")
        {
            if (!LineError(ReadSecretLine(io.inFd, typed), "standard input", error))
                return false;
        }
        else
        {
            // Closed by CFileDescriptor when it goes out of scope; errno is read right after the
            // failed open.
            const CFileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            if (!in.IsOpen())
            {
                error = "cannot read the password file " + file + ": " + std::strerror(errno);
                return false;
            }
            if (!LineError(ReadSecretLine(in.Get(), typed), "the password file " + file, error))
                return false;
        }
        return TakeForm(typed.View(), request.eForm, password, error);
    }

    // Without a terminal on standard input the prompt is refused here, before readpassphrase is
    // tried.
    if (!io.inIsTerminal)
    {
        error = "no terminal to ask for the password on; give --password-file FILE (\"-\" for "
                "standard input)";
        return false;
    }
    if (!AskOnTerminal(io, "Password: ", typed, error))
        return false;
    // The form is checked before the second prompt, so a refused password is reported without
    // asking again.
    if (!TakeForm(typed.View(), request.eForm, password, error))
        return false;
    if (request.bConfirm)
    {
        CSecretLine again;
        const bool answered = AskOnTerminal(io, "Confirm password: ", again, error);
        // Compared as typed, before any conversion, byte for byte.
        const bool same = answered && again.View() == typed.View();
        // When the second prompt itself failed, AskOnTerminal's own message is kept.
        if (answered && !same)
            error = "the passwords do not match";
        if (!same)
        {
            // The already converted password is wiped, so a false return never leaves it behind.
            password.Clear();
            return false;
        }
    }
    return true;
}

bool CTerminalPrompt::ReadHidden(const char* prompt, char* buffer, size_t size)
{
    // RPP_REQUIRE_TTY makes the call fail when there is no terminal, instead of reading standard
    // input.
    return ::readpassphrase(prompt, buffer, size, RPP_REQUIRE_TTY) != nullptr;
}
