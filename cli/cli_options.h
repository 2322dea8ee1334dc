// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_command.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One option a command accepts: a flag ("--wipe") or an option with a value ("--level high",
// "--level=high", "-o out.txt").
struct CCliOption
{
    const char* pszName;
    bool bTakesValue;
};

// The options and positional arguments of one command. "--" ends the options; a lone "-" is a
// positional argument.
class CCliArgs
{
public:
    // False with a message for an unknown option, a missing value, a value given to a flag or
    // an option given twice.
    [[nodiscard]] bool Parse(const std::vector<std::string>& args,
                             std::span<const CCliOption> options, std::string& error);

    [[nodiscard]] bool Has(std::string_view name) const;
    [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
    [[nodiscard]] const std::vector<std::string>& Positional() const { return m_positional; }

private:
    std::set<std::string, std::less<>> m_flags;
    std::map<std::string, std::string, std::less<>> m_values;
    std::vector<std::string> m_positional;
};

// Writes the usage error of `command` to standard error and returns kExitUsage.
int ReportUsageError(CCliStreams& io, std::string_view command, const std::string& message);
// `text` with its "\r\n" line breaks as "\n", as a terminal shows them.
std::string UnixLineBreaks(const std::string& text);
// Writes a notice of the program (its "\r\n" line breaks as "\n") to standard error.
void PrintNotice(CCliStreams& io, const std::string& text);
// Writes an error of scrivel-cli itself to standard error.
void PrintError(CCliStreams& io, const std::string& message);
