// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "cipher/file_cipher_context.h"
#include "cipher/file_result.h"

#include <cstdint>
#include <string>
#include <string_view>

// The binary-encrypted file (.vbn): 4-byte little-endian level, 50-byte name field, 6-byte
// extension field, then the source's bytes XOR the key table in little-endian pairs.
inline constexpr size_t kVbnHeaderSize = 60;
inline constexpr size_t kVbnNameField = 50;
inline constexpr size_t kVbnExtensionField = 6;
inline constexpr size_t kVbnMaxName = kVbnNameField - 1;
inline constexpr size_t kVbnMaxExtension = kVbnExtensionField - 1;

// Encrypts one file into a .vbn beside it (or in ctx.m_strOutputFolder); with options.m_bWipe,
// once the .vbn is complete on disk the source is moved to a hidden name in its own folder,
// zeroed and deleted (wipe.h), so that no interruption leaves a damaged file under its name. A
// file with other hard links is refused when it is to be wiped. The .vbn never replaces another
// source's .vbn (a camouflaged name is taken only when it is free or holds this source's own
// encryption). A file at the chosen name with other bytes is moved to the user's Trash first, or,
// when there is no Trash for it, kept while the .vbn gets a free name beside it ("NAME~2.vbn");
// the same bytes are replaced silently. Tells nobody: the result says what happened.
[[nodiscard]] CFileResult EncryptBinaryFile(const std::string& path, const CEncryptOptions& options,
                                            std::string_view password,
                                            const CFileCipherContext& ctx);

// Decrypts one .vbn into the stored name in the .vbn's folder (or ctx.m_strOutputFolder); the
// .vbn stays. A file of that name with other contents is moved to the user's Trash first
// (trash.h), or, when there is no Trash for it, kept while the result gets a free name beside it
// ("name (2).ext"); the .vbn itself is never replaced by its output.
[[nodiscard]] CFileResult DecryptBinaryFile(const std::string& path, std::string_view password,
                                            const CFileCipherContext& ctx);

// A path counts as binary-encrypted when it holds ".vbn" anywhere (case-sensitive).
bool IsBinaryEncryptedPath(const std::string& path);

// The file name split as the cipher stores it: the extension starts at the last dot unless
// that dot is the name's first character, and keeps its dot.
struct CNameParts
{
    std::string m_strFolder; // up to and including the last '/', or empty
    std::string m_strBase;
    std::string m_strExtension;
};
CNameParts SplitPath(const std::string& path);

// folder + base + "_" + extension + ".vbn", or folder + name + ".vbn" without an extension.
std::string PlainEncryptedPath(const CNameParts& parts);
