#include "cli_command.h"

#include "commands.h"

std::span<const CCliCommand> CliCommands()
{
    static const CCliCommand commands[] = {
        {"version", "version", "Prints the program's version.", RunVersion},
        {"encrypt-text", "encrypt-text [--level moderate|high] [--password-file FILE] FILE...",
         "Encrypts text files into encrypted text documents (.vlt) beside them; level high.",
         RunEncryptText},
        {"decrypt-text", "decrypt-text [--password-file FILE] [-o OUT] FILE.vlt",
         "Decrypts an encrypted text document to OUT, or to standard output.", RunDecryptText},
    };
    return commands;
}
