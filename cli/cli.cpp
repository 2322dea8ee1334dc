// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_command.h"

#include "cli/commands.h"

#include <ostream>

namespace
{
// The command list comes from CliCommands in its own order, each entry as its usage line with the
// summary indented below it.
void PrintHelp(std::ostream& os)
{
    os << "Usage: scrivel-cli COMMAND [OPTIONS] ARGS...\n\n"
          "Encrypts and decrypts text documents (.vlt) and files (.vbn) with a password.\n"
          "Passwords are read from --password-file FILE (its first line; \"-\" for standard\n"
          "input) or asked on the terminal; never given on the command line.\n\n"
          "Levels: strong, the default for encrypting (Argon2id, XChaCha20-Poly1305; a wrong\n"
          "password or a changed file is detected), takes any password of 2 to 256 bytes of\n"
          "UTF-8 text; a new one has at least 8 characters, and a weak one is warned of.\n"
          "A strong file asking more than 4 times the usual key derivation needs\n"
          "--allow-costly-kdf. high and moderate, the levels of earlier versions, take 2 to 12\n"
          "characters of the Western European (Windows-1252) set. Decrypting finds the level\n"
          "of each file.\n\n"
          "Commands:\n";
    for (const CCliCommand& c : CliCommands())
        os << "  " << c.usage << "\n      " << c.summary << "\n";
    os << "\nOptions of every command:\n"
          "  --help, -h      prints the command's usage.\n"
          "  --quiet, -q     no progress bar and no summary; errors are still shown.\n"
          "  --              ends the options: every argument after it is a file name, even one\n"
          "                  that starts with '-'.\n"
          "  --output-dir DIR (encrypt, decrypt, decrypt-text) writes the results into DIR\n"
          "                  instead of beside their sources.\n"
          "scrivel-cli --version (or -V) prints the version.\n";
    os << "\nExit status: 0 all done, 1 some file failed (a wrong password at the strong level\n"
          "included; nothing is written for it), 2 usage error.\n";
}

bool IsQuietOption(const std::string& arg)
{
    return arg == "--quiet" || arg == "-q";
}
} // namespace

// Control goes through leading quiet options, then the command name. No name prints help to
// standard error with a usage exit. Help and version are answered before any command lookup. An
// unknown name reports an error and the help, both on standard error.
int RunCli(const std::vector<std::string>& args, CCliStreams& io)
{
    // --quiet may stand before the command too.
    auto first = args.begin();
    // "-q -q decrypt f" sets quiet once and leaves "decrypt" as the name.
    while (first != args.end() && IsQuietOption(*first))
    {
        io.quiet = true;
        ++first;
    }
    if (first == args.end())
    {
        PrintHelp(io.err);
        return kExitUsage;
    }
    const std::string& name = *first;
    // Help that was asked for goes to standard output and exits 0, unlike the help printed for a
    // usage error.
    if (name == "--help" || name == "-h" || name == "help")
    {
        PrintHelp(io.out);
        return kExitOk;
    }
    if (name == "--version" || name == "-V")
        return RunVersion({}, io);
    for (const CCliCommand& c : CliCommands())
    {
        if (name != c.name)
            continue;
        // The options every command takes are read here, up to "--": after it, "--help" and
        // "-q" are file names.
        std::vector<std::string> rest;
        bool optionsEnded = false;
        // A --help anywhere before "--" wins at once, even when later arguments would be rejected.
        // Quiet options are taken out of what the command sees.
        for (auto it = first + 1; it != args.end(); ++it)
        {
            const std::string& a = *it;
            if (!optionsEnded && (a == "--help" || a == "-h"))
            {
                io.out << "Usage: scrivel-cli " << c.usage << "\n"
                       << c.summary << "\n"
                       << "Every command also takes --quiet (-q), and -- before file names that "
                          "start with '-'.\n"
                       << "Exit status: 0 all done, 1 some file failed, 2 usage error.\n";
                return kExitOk;
            }
            if (!optionsEnded && IsQuietOption(a))
            {
                io.quiet = true;
                continue;
            }
            // "--" is kept in `rest` so that the command's own parser ends its options at the same
            // place: ["-q", "--", "-q"] sets quiet and passes ["--", "-q"].
            optionsEnded = optionsEnded || a == "--";
            rest.push_back(a);
        }
        // Only the first command with a matching name runs.
        return c.run(rest, io);
    }
    io.err << "scrivel-cli: unknown command '" << name << "'\n";
    PrintHelp(io.err);
    return kExitUsage;
}
