// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/code_string.h"
#include "cipher/encrypt_options.h"
#include "cipher/strong_format.h"
#include "documents/document.h"
#include "platform/clock.h"
#include "platform/secure_buffer.h"

#include <memory>
#include <optional>
#include <string>

class CPasswordRunState;

// The editor's document. It holds plain text, which its views show, or a cipher text in its
// text cipher record; it is encoded exactly when the record holds cipher text, and its views
// then show noise of the cipher text's length. A plain document is written as the bytes of its
// text, an encoded one always as an encrypted text document (.vlt); a Strong one is readable and
// writable by its owner only (0600).
class CScrivelDoc : public CDocument
{
    Q_OBJECT

public:
    // `passwords` is what the run's password dialogs share; it must outlive the document.
    CScrivelDoc(IUserInteraction& ui, IDocumentPrompts& prompts, CPasswordRunState& passwords,
                QObject* parent = nullptr);

    bool OnNewDocument() override;
    [[nodiscard]] bool OnOpenDocument(const QString& path) override;
    [[nodiscard]] bool OnSaveDocument(const QString& path) override;
    // Save: an encoded document read from a plain name is saved under that name with ".vlt".
    void OnFileSave() override;

    CCodeString& GetCodeString() { return m_codeString; }
    [[nodiscard]] const CCodeString& GetCodeString() const { return m_codeString; }
    [[nodiscard]] bool IsEncoded() const { return m_codeString.IsEncoded(); }
    // The state the password dialogs of the document's commands share with the rest of the run.
    [[nodiscard]] CPasswordRunState& PasswordRunState() const { return m_passwords; }

    // The document's text, as bytes in its own encoding and line breaks, becomes the record's
    // cipher text at `level` (the 0xB7 rule applies to Windows-1252 text only), sealed at the
    // Strong level; the views show noise. The path and the modified flag stay as they were.
    // Refuses nothing: callers check emptiness and the encoded state first. False after the user
    // has been told why. At Strong, `keys` made from `password` are used when given (a batch of
    // documents then runs the key derivation once); without them the document makes its own, at
    // the cost SetStrongKdf set.
    [[nodiscard]] bool EncryptText(const CSecretString& password, ELevel level,
                                   strong::CKeys* keys = nullptr);
    // The record's cipher text back into the text, at the record's own level. At Moderate and
    // High a wrong password is not detected: the text is then wrong, and the record is empty all
    // the same. At Strong a wrong password (or a changed record) is told to the user and the
    // document stays encoded, its record and noise as they were.
    [[nodiscard]] bool DecryptText(const CSecretString& password);
    // The level Encrypt Text starts at: the level of the record the text was last decrypted
    // from, so that nothing lowers a document's level unless the user chooses it; High for a
    // text that never was encrypted.
    [[nodiscard]] ELevel PlainTextLevel() const { return m_eDecryptedFromLevel; }

    // Encrypts the text and saves it as the .vlt beside the document's file (the name cut before
    // its last '.', or the whole name when it has none, plus ".vlt"), which becomes the
    // document's path. False when the document has no path or either step failed.
    [[nodiscard]] bool EncryptAndSaveAsVlt(const CSecretString& password, ELevel level);

    // A .vlt opened and decrypted in one step: from now on Save encrypts the text again, at
    // `level` (the level of the record it came from) with `password`, and writes the
    // .vlt, while the document goes on showing its text. The password is kept in locked memory.
    // False after telling the user when there is no memory for it.
    [[nodiscard]] bool KeepPasswordForSave(const CSecretString& password, ELevel level);
    // A text that may only be written encrypted, without its password (restored from a recovery
    // file of an encrypted document): Save asks for a password first, starting at `level`.
    void RequirePasswordForSave(ELevel level);
    // True while Save writes the text encrypted (after one of the two calls above).
    [[nodiscard]] bool SavesEncrypted() const { return m_eResave != EResave::None; }
    [[nodiscard]] bool NeedsPasswordForSave() const { return m_eResave == EResave::NeedsPassword; }
    // The level of the encrypted document this text came from (by a decryption, or a recovery
    // of one); nullopt for a text that is plain on disk or was never saved.
    [[nodiscard]] std::optional<ELevel> EncryptedLevel() const { return m_eEncryptedLevel; }

    // A text restored from a recovery file: `utf8` as an unsaved change of a document at
    // `path` (empty: untitled, shown as `title`), written in `format`; `encryptedLevel` is set
    // for an encrypted document, which then needs a password to be saved. The text is put in as
    // the document's whole text (no undo leads back from it).
    void RestoreRecoveredText(const QString& utf8, const QString& path, const QString& title,
                              const CPlainTextFormat& format, std::optional<ELevel> encryptedLevel);
    [[nodiscard]] const CPlainTextFormat& Format() const { return m_format; }

    // The clock that seeds the noise; tests fix it.
    void SetClock(ClockFunction clock) { m_clock = std::move(clock); }
    // The key derivation cost of texts encrypted at the Strong level; tests make it cheap.
    void SetStrongKdf(strong::CKdfParams kdf) { m_strongKdf = kdf; }

    // A path names an encrypted text document when it contains ".vlt" anywhere (case-sensitive).
    static bool IsEncryptedName(const std::string& path);

signals:
    // Encrypt Text, Decrypt Text and opening replace the whole text: before, and after, which
    // lets the views show noise or text as the document now is.
    void TextReplacing();
    void TextReplaced();

private:
    [[nodiscard]] bool OpenEncryptedDocument(const QString& path);
    [[nodiscard]] bool SaveEncodedDocument(const QString& path);
    // Writes the record as the file `path`, atomically.
    [[nodiscard]] bool StoreCodeString(const QString& path);
    // Replaces the views' text without touching the modified flag; no undo leads back.
    void ReplaceText(const std::string& utf8);
    void ReplaceText(const QString& text);
    // Save of a text that is written encrypted (SavesEncrypted()) under a .vlt name.
    [[nodiscard]] bool SaveTextEncrypted(const QString& path);
    void ForgetSavePassword();
    // The open checks made once the file has been read as text: false refuses the file.
    [[nodiscard]] bool CheckOpenedFile(const QString& path);

    CPasswordRunState& m_passwords;
    CCodeString m_codeString{1};
    ClockFunction m_clock = SystemSecondsNow;
    strong::CKdfParams m_strongKdf = strong::DefaultKdf();
    uint64_t m_nLoadedTextBytes = 0;
    ELevel m_eDecryptedFromLevel = ELevel::High;

    enum class EResave
    {
        None,
        Keyed,         // the password of the one-step open is kept
        NeedsPassword, // a recovered encrypted text: Save asks for one
    };
    EResave m_eResave = EResave::None;
    ELevel m_eResaveLevel = ELevel::High;
    CLockedBuffer m_resavePassword;
    size_t m_nResavePasswordSize = 0;
    // Strong keys made once from the kept password, so that each Save derives no key again.
    std::unique_ptr<strong::CKeys> m_pResaveKeys;
    std::optional<ELevel> m_eEncryptedLevel;
};
