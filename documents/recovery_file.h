// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "documents/plain_text.h"
#include "platform/secure_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The recovery file of a document with unsaved changes (docs/formats.md, "Recovery files"): its
// text and what is needed to put it back, sealed with XChaCha20-Poly1305 under the recovery key
// that the desktop's secret store keeps. Nothing of the document, its name included, is readable
// without that key.

inline constexpr size_t kRecoveryKeySize = 32;

// What a recovery file says of its document, besides the text.
struct CRecoveryInfo
{
    int64_t nSavedAt = 0;                  // when it was sealed, seconds since 1970 (UTC)
    std::string strPath;                   // UTF-8; empty for a document that was never saved
    std::string strTitle;                  // the window's title, UTF-8
    CPlainTextFormat format;               // how the file is written
    std::optional<ELevel> eEncryptedLevel; // the level of an encrypted document
};

// Seals `utf8Text` ("\n" line breaks) with `info` under `key` (kRecoveryKeySize bytes) into
// `out`. The plain record is put together in locked memory only. False when no locked memory
// could be had.
[[nodiscard]] bool SealRecovery(const uint8_t* key, const CRecoveryInfo& info,
                                std::string_view utf8Text, std::string& out);
// The same with a given nonce (kRecoveryNonceSize bytes), for known-answer tests only: a nonce
// must never seal twice under one key.
[[nodiscard]] bool SealRecoveryWithNonce(const uint8_t* key, const uint8_t* nonce,
                                         const CRecoveryInfo& info, std::string_view utf8Text,
                                         std::string& out);

enum class [[nodiscard]] ERecoveryStatus{
    Ok,
    NotRecovery, // not a recovery file of this program (another magic, or too short for one)
    Newer,       // a version or algorithm this program does not know
    OtherKey,    // sealed under another recovery key than the one given
    Damaged,     // the seal does not verify, or what it holds is not a recovery record
    NoMemory,    // no locked memory for the opened record
};

// An opened recovery file: its information, and its text in locked memory.
class CRecoveredDocument
{
public:
    CRecoveryInfo info;
    [[nodiscard]] std::string_view Text() const
    {
        return {reinterpret_cast<const char*>(m_payload.data()) + m_nTextOffset, m_nTextSize};
    }
    [[nodiscard]] size_t TextSize() const { return m_nTextSize; }

private:
    friend ERecoveryStatus OpenRecovery(const uint8_t* key, std::string_view bytes,
                                        CRecoveredDocument& out);
    CLockedBuffer m_payload;
    size_t m_nTextOffset = 0;
    size_t m_nTextSize = 0;
};

// Opens `bytes` under `key`. Everything is checked before anything is taken: the magic, version
// and algorithm, the key's identifier (so that a file of another key is told apart from a
// damaged one), the seal, and every field of the record.
[[nodiscard]] ERecoveryStatus OpenRecovery(const uint8_t* key, std::string_view bytes,
                                           CRecoveredDocument& out);

// Why a recovery file could not be restored, for the notice that says so.
[[nodiscard]] const char* RecoveryStatusText(ERecoveryStatus status);

// Layout constants (docs/formats.md).
inline constexpr char kRecoveryMagic[8] = {'S', 'C', 'R', 'V', 'R', 'E', 'C', 'O'};
inline constexpr uint8_t kRecoveryVersion = 1;
inline constexpr uint8_t kRecoveryAlgorithm = 1; // XChaCha20-Poly1305, IETF
inline constexpr size_t kRecoveryKeyIdSize = 16;
inline constexpr size_t kRecoveryNonceSize = 24;
inline constexpr size_t kRecoveryHeaderSize = 8 + 1 + 1 + kRecoveryKeyIdSize + kRecoveryNonceSize;
inline constexpr size_t kRecoveryTagSize = 16;
// Longest path and title a reader takes.
inline constexpr uint32_t kRecoveryMaxPath = 4096;
inline constexpr uint32_t kRecoveryMaxTitle = 1024;

// The key's identifier stored in the header: BLAKE2b-128 keyed with the key, of a fixed label.
void RecoveryKeyId(const uint8_t* key, uint8_t* id);
