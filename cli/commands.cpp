// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_command.h"

#include "cli/commands.h"

// Returns a view of a static table, valid for the whole run; each entry holds a name, a usage
// line, a one-line description and the function that runs the command.
std::span<const CCliCommand> CliCommands()
{
    // Each usage line lists the options of its handler's kOptions table, e.g. encrypt's --level,
    // --camouflage, --wipe, --password-file and --output-dir; an option added to a table belongs
    // in its line too.
    static const CCliCommand commands[] = {
        {"version", "version", "Prints the program's version.", RunVersion},
        {"encrypt-text",
         "encrypt-text [--level strong|high|moderate] [--password-file FILE] FILE...",
         "Encrypts text files into encrypted text documents (.vlt) beside them; level strong.",
         RunEncryptText},
        {"decrypt-text",
         "decrypt-text [--allow-costly-kdf] [--password-file FILE] [-o OUT | --output-dir DIR] "
         "FILE.vlt",
         "Decrypts an encrypted text document to OUT, to DIR/NAME.txt, or to standard output.",
         RunDecryptText},
        {"encrypt",
         "encrypt [--level strong|high|moderate] [--camouflage] [--wipe] [--password-file FILE] "
         "[--output-dir DIR] FILE...",
         "Encrypts files of any kind into .vbn files beside them (or in DIR); level strong.",
         RunEncrypt},
        {"decrypt",
         "decrypt [--allow-costly-kdf] [--password-file FILE] [--output-dir DIR] FILE...",
         "Decrypts .vbn files into the names stored in them, beside them (or in DIR).", RunDecrypt},
        {"encrypt-folder",
         "encrypt-folder [--subfolders] [--level strong|high|moderate] [--camouflage] [--wipe] "
         "[--password-file FILE] FOLDER",
         "Encrypts every file of a folder (and its subfolders) whose path holds no \".vbn\"; "
         "level strong.",
         RunEncryptFolder},
        {"decrypt-folder",
         "decrypt-folder [--subfolders] [--allow-costly-kdf] [--password-file FILE] FOLDER",
         "Decrypts every file of a folder (and its subfolders) whose path holds \".vbn\".",
         RunDecryptFolder},
        {"registry", "registry [ROOT\\KEY\\...]",
         "Prints the settings the program keeps, below a key (HKCU\\Software\\...) or all.",
         RunRegistry},
    };
    // The array converts to a span of all its entries.
    return commands;
}
