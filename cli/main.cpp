// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_command.h"
#include "platform/process_hardening.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Before any password is read: no core file, no dumping of this process.
    (void)HardenProcess();
    std::vector<std::string> args(argv + 1, argv + argc);
    CCliStreams io{STDIN_FILENO, std::cout, std::cerr, isatty(0) != 0, isatty(2) != 0};
    const int rc = RunCli(args, io);
    std::cout.flush();
    return rc;
}
