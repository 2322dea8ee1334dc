// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

// Exit codes of scrivel-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

class ITerminalPrompt;

// Where a command reads and writes; tests pass string streams, a pipe and a scripted terminal.
struct CCliStreams
{
    // Standard input, read with read(2) only: no stream buffer keeps a copy of a password.
    int inFd = -1;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;
    bool errIsTerminal = false;
    // --quiet: no progress bar and no summary; notices and errors are still written.
    bool quiet = false;
    // Where a password is asked without echo; null: the controlling terminal.
    ITerminalPrompt* pTerminal = nullptr;
};

struct CCliCommand
{
    const char* name;
    const char* usage;   // the line after "scrivel-cli "
    const char* summary; // one line for --help
    int (*run)(const std::vector<std::string>& args, CCliStreams& io);
};

// Every command of the tool, in the order --help lists them.
std::span<const CCliCommand> CliCommands();

// Parses argv[1..] and runs the command it names.
int RunCli(const std::vector<std::string>& args, CCliStreams& io);
