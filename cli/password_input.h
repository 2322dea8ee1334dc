// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_command.h"
#include "platform/secure_buffer.h"

#include <optional>
#include <string>
#include <string_view>

// Passwords of scrivel-cli: never from the command line. They are read from a file (its first
// line; "-" is standard input) or asked on the terminal without echo, each with read(2) into
// locked memory. The Strong level takes the typed text's UTF-8 bytes as they are; Moderate and
// High take it converted to the Windows-1252 bytes their ciphers use, so that documents of
// earlier versions still decrypt.

inline constexpr size_t kCliPasswordMinBytes = 2;
inline constexpr size_t kCliPasswordMaxBytes = 12;        // Moderate and High: Windows-1252
inline constexpr size_t kCliStrongPasswordMaxBytes = 256; // Strong: UTF-8

// Asks for one line without echo.
class ITerminalPrompt
{
public:
    virtual ~ITerminalPrompt() = default;
    // Shows `prompt` and reads one line, without its line end, into `buffer` (`size` bytes, with
    // its terminating zero; the rest of a longer line is dropped). False when there is no
    // terminal to ask on or the reading failed.
    virtual bool ReadHidden(const char* prompt, char* buffer, size_t size) = 0;
};

// The controlling terminal, through readpassphrase(3): echo is off while the line is typed and
// comes back however the prompt ends (Enter, Ctrl-C, Ctrl-Z, SIGTERM, a hang-up), before the
// signal takes its course.
class CTerminalPrompt : public ITerminalPrompt
{
public:
    bool ReadHidden(const char* prompt, char* buffer, size_t size) override;
};

// The form the password is wanted in.
enum class EPasswordForm
{
    Legacy,    // Moderate and High: 2 to 12 Windows-1252 bytes
    Strong,    // any text of 2 to 256 UTF-8 bytes; also what decryption asks for, since every
               // password of the other levels is one of these
    NewStrong, // encrypting at Strong: as Strong, and at least 8 characters; a weak one is
               // taken with a warning on standard error
};

// Where the password comes from, whether it is asked twice on the terminal and its form.
struct CPasswordRequest
{
    std::optional<std::string> passwordFile; // unset: ask on the terminal
    bool bConfirm = false;                   // encrypting: ask twice, both must match
    EPasswordForm eForm = EPasswordForm::Legacy;
};

// Reads and checks the password; false with a message for the user. `password` holds the bytes
// of the requested form.
[[nodiscard]] bool ReadCliPassword(CCliStreams& io, const CPasswordRequest& request,
                                   CSecretString& password, std::string& error);

// Converts a typed UTF-8 password to Windows-1252 bytes and checks its length.
[[nodiscard]] bool ConvertCliPassword(std::string_view utf8, CSecretString& password,
                                      std::string& error);
// Checks a typed password for the Strong level: UTF-8 without a zero byte, 2 to 256 bytes.
[[nodiscard]] bool CheckStrongPassword(std::string_view utf8, std::string& error);
