// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/strong_format.h"

#include <memory>
#include <string>

// What one file operation (encrypting or decrypting one .vbn) came to, as a code and the path it
// concerns. The operations tell nobody; batch/file_notices.h turns a result into the user's text.
enum class [[nodiscard]] EFileCode{
    // --- done --------------------------------------------------------------------------------
    Done,
    // Decrypted or encrypted; m_strPath (the older output) had other contents and went to the
    // Trash.
    DoneOlderTrashed,
    // Decrypted or encrypted; m_strPath (the older output) was kept, there being no Trash (or it
    // being another name of the source), and the output was written as m_strOtherPath.
    DoneWrittenBeside,
    // Decrypted; the .vbn m_strPath stores its own name, so the output was written as
    // m_strOtherPath.
    DoneOwnNameBeside,
    // Decrypted or encrypted: m_strPath has the output, but syncing its folder failed, so it is not
    // known to be on disk.
    DoneNotDurable,
    // The source m_strPath was encrypted by an earlier run that was stopped before its wipe was
    // done; the wipe has been finished now.
    EarlierWipeFinished,

    // --- encrypted, but the source m_strPath asked to be wiped was kept ----------------------
    KeptChanged,    // it changed while it was read, or the wipe failed
    KeptLinked,     // it has other names (hard links)
    KeptNotMovable, // it may not be removed from its folder
    KeptUnfinished, // removed from its folder, the wipe finishes on the next run there
    KeptInUse,      // another program has it open or locked
    KeptWrittenTo,  // another program opened it for writing while it was zeroed: it is back
    KeptNotDurable, // its .vbn is in place but not known to be on disk (DoneNotDurable)
                    // Encrypted by an earlier run, whose wipe still cannot be finished: what is
                    // left of it waits as m_strOtherPath.
    EarlierWipeUnfinished,

    // --- failed: nothing was written, the source is as it was --------------------------------
    Cancelled, // the user stopped it; nothing to tell
    NoMemory,  // a buffer could not be allocated
               // Encrypting m_strPath:
    MissingOrHidden,
    CannotOpen,
    HardLinked,
    SourceInUse,   // another run holds it locked (encrypting or wiping it)
    SourceChanged, // it changed (or was replaced) while it was read, every time it was read
    UnstorableName,
    ZeroKeyName,
    NoFreeOutputName,
    NoCamouflageName,
    // Writing m_strPath (the source when encrypting, the output when decrypting; m_nError):
    WriteFailed,
    // The output's name m_strPath is longer than the file system allows, or is a folder:
    NameTooLong,
    OutputIsFolder,
    // Decrypting m_strPath:
    ReadFailed,
    TooShort,
    DamagedName,
    WrongPassword,
    StrongWrongPassword,
    StrongTampered,
    StrongUnreadable, // see m_eStrong
                      // Decrypting, the output m_strPath may not be replaced:
    NewerOutput,
    ReadOnlyOutput,
};

// The three ways a file operation can end.
enum class [[nodiscard]] EFileOutcome{
    Failed,     // no output was written; the source is as it was
    Done,       // the output is complete on disk, and the source was wiped when that was asked for
    SourceKept, // the .vbn is complete on disk, but the source asked to be wiped was not (it
                // changed meanwhile, may not be removed, or its wipe waits for the next run)
};

struct [[nodiscard]] CFileResult
{
    EFileCode m_eCode = EFileCode::Done;
    std::string m_strPath{};
    std::string m_strOtherPath{};                    // DoneWrittenBeside, DoneOwnNameBeside
    strong::EStatus m_eStrong = strong::EStatus::Ok; // StrongUnreadable
    int m_nError = 0;                                // WriteFailed: errno when known
    // When the result is not the commit's own (encrypting, the source asked to be wiped was kept;
    // or the commit failed, leaving the older file in the Trash): what committing the output did
    // to a file at its name (DoneOlderTrashed, DoneWrittenBeside), to be told as well.
    std::shared_ptr<const CFileResult> m_pCommitted{};

    EFileOutcome Outcome() const;
    [[nodiscard]] bool Ok() const { return Outcome() != EFileOutcome::Failed; }
};
