#include "cli_command.h"

#include <ostream>

namespace
{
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
    os << "\nExit status: 0 all done, 1 some file failed (a wrong password at the strong level\n"
          "included; nothing is written for it), 2 usage error.\n";
}
} // namespace

int RunCli(const std::vector<std::string>& args, CCliStreams& io)
{
    if (args.empty())
    {
        PrintHelp(io.err);
        return kExitUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help")
    {
        PrintHelp(io.out);
        return kExitOk;
    }
    for (const CCliCommand& c : CliCommands())
    {
        if (name == c.name)
        {
            const std::vector<std::string> rest(args.begin() + 1, args.end());
            for (const std::string& a : rest)
            {
                if (a == "--help" || a == "-h")
                {
                    io.out << "Usage: scrivel-cli " << c.usage << "\n" << c.summary << "\n";
                    return kExitOk;
                }
            }
            return c.run(rest, io);
        }
    }
    io.err << "scrivel-cli: unknown command '" << name << "'\n";
    PrintHelp(io.err);
    return kExitUsage;
}
