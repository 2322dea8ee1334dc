// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/system_tool.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Starts a helper program found through PATH with this process's own environment and its standard
// streams on /dev/null, then waits for it, and reports success only for a normal exit with status
// zero.
extern char** environ;

bool CSystemTool::RunIfPresent(const std::string& program,
                               const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;

    int status = 0;
    // A wait cut short by a signal is retried, so the status read is the child's own.
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    // A child ended by a signal counts as failing, as does any nonzero exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
