#pragma once

#include "cipher/file_cipher_context.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The loop of the commands that encrypt or decrypt chosen files: status "Processing...", each
// eligible path in order (no ".vbn" in it for encryption, ".vbn" in it for decryption; the
// others are passed over silently), status "Ready". Stops between files when asked to.
struct CSelectionCounts
{
    int32_t m_nAttempted = 0;
    int32_t m_nSucceeded = 0;
    bool m_bStopped = false;
    int32_t m_nSourcesKept = 0; // encrypted, but the source asked to be wiped was not
};

CSelectionCounts EncryptFileSelection(const std::vector<std::string>& paths, int32_t level,
                                      bool camouflage, bool wipe, std::string_view password,
                                      const CFileCipherContext& ctx);
CSelectionCounts DecryptFileSelection(const std::vector<std::string>& paths,
                                      std::string_view password, const CFileCipherContext& ctx);

// How many of `paths` the encrypting (or, forDecryption, the decrypting) loop hands on.
int32_t CountEligibleFiles(const std::vector<std::string>& paths, bool forDecryption);
