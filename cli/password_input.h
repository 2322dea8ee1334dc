#pragma once

#include "cli_command.h"
#include "secure_buffer.h"

#include <optional>
#include <string>
#include <string_view>

// Passwords of scrivel-cli: never from the command line. They are read from a file (its first
// line; "-" is standard input) or asked on the terminal without echo, and converted from UTF-8
// to the Windows-1252 bytes the ciphers use, so that documents of earlier versions still decrypt.

inline constexpr size_t kCliPasswordMinBytes = 2;
inline constexpr size_t kCliPasswordMaxBytes = 12;

// Where the password comes from and whether it is asked twice on the terminal.
struct CPasswordRequest
{
    std::optional<std::string> passwordFile; // unset: ask on the terminal
    bool bConfirm = false;                   // encrypting: ask twice, both must match
};

// Reads and checks the password; false with a message for the user.
[[nodiscard]] bool ReadCliPassword(CCliStreams& io, const CPasswordRequest& request,
                                   CSecretString& password, std::string& error);

// Converts a typed UTF-8 password to Windows-1252 bytes and checks its length.
[[nodiscard]] bool ConvertCliPassword(std::string_view utf8, CSecretString& password,
                                      std::string& error);
