// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/code_string.h"
#include "cipher/vlt_file.h"
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/file_command_support.h"
#include "documents/crypt_messages.h"
#include "documents/document_texts.h"
#include "platform/atomic_file.h"
#include "platform/byte_span.h"
#include "platform/secure_buffer.h"
#include "platform/text_bytes.h"

#include <cstring>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

namespace
{
constexpr const char* kCommand = "decrypt-text";

const CCliOption kOptions[] = {
    {"--password-file", true},
    {"-o", true},
    {"--allow-costly-kdf", false},
    {"--output-dir", true},
};
} // namespace

// The plain text's name in `folder`: the document's name with ".vlt" replaced by ".txt", as
// encrypt-text named the document after its text file.
static std::string PlainTextPathIn(const std::string& folder, const std::string& documentPath)
{
    std::string name = documentPath.substr(documentPath.rfind('/') + 1);
    constexpr std::string_view kVlt = ".vlt";
    if (name.size() > kVlt.size() && name.ends_with(kVlt))
        name.resize(name.size() - kVlt.size());
    return folder + (folder.ends_with('/') ? "" : "/") + name + ".txt";
}

// Reads the document and checks what can be checked before the password is asked for; kExitOk
// when it can be decrypted, else the exit code after the message.
static int ReadDecryptableDocument(const std::string& path, const CCliArgs& parsed, CCliStreams& io,
                                   CCodeString& record)
{
    const CVltFileResult read = ReadVltFile(path, record);
    if (!read.Ok())
    {
        PrintError(io, VltFileMessage(path, read));
        return kExitSomeFailed;
    }
    if (!record.IsEncoded())
    {
        // A record without characters opens as an empty document, which the editor refuses.
        PrintNotice(io, EmptyFileNotice(FileNameForMessages(path)));
        return kExitSomeFailed;
    }
    // A document asking for far more key derivation than usual is only opened when asked for.
    record.AllowCostlyKdf(parsed.Has("--allow-costly-kdf"));
    if (record.NeedsCostlyConsent() && !parsed.Has("--allow-costly-kdf"))
    {
        PrintError(io, path + ": " +
                           UnixLineBreaks(CodeStringMessage(ECodeStringStatus::CostlyRefused)));
        return kExitSomeFailed;
    }
    return kExitOk;
}

// Writes the decrypted text of `path` to -o, into the output folder, or to standard output.
static int WritePlainText(const CSecretString& text, const std::string& path,
                          const CCliArgs& parsed, const std::string& outputDir, CCliStreams& io)
{
    std::optional<std::string> out = parsed.Value("-o");
    // A name the user did not give is never written over, not even one another program takes
    // while the text is written.
    const bool replace = outputDir.empty();
    if (!replace)
        out = PlainTextPathIn(outputDir, path);
    if (!out)
    {
        io.out.write(text.str().data(), static_cast<std::streamsize>(text.size()));
        io.out.flush();
        return io.out ? kExitOk : kExitSomeFailed;
    }
    CAtomicFile file;
    // What is left of a failed write is plain text: zeroed before it goes.
    file.ZeroOnDiscard();
    // Decrypted text is its owner's alone; a file it replaces is replaced, not loosened.
    const bool written = file.Open(*out, 0600).Ok() && file.Write(AsBytes(text.str())).Ok() &&
                         (replace ? file.Commit() : file.CommitWithoutReplacing()).Ok();
    if (written)
        return kExitOk;
    const int code = file.Error();
    file.Discard();
    if (!replace && code == EEXIST)
        PrintError(io, *out + ": exists; not replaced");
    else
        PrintError(io, "cannot write " + *out +
                           (code != 0 ? std::string(": ") + std::strerror(code) : ""));
    return kExitSomeFailed;
}

int RunDecryptText(const std::vector<std::string>& args, CCliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, kOptions, error))
        return ReportUsageError(io, kCommand, error);
    if (parsed.Positional().size() != 1)
        return ReportUsageError(io, kCommand, "give exactly one encrypted text document");
    const std::string& path = parsed.Positional().front();
    const std::optional<std::string> outputDir = OutputDirArgument(parsed, error);
    if (!outputDir)
        return ReportUsageError(io, kCommand, error);
    if (!outputDir->empty() && parsed.Has("-o"))
        return ReportUsageError(io, kCommand, "give -o or --output-dir, not both");

    // The document is read and checked before the password is asked for.
    CCodeString record;
    if (const int exitCode = ReadDecryptableDocument(path, parsed, io, record); exitCode != kExitOk)
        return exitCode;

    // A Strong document takes the password's UTF-8 bytes, one of the other levels its
    // Windows-1252 bytes.
    CSecretString password;
    const EPasswordForm form = record.IsStrong() ? EPasswordForm::Strong : EPasswordForm::Legacy;
    if (!ReadCommandPassword(io, parsed, false, form, password))
        return kExitUsage;

    CSecretString text;
    text.str().resize(static_cast<size_t>(record.GetCount()) + 1);
    // Only the Strong level can tell a wrong password; then nothing is written.
    const ECodeStringStatus status = record.Decrypt(password.str(), text.str());
    if (status != ECodeStringStatus::Ok)
    {
        PrintError(io, path + ": " + UnixLineBreaks(CodeStringMessage(status)));
        return kExitSomeFailed;
    }
    text.str().pop_back(); // the terminator
    return WritePlainText(text, path, parsed, *outputDir, io);
}
