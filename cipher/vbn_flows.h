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
// or at Strong. Neither wipes: the .vbn is complete on disk when they return Done.
CFileResult EncryptLegacyVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx);
CFileResult EncryptStrongVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& opened, const CEncryptOptions& options,
                             std::string_view password, const CFileCipherContext& ctx);

// Decrypt the .vbn open as `source` (status `status`).
CFileResult DecryptLegacyVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx);
CFileResult DecryptStrongVbn(const std::string& path, const CFileDescriptor& source,
                             const CFileStatus& status, std::string_view password,
                             const CFileCipherContext& ctx);

// Wipes the source of a complete encrypted file if it is still what was read (`enciphered`
// bytes, last written as in `before`); the result says what was not done.
CFileResult WipeEncryptedSource(const std::string& path, const CFileDescriptor& source,
                                const CFileStatus& before, uint64_t enciphered);

// Wipes the source as WipeEncryptedSource once its .vbn was committed with the result
// `committed`: that result when the wipe is done, else the wipe's, carrying `committed` when it
// has something to tell (an older file moved to the Trash, or the .vbn written beside it).
CFileResult WipeAfterCommit(CFileResult committed, const std::string& path,
                            const CFileDescriptor& source, const CFileStatus& before,
                            uint64_t enciphered);

// --- what both flows share ------------------------------------------------------------------

std::unique_ptr<IOutputFile> MakeOutput(const CFileCipherContext& ctx);

// The source's name parts with the folder the output goes into: the context's output folder,
// else the source's own.
CNameParts InOutputFolder(CNameParts parts, const CFileCipherContext& ctx);

// The plain output name in an output folder, where files of different folders may have the
// same name: a .vbn already under it is replaced only when `isOwn` says it is this source's own
// earlier encryption; otherwise the next of "NAME~2.vbn", "NAME~3.vbn", ... that is free or this
// source's own is taken. False when none is.
bool ChooseOutputFolderPath(const std::string& plainPath,
                            const std::function<bool(const std::string&)>& isOwn,
                            std::string& result);

// Done, or why the file at `outputPath` may not be replaced by the decryption of the .vbn of
// status `encrypted`: it is newer, or read-only. Done too when nothing is there, or the .vbn
// itself is (its output then goes beside it).
CFileResult CheckReplaceable(const std::string& outputPath, const CFileStatus& encrypted);

// Gives a complete decrypted output `status` and puts it in place as `outputPath`. A file already
// there with other contents goes to the Trash first (or, with no Trash, stays and the output gets
// a free name beside it); one with the same contents is replaced silently; the encrypted file
// `path` itself is never replaced. On failure the output is discarded and a file that went to the
// Trash is put back (or, when the output took its name after all, told in m_pCommitted).
CFileResult CommitDecrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& encrypted);

// Gives a complete encrypted output `status` and puts it in place as `outputPath`, the name
// chosen for the .vbn of the source `path` (status `source`). A file already there with other
// bytes goes to the Trash first (or, with no Trash, stays and the output gets the next free
// "NAME~2.vbn", "NAME~3.vbn", ... beside it); one with the same bytes (a re-run at a legacy level)
// is replaced silently; the source itself, under another name, is never replaced, and a folder
// under the name makes the commit fail. On failure the output is discarded, a file that went to
// the Trash is put back as for CommitDecrypted, and the result is a failed write of the source's
// .vbn.
CFileResult CommitEncrypted(IOutputFile& output, const CFileStatus& status, const std::string& path,
                            const std::string& outputPath, const CFileStatus& source);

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
