// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces of binary_cipher.cpp's two operations, shared by the legacy flow (vbn_legacy.cpp),
// the Strong flow (vbn_strong.cpp) and the source wipe (source_wipe.cpp). Not for other modules.

#include "cipher/binary_cipher.h"
#include "cipher/output_file.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Alternative output names tried when the first one belongs to another source.
inline constexpr int kMaxOutputNameTries = 1000;

// --- the flows ------------------------------------------------------------------------------

// Encrypt the source open as `source` (status `opened`, checked by the caller) at a legacy level
// or at Strong, and wipe it when the options ask for it (CommitAndWipe).
CFileResult EncryptLegacyVbn(const std::string& path, CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx);
CFileResult EncryptStrongVbn(const std::string& path, CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx);

// Decrypt the .vbn open as `source` (status `status`).
CFileResult DecryptLegacyVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx);
CFileResult DecryptStrongVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx);

// True while the source open as `source` is still what was read: `enciphered` bytes, the size,
// last write and last change of `opened`, and still the file under `path`. Checked just before
// an encrypted file is committed: bytes that no longer match the source are never committed.
bool SourceIsAsRead(const std::string& path, const CFileDescriptor& source,
                    const CFileStatus& opened, uint64_t enciphered);

// Wipes the source of a complete encrypted file if it is still what was read (status `before`,
// platform/wipe.h); the result says what was not done. `source` is closed.
CFileResult WipeEncryptedSource(const std::string& path, CFileDescriptor& source,
                                const CFileStatus& before);

// Puts the complete encrypted output of the source `path` in place as `outputPath`
// (CommitEncrypted) if the source is still what was read (`opened`, `enciphered` bytes), else
// discards it (SourceChanged); then wipes the source when `wipe` asks for it and the .vbn is known
// to be on disk. The result is the commit's when the wipe is done, else the wipe's, carrying the
// commit's when it has something to tell.
CFileResult CommitAndWipe(IOutputFile& output, const CFileStatus& outputStatus,
                          const std::string& path, const std::string& outputPath,
                          CFileDescriptor& source, const CFileStatus& opened, uint64_t enciphered,
                          bool wipe, const std::function<bool(std::string&)>* choose);

// --- what both flows share ------------------------------------------------------------------

std::unique_ptr<IOutputFile> MakeOutput(const CFileCipherContext& ctx);

// The source's name parts with the folder the output goes into: the context's output folder,
// else the source's own.
CNameParts InOutputFolder(CNameParts parts, const CFileCipherContext& ctx);

// The plain output name in an output folder, where files of different folders may have the
// same name: a .vbn already under it is replaced only when `isOwn` says it is this source's own
// earlier encryption; otherwise the next of "NAME~2.vbn", "NAME~3.vbn", ... that is free or this
// source's own is taken. NoFreeOutputName when none is.
CResult<std::string, EFileCode>
ChooseOutputFolderPath(const std::string& plainPath,
                       const std::function<bool(const std::string&)>& isOwn);

// Done, or why the file at `outputPath` may not be replaced by the decryption of the .vbn of
// status `encrypted`: it is newer, read-only or a folder, or its name could not be looked at.
// Done too when nothing is there, or the .vbn itself is (its output then goes beside it).
CFileResult CheckReplaceable(const std::string& outputPath, const CFileStatus& encrypted);

// Gives a complete decrypted output `status` and puts it in place as `outputPath`, never replacing
// a file (as CommitEncrypted). A file there that CheckReplaceable refuses is told so; one with
// other contents goes to the Trash first (or, with no Trash, stays and the output gets a free name
// "NAME (2).ext" beside it); one with the same contents stays; the encrypted file `path` itself
// is never replaced. On failure the output is discarded and a file that went to the
// Trash is put back (or, when the output took its name after all, told in m_pCommitted).
CFileResult CommitDecrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& encrypted);

// Gives a complete encrypted output `status` and puts it in place as `outputPath`, the name
// chosen for the .vbn of the source `path` (status `source`). Nothing is ever replaced: the name
// is looked at and the output renamed without replacing, as often as another program takes the
// name in between. A file there with other bytes goes to the Trash first (or, with no Trash, stays
// and the output gets the next free "NAME~2.vbn", "NAME~3.vbn", ... beside it); one with the same
// bytes (a re-run at a legacy level) stays as the .vbn; the source itself, under another name,
// stays too; a folder, or a name that cannot be looked at, fails. A name chosen among others
// (`choose`, not null) that another source's file took is chosen again. On failure the output is
// discarded, a file that went to the Trash is put back as for CommitDecrypted, and the result is a
// failed write of the source's .vbn.
CFileResult CommitEncrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& source,
                            const std::function<bool(std::string&)>* choose);

// Decrypts the .vbn `path` (status `encrypted`) into its stored name `fileName` in the output
// folder: checks that a file there may be replaced, opens the output, runs `pass` into it, and
// commits it with `outputStatus` when the pass is Done; a failed pass is discarded.
CFileResult DecryptInto(const std::string& path, const std::string& fileName,
                        const CFileStatus& encrypted, const CFileStatus& outputStatus,
                        const CFileCipherContext& ctx,
                        const std::function<EFileCode(IOutputFile&)>& pass);

// Discards the output of a pass that ended with `code` (anything but Done): a failed write
// concerns `writePath`, every other failure (a failed read, a chunk that did not verify)
// `readPath`.
CFileResult DiscardFailedPass(IOutputFile& output, EFileCode code, const std::string& readPath,
                              const std::string& writePath);

// What a failed encrypting pass tells: a stop or a memory shortage as such, anything else as a
// failed write of the source's .vbn.
EFileCode EncryptingPassCode(EFileCode passCode);
