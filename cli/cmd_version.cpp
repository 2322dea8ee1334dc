// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include <ostream>

// Ignores its arguments; prints the program name and SCRIVEL_VERSION, then succeeds.
int RunVersion(const std::vector<std::string>& /*args*/, CCliStreams& io)
{
    io.out << "scrivel-cli " << SCRIVEL_VERSION << "\n";
    return kExitOk;
}
