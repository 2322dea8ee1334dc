// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "platform/clock.h"
#include "platform/text_bytes.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Outcome of the record's operations that can fail; CodeStringMessage (documents/crypt_messages.h)
// gives the user's text.
enum class [[nodiscard]] ECodeStringStatus{
    Ok,
    NoMemoryToEncrypt, // the word array for encryption could not be allocated
    NoMemoryToLoad,    // the word array for loading could not be allocated
    TextTooLong,       // more characters than a 32-bit count can record
    Truncated,         // the data ends before the words its count asks for
    // Strong level only:
    WrongPassword,    // the password is wrong or the record was changed; nothing was decrypted
    Tampered,         // the record was changed or cut after it was encrypted
    Unsupported,      // written by a newer version or in an unknown format
    NoMemoryForKey,   // the key derivation could not get its memory
    OldStrongVersion, // the first Strong format, without key commitment: never opened
    NotATextDocument, // a Strong binary-encrypted file (.vbn), not a text document
    TooCostly,        // asks for more key derivation than the program ever does
    CostlyRefused,    // asks for more than 4x the usual key derivation; not agreed to
    BadCost,          // asks for less key derivation than Argon2id takes: damaged
};

namespace strong
{
class CKeys;
struct CKdfParams;
} // namespace strong

// The text cipher record: one signed 16-bit word per character, the count of words and the
// security level (0 Moderate, anything else High). Its stored form is the whole of a .vlt
// file: level (4 bytes), count (4 bytes), then the words, all little-endian.
// At the Strong level (2) the record holds a sealed image instead of words (strong_format.h):
// the count is then the number of text bytes sealed in it, and the image is the stored form.
class CCodeString
{
public:
    explicit CCodeString(int32_t level = 1) : m_nLevel(level) {}
    virtual ~CCodeString() = default;
    CCodeString(const CCodeString&) = delete;
    CCodeString& operator=(const CCodeString&) = delete;

    void SetLevel(int32_t level) { m_nLevel = level; }
    // The number the record stores, kept as it was read (any number but 0 and 2 acts as High).
    [[nodiscard]] int32_t GetLevel() const { return m_nLevel; }
    // The level the stored number stands for.
    [[nodiscard]] ELevel Level() const { return LevelFromValue(m_nLevel); }
    // Number of words; non-zero exactly when the record holds a cipher text.
    [[nodiscard]] uint32_t GetCount() const { return m_nCount; }
    [[nodiscard]] bool IsEncoded() const { return m_nCount != 0 || !m_strSealed.empty(); }
    [[nodiscard]] bool IsStrong() const { return !m_strSealed.empty(); }
    // The words, or null before the first encryption or load.
    [[nodiscard]] const int16_t* Words() const { return m_pWords.get(); }

    // Encrypts the text in `text` up to its first zero byte (or its end: nothing past the span is
    // read) and overwrites each character with a noise byte drawn from a generator seeded with
    // `clock()`; the zero byte and what follows it stay. In Windows-1252 text the byte 0xB7 is
    // stored as '*'; in UTF-8 text it is part of a character and stays. On failure the text and
    // the record are untouched. At the Strong level the text's bytes are sealed as they are (no
    // middle-dot rule), with `keys` when given (one key derivation for a batch of texts), else
    // with keys of its own.
    [[nodiscard]] ECodeStringStatus Encrypt(std::string_view password, std::span<char> text,
                                            ETextEncoding encoding, const ClockFunction& clock,
                                            strong::CKeys* keys = nullptr);

    // Writes the decrypted text and its terminator into the first GetCount() + 1 bytes of `out`
    // (a shorter span is a caller's fault: it stops the program in a checked build, never writes
    // past the span) and empties the record. At Moderate and High a wrong password is not
    // detected and the result is always Ok. At Strong a wrong password or a changed record is
    // detected: the record stays as it was and `out` is left untouched.
    [[nodiscard]] ECodeStringStatus Decrypt(std::string_view password, std::span<char> out,
                                            strong::CKeys* keys = nullptr);
    // A Strong record asking for more than 4 times the usual key derivation work (see
    // strong::NeedsConsent) is only opened by Decrypt without `keys` once this is set.
    void AllowCostlyKdf(bool allow) { m_bAllowCostlyKdf = allow; }
    // True for a loaded Strong record whose cost needs the user's consent; its cost goes to
    // `kdf` when given.
    bool NeedsCostlyConsent(strong::CKdfParams* kdf = nullptr) const;

    // The stored form, replacing the contents of `bytes`.
    void StoreTo(std::string& bytes) const;
    // Reads the stored form. Bytes after the words are ignored. On failure the record is left
    // empty (count 0, no words, level as before), so it can never be decrypted from missing
    // words, and nothing larger than the data can hold is ever allocated.
    [[nodiscard]] ECodeStringStatus LoadFrom(std::string_view bytes);
    // The same from a stream that holds `size` bytes from its current position.
    [[nodiscard]] ECodeStringStatus LoadFrom(std::istream& in, uint64_t size);

    static constexpr size_t kHeaderSize = 8;
    // Key factor of a stream value: 0 to 254.
    static int32_t FactorOf(int32_t streamValue) { return (streamValue / 100) % 255; }

protected:
    // Null when the memory is not there. Tests override it to simulate a shortage.
    virtual int16_t* AllocateWords(size_t count);

private:
    // Word arrays come from AllocateWords, which uses new[] (nothrow).
    using CWords = std::unique_ptr<int16_t[]>;

    void Clear();
    [[nodiscard]] ECodeStringStatus EncryptStrong(std::string_view password, std::span<char> text,
                                                  const ClockFunction& clock, strong::CKeys* keys);
    ECodeStringStatus DecryptStrong(std::string_view password, std::span<char> out,
                                    strong::CKeys* keys);
    [[nodiscard]] ECodeStringStatus LoadStrong(std::string image);
    // `size`: the whole stored form's, header included.
    [[nodiscard]] ECodeStringStatus LoadWords(std::span<const uint8_t, kHeaderSize> header,
                                              uint64_t size, std::istream* in,
                                              std::string_view bytes);

    CWords m_pWords;
    uint32_t m_nCount = 0;
    int32_t m_nLevel;
    std::string m_strSealed; // the Strong image, or empty
    bool m_bAllowCostlyKdf = false;
};
