// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_command.h"

// One entry point per command; each lives in its own source file.
int RunVersion(const std::vector<std::string>& args, CCliStreams& io);
int RunEncryptText(const std::vector<std::string>& args, CCliStreams& io);
int RunDecryptText(const std::vector<std::string>& args, CCliStreams& io);
int RunEncrypt(const std::vector<std::string>& args, CCliStreams& io);
int RunDecrypt(const std::vector<std::string>& args, CCliStreams& io);
int RunEncryptFolder(const std::vector<std::string>& args, CCliStreams& io);
int RunDecryptFolder(const std::vector<std::string>& args, CCliStreams& io);
int RunRegistry(const std::vector<std::string>& args, CCliStreams& io);
