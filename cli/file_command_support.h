#pragma once

#include "cli_command.h"
#include "cli_options.h"

#include <cstdint>
#include <optional>
#include <string>

// What the four file commands share: the --level option, the password, the summary line.

// moderate or high; `fallback` when the option is absent; nullopt for another value.
std::optional<int32_t> ParseLevelOption(const CCliArgs& args, int32_t fallback);

// Prints a summary notice of the batch commands on standard output, "\r\n" as "\n".
void PrintSummary(CCliStreams& io, const std::string& text);

// The exit code of a batch: 0 when every file handed on succeeded and nothing was stopped.
int BatchExitCode(int32_t attempted, int32_t succeeded, bool stopped);

// True for a folder (a link to one counts: the user named it).
bool IsFolder(const std::string& path);
