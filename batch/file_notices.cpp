// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_notices.h"
#include "documents/crypt_messages.h"

namespace
{
// --- failed to encrypt ---------------------------------------------------------------------

std::string EncryptFailedText(const std::string& path, const std::string& reason)
{
    // The notice is the path, a blank line, "failed to encrypt." and the reason on the next line.
    // For path "a.txt" and reason "R" it is "a.txt\r\n\r\nfailed to encrypt.\r\nR". Most
    // encryption failures below share this layout; the cannot-open, write-failed, name-too-long
    // and output-is-folder texts build their own.
    return path + "\r\n\r\nfailed to encrypt.\r\n" + reason;
}

std::string MissingOrHiddenText(const std::string& path)
{
    return EncryptFailedText(path, "File properties may be restricting access.    No encryption "
                                   "provided for hidden or system files.");
}

// Unlike its neighbours, this text puts a single line break after the path and does not go through
// EncryptFailedText.
std::string CannotOpenText(const std::string& path)
{
    return path + "\r\nfailed to wipe. \r\nFile properties may be restricting wipe facility.    "
                  "eg. read only.";
}

// FileResultMessage sends both KeptLinked and HardLinked here, so the two codes read alike to the
// user.
std::string HardLinkedText(const std::string& path)
{
    return EncryptFailedText(path, "The file has other names (hard links) that wiping would "
                                   "destroy too.    Nothing was done; encrypt it without wiping.");
}

std::string UnstorableNameText(const std::string& path)
{
    return EncryptFailedText(path, "The file's name holds characters that an encrypted file "
                                   "cannot store.    Rename the file using letters, digits and "
                                   "plain punctuation only.");
}

std::string ZeroKeyNameText(const std::string& path)
{
    return EncryptFailedText(path, "This password cannot store the file's name.    Rename the "
                                   "file or use another password.");
}

std::string NoFreeOutputNameText(const std::string& path)
{
    return EncryptFailedText(
        path, "No free name for its encrypted file could be found in the output folder.");
}

std::string NoCamouflageNameText(const std::string& path)
{
    return EncryptFailedText(path, "No free camouflaged name could be found in its folder.");
}

// Has no line breaks at all: "a.txt" gives "a.txt failed to write.".
std::string WriteFailedText(const std::string& path)
{
    return path + " failed to write.";
}

std::string SourceInUseText(const std::string& path)
{
    return EncryptFailedText(path, "It is in use by another run of Scrivel, which is encrypting or "
                                   "wiping it.    Nothing was done.");
}

std::string SourceChangedText(const std::string& path)
{
    return EncryptFailedText(path, "It changed, or was replaced or removed, each time it was read "
                                   "(another program is writing to it).    Nothing was written.");
}

// The parameter is called a name, but FileResultMessage passes result.m_strPath, so what is shown
// is whatever that field holds for NameTooLong; the same goes for OutputIsFolderText.
std::string NameTooLongText(const std::string& name)
{
    return name + "\r\n\r\ncannot be written: the name is longer than the file system allows (255 "
                  "bytes in a name).    Rename the source to a shorter name, or choose another "
                  "output folder.";
}

std::string OutputIsFolderText(const std::string& name)
{
    return name + "\r\n\r\nis a folder, so the file cannot be written under that name.    Rename "
                  "or move the folder.";
}

// --- encrypted, the source kept ------------------------------------------------------------

std::string WipeFailedText(const std::string& path)
{
    return "\r\nCould not remove and wipe \r\n\r\n" + path;
}

std::string NotMovableText(const std::string& path)
{
    return path + "\r\n\r\nwas encrypted but not wiped: it may not be removed from its folder.    "
                  "The source file is kept as it was.";
}

std::string InUseText(const std::string& path)
{
    return path + "\r\n\r\nwas encrypted but not wiped: another program has it open (or another "
                  "run of Scrivel is reading it).    The source file is kept as it was.";
}

std::string WrittenToText(const std::string& path)
{
    return path +
           "\r\n\r\nwas encrypted, but another program opened it for writing while it was "
           "being wiped.    It is kept under its name with what that program writes; what it "
           "held before is in its encrypted file.";
}

// Needs two paths: the source in `path` and its encrypted file in `output`, which
// FileResultMessage takes from m_strOtherPath.
std::string NotDurableText(const std::string& path, const std::string& output)
{
    return path + "\r\n\r\nwas encrypted and its encrypted file\r\n\r\n" + output +
           "\r\n\r\nis in place, but the file system did not confirm that it is safely on disk, "
           "so the source was not wiped.    The source file is kept as it was.";
}

std::string OutputNotDurableText(const std::string& output)
{
    return output + "\r\n\r\nwas written, but the file system did not confirm that it is safely "
                    "on disk.";
}

std::string EarlierWipeFinishedText(const std::string& path)
{
    return path + "\r\n\r\nwas already encrypted by an earlier run, which was stopped before it "
                  "finished wiping it.    That wipe has now been finished.";
}

// `hidden` comes from m_strOtherPath and is shown last, on its own after a blank line.
std::string EarlierWipeUnfinishedText(const std::string& path, const std::string& hidden)
{
    return path +
           "\r\n\r\nwas already encrypted by an earlier run, which was stopped before it "
           "finished wiping it.    What is left of it still cannot be wiped:\r\n\r\n" +
           hidden;
}

std::string WipeUnfinishedText(const std::string& path)
{
    return path + "\r\n\r\nwas encrypted and removed from its folder, but could not be wiped "
                  "completely.    The next run in this folder finishes the wipe.";
}

// --- decrypted or encrypted, with something to tell ----------------------------------------

std::string TrashedText(const std::string& output)
{
    // Only one path appears. FileResultMessage passes result.m_strPath here, so for
    // DoneOlderTrashed that field is what the notice names as the older file.
    return "The older file\r\n\r\n" + output +
           "\r\n\r\nhad other contents and was moved to the Trash.";
}

// `output` is the kept older file, and `beside` is the name the new file was written under, taken
// from m_strOtherPath.
std::string WrittenBesideText(const std::string& output, const std::string& beside)
{
    return output +
           "\r\n\r\nwas kept: it has other contents and could not be moved to the "
           "Trash.    The new file was written as\r\n\r\n" +
           beside;
}

std::string OwnNameText(const std::string& path, const std::string& beside)
{
    return path +
           "\r\n\r\nstores its own name; it is kept, and the decrypted file was written "
           "as\r\n\r\n" +
           beside;
}

// --- failed to decrypt ---------------------------------------------------------------------

std::string DecryptFailedText(const std::string& path, const std::string& reason)
{
    return path + "\r\n\r\nfailed to decrypt.\r\n" + reason;
}

std::string WrongPasswordText(const std::string& path)
{
    // Gives no reason, unlike DecryptFailedText: for "a.vbn" the whole text is
    // "a.vbn\r\n\r\nfailed to decrypt.".
    return path + "\r\n\r\nfailed to decrypt.";
}

// As with TrashedText, the path shown is result.m_strPath, which for NewerOutput is what the
// notice names as the existing output.
std::string NewerFileText(const std::string& output)
{
    return "Will not overwrite.\r\n\r\n" + output +
           "\r\n\r\nalready exists and is more current than the decrypted version.";
}

std::string ReadOnlyOutputText(const std::string& output)
{
    return "Will not overwrite.\r\n\r\n" + output + "\r\n\r\nis read-only.";
}
} // namespace

// Maps each EFileCode to one text built from m_strPath and, for some codes, from m_strOtherPath or
// m_eStrong. An empty string means there is no notice, and ReportFileResult then shows nothing.
std::string FileResultMessage(const CFileResult& result)
{
    const std::string& path = result.m_strPath;
    switch (result.m_eCode)
    {
    // These three codes give an empty text. NoMemory is told by ReportFileResult itself through
    // ShowMessage instead.
    case EFileCode::Done:
    case EFileCode::Cancelled:
    case EFileCode::NoMemory:
        return {};
    case EFileCode::DoneOlderTrashed:
        return TrashedText(path);
    case EFileCode::DoneWrittenBeside:
        return WrittenBesideText(path, result.m_strOtherPath);
    case EFileCode::DoneOwnNameBeside:
        return OwnNameText(path, result.m_strOtherPath);
    case EFileCode::KeptChanged:
        return WipeFailedText(path);
    case EFileCode::KeptLinked:
    case EFileCode::HardLinked:
        return HardLinkedText(path);
    case EFileCode::KeptNotMovable:
        return NotMovableText(path);
    case EFileCode::KeptUnfinished:
        return WipeUnfinishedText(path);
    case EFileCode::KeptInUse:
        return InUseText(path);
    case EFileCode::KeptWrittenTo:
        return WrittenToText(path);
    // KeptNotDurable and DoneNotDurable differ in which paths are shown: the first names the
    // source and its output, the second only the written output held in m_strPath.
    case EFileCode::KeptNotDurable:
        return NotDurableText(path, result.m_strOtherPath);
    case EFileCode::DoneNotDurable:
        return OutputNotDurableText(path);
    case EFileCode::EarlierWipeFinished:
        return EarlierWipeFinishedText(path);
    case EFileCode::EarlierWipeUnfinished:
        return EarlierWipeUnfinishedText(path, result.m_strOtherPath);
    case EFileCode::SourceInUse:
        return SourceInUseText(path);
    case EFileCode::SourceChanged:
        return SourceChangedText(path);
    case EFileCode::NameTooLong:
        return NameTooLongText(path);
    case EFileCode::OutputIsFolder:
        return OutputIsFolderText(path);
    case EFileCode::MissingOrHidden:
        return MissingOrHiddenText(path);
    case EFileCode::CannotOpen:
        return CannotOpenText(path);
    case EFileCode::UnstorableName:
        return UnstorableNameText(path);
    case EFileCode::ZeroKeyName:
        return ZeroKeyNameText(path);
    case EFileCode::NoFreeOutputName:
        return NoFreeOutputNameText(path);
    case EFileCode::NoCamouflageName:
        return NoCamouflageNameText(path);
    case EFileCode::WriteFailed:
        return WriteFailedText(path);
    // The read, length and damaged-name failures share DecryptFailedText with a fixed reason, so
    // each reads: path, blank line, "failed to decrypt.", reason.
    case EFileCode::ReadFailed:
        return DecryptFailedText(path, "The file could not be read.");
    case EFileCode::TooShort:
        return DecryptFailedText(path, "The file is too short to be an encrypted file.");
    case EFileCode::DamagedName:
        return DecryptFailedText(path, "The stored name of the file is damaged.");
    case EFileCode::WrongPassword:
        return WrongPasswordText(path);
    case EFileCode::StrongWrongPassword:
        return DecryptFailedText(
            path, "The password is wrong, or the file was changed after it was encrypted.");
    case EFileCode::StrongTampered:
        return DecryptFailedText(path, "The file was changed or cut short after it was "
                                       "encrypted.    Nothing was written.");
    // The reason is completed by strong::StatusText(m_eStrong), placed between "The file " and a
    // full stop, so that text has to read as the rest of a sentence.
    case EFileCode::StrongUnreadable:
        return DecryptFailedText(path, std::string("The file ") +
                                           strong::StatusText(result.m_eStrong) + ".");
    case EFileCode::NewerOutput:
        return NewerFileText(path);
    case EFileCode::ReadOnlyOutput:
        return ReadOnlyOutputText(path);
    }
    // Reached only when m_eCode matches none of the cases above; it gives an empty text and so no
    // notice.
    return {};
}

// A result may carry m_pCommitted, another result for an older file. Because this function calls
// itself on that result, a chain of them is told oldest first, each before the result that holds
// it.
EFileOutcome ReportFileResult(IUserInteraction& ui, const CFileResult& result)
{
    // What happened to an older file comes first: it happened first.
    if (result.m_pCommitted != nullptr)
        (void)ReportFileResult(ui, *result.m_pCommitted); // the outcome told is the later one
    // NoMemory is checked before FileResultMessage is called. That function returns empty for it,
    // so without this branch the shortage would go untold.
    if (result.m_eCode == EFileCode::NoMemory)
        ui.ShowMessage(kMemoryShortageText);
    else if (const std::string text = FileResultMessage(result); !text.empty())
        ui.ShowNotice(text);
    // The outcome returned is always this result's own; whatever the committed results came to is
    // discarded above.
    return result.Outcome();
}

EFileOutcome EncryptFileAndReport(const std::string& path, const CEncryptOptions& options,
                                  std::string_view password, const CFileJobContext& ctx)
{
    // The wait cursor object lives until the function returns, so it covers both the encryption
    // and the notice that ReportFileResult shows.
    const CWaitCursor waitCursor(ctx.m_ui);
    return ReportFileResult(ctx.m_ui, EncryptBinaryFile(path, options, password, ctx));
}

bool DecryptFileAndReport(const std::string& path, std::string_view password,
                          const CFileJobContext& ctx)
{
    const CWaitCursor waitCursor(ctx.m_ui);
    // Any outcome other than EFileOutcome::Failed gives true, so callers of this function see only
    // success or failure.
    return ReportFileResult(ctx.m_ui, DecryptBinaryFile(path, password, ctx)) !=
           EFileOutcome::Failed;
}
