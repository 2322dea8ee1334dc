#include "cli_command.h"

#include "commands.h"

std::span<const CCliCommand> CliCommands()
{
    static const CCliCommand commands[] = {
        {"version", "version", "Prints the program's version.", RunVersion},
    };
    return commands;
}
