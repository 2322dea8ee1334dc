// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"
#include "documents/crypt_messages.h"
#include "documents/document_texts.h"
#include "platform/secure_buffer.h"
#include "platform/text_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace
{
constexpr const char* kCommand = "encrypt-text";

const CCliOption kOptions[] = {
    {"--level", true},
    {"--password-file", true},
};

// Reads the whole file into a buffer that is zeroed when freed: it holds the plain text.
bool ReadWholeFile(const std::string& path, CSecretString& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0)
    {
        error = "cannot read " + path;
        return false;
    }
    bytes.str().resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.str().data(), size))
    {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Encrypts one file into its .vlt beside it; false after telling the user why not. `keys` are
// the run's Strong keys (at the Strong level).
bool EncryptTextFile(CCliStreams& io, const std::string& path, const CSecretString& password,
                     ELevel level, strong::CKeys* keys, std::set<std::string>& written)
{
    CSecretString bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error))
    {
        PrintError(io, error);
        return false;
    }
    // The text is what an edit control reads from the file: the bytes up to the first zero.
    const std::string_view text = TextPartOf(bytes.str());
    const std::string name = FileNameForMessages(path);
    const CTextOpenCheck check = CheckOpenedText(bytes.size(), text.size());
    if (check.bNotText)
        PrintNotice(io, NotTextFileNotice(name));
    if (check.bEmpty)
        PrintNotice(io, EmptyFileNotice(name));
    if (check.bNotText || check.bEmpty)
        return false;

    const std::string target = VltPathFor(path);
    if (target == path)
    {
        PrintError(io, path + ": its encrypted document would replace it; rename it first");
        return false;
    }
    if (written.count(target) != 0)
    {
        PrintError(io, path + ": " + target +
                           " was already written from another file of this "
                           "run; it is left as it is");
        return false;
    }

    // The record overwrites the buffer with noise; the buffer is the file's bytes cut to the text
    // and zero-terminated.
    const ETextEncoding encoding = DetectEncoding(text);
    const size_t length = text.size();
    bytes.str().resize(length + 1);
    bytes.str()[length] = '\0';
    CCodeString record(LevelValue(level));
    const ECodeStringStatus status = record.Encrypt(password.str(), {bytes.str().data(), length},
                                                    encoding, SystemSecondsNow, keys);
    if (status != ECodeStringStatus::Ok)
    {
        PrintError(io, path + ": " + CodeStringMessage(status));
        return false;
    }
    const CVltFileResult result = WriteVltFile(target, record);
    if (!result.Ok())
    {
        PrintError(io, VltFileMessage(target, result));
        return false;
    }
    written.insert(target);
    return true;
}
} // namespace

int RunEncryptText(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    const std::optional<ELevel> level = ParseLevelOption(parsed, ELevel::Strong);
    if (!level)
        return ReportUsageError(
            io, kCommand, std::string(kLevelValues) + ", not '" + *parsed.Value("--level") + "'");
    if (parsed.Positional().empty())
        return ReportUsageError(io, kCommand, "no file to encrypt");

    CSecretString password;
    if (!ReadCommandPassword(io, parsed, true, PasswordFormOf(*level), password))
        return kExitUsage;

    // One key derivation for all the documents of the run.
    std::optional<strong::CKeys> keys;
    if (*level == ELevel::Strong)
        keys.emplace(password.str());
    std::set<std::string> written;
    bool allDone = true;
    for (const std::string& path : parsed.Positional())
        allDone = EncryptTextFile(io, path, password, *level, keys ? &*keys : nullptr, written) &&
                  allDone;
    return allDone ? kExitOk : kExitSomeFailed;
}
