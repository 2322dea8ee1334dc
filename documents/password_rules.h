// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "documents/password_run_state.h"
#include "documents/user_interaction.h"
#include "platform/secure_buffer.h"

#include <string_view>

// Limits of a password, counted in Windows-1252 bytes (one byte per character).
inline constexpr int kPasswordMinChars = 2;
inline constexpr int kPasswordMaxChars = 12;
// At the Strong level a password is any Unicode text, counted in UTF-8 bytes; the least is
// kPasswordMinChars bytes.
inline constexpr int kStrongPasswordMaxBytes = 256;

// The limits label of Moderate and High.
inline constexpr const char* kLegacyLimitsLabel = "(2 characters min. /  12 max.)";
// Notices of the password dialog, exactly as the user sees them.
inline constexpr const char* kInvalidPasswordNotice =
    "The password entered is invalid.     It's either empty or just a single character.";
inline constexpr const char* kConfirmationMissingNotice =
    "Sorry, you must use the password confirmation box.";
inline constexpr const char* kPasswordsDissimilarNotice =
    "Passwords are dissimiliar.    Please try again.";
// The message of a box that holds more than kPasswordMaxChars characters.
inline constexpr const char* kPasswordTooLongMessage = "Please enter no more than 12 characters.";
// Passwords are Windows-1252 bytes so that documents of earlier versions still decrypt; a
// character outside that code page has no byte to give.
inline constexpr const char* kPasswordCharacterNotice =
    "The password holds a character that cannot be used in a password.    Please use only "
    "letters, digits and signs of the Western European (Windows-1252) character set.";
// The message of a box that holds more than kStrongPasswordMaxBytes UTF-8 bytes (Strong level).
inline constexpr const char* kStrongPasswordTooLongMessage =
    "Please enter no more than 256 bytes (a character takes 1 to 4 of them).";
// A Strong password asked to be remembered that the other levels could not use: the remembered
// password is shared by all levels and kept as Windows-1252 text of at most 12 characters.
inline constexpr const char* kStrongPasswordNotRememberedNotice =
    "This password was used but not remembered.    Only a password of 12 characters or fewer "
    "from the Western European (Windows-1252) character set can be remembered.";

// True for the Strong level, whose passwords are UTF-8 text rather than Windows-1252 bytes.
constexpr bool IsStrongLevel(ELevel level)
{
    return level == ELevel::Strong;
}
// The most characters a password box takes at `level`. At Strong a UTF-16 code unit is at least
// one UTF-8 byte, so no password of kStrongPasswordMaxBytes is cut short; longer ones are
// refused on OK.
constexpr int PasswordBoxLimit(ELevel level)
{
    return IsStrongLevel(level) ? kStrongPasswordMaxBytes : kPasswordMaxChars;
}

// The commands that ask for a password, each with its own set-up of the dialog.
enum class EPasswordCaller
{
    EncryptText,
    DecryptText,
    GroupTextEncode,
    BinaryEncryptFiles,
    BinaryDecryptFiles,
    BinaryEncryptFolder,
    BinaryDecryptFolder,
};

enum class EPasswordBox
{
    Password, // the password box (control id 1000)
    Confirm,  // the confirmation box (control id 1001)
};

// How the controls look when the dialog opens.
struct CPasswordOpening
{
    bool bHighSelected = false;         // 1003 selected (neither Moderate nor Strong)
    bool bLevelEnabled = false;         // 1002 and 1003
    bool bConfirmEnabled = false;       // 1001
    bool bRememberVisible = false;      // 1015
    bool bBinaryOptionsVisible = false; // 1010 and 1012
    bool bStrongSelected = false;       // 1005 selected; with neither, 1002
    bool bRememberChecked = false;      // 1015 ticked: the remembered password is on offer
};

// What pressing OK did.
struct CPasswordOkResult
{
    bool bAccepted;      // the dialog ends with OK
    bool bClearBoxes;    // both edit boxes are emptied
    bool bSelectText;    // the focused box's text is selected (a box that could not be read)
    EPasswordBox eFocus; // where the focus goes when the dialog stays open
};

// The password dialog's state and rules, without any window: the dialog moves its controls'
// state in and out through the setters and acts on the results. Passwords are Windows-1252
// bytes, except by the Strong rule (PasswordLevel()), where they are the UTF-8 bytes of the text
// as typed. The remembered password is always Windows-1252 bytes. What the dialogs of a run share
// (the remembered password, the last choices) is in the run state it is given, which must
// outlive it.
class CPasswordEntry
{
public:
    CPasswordEntry(CPasswordRunState& run, ELevel level);
    CPasswordEntry(const CPasswordEntry&) = delete;
    CPasswordEntry& operator=(const CPasswordEntry&) = delete;

    // Set-up before showing.
    void SetLevel(ELevel level) { m_eLevel = level; }
    void ShowBinaryOptions() { m_bShowBinaryOptions = true; }
    void SetDecryptMode() { m_bDecryptMode = true; }
    // The set-up of `caller`. Decrypt Text shows the level of the document's cipher record, and
    // Encrypt Text the level the document's text was decrypted from, `documentLevel` (High for a
    // text that never was encrypted); the others ignore it.
    void SetUpFor(EPasswordCaller caller, ELevel documentLevel = ELevel::High);

    [[nodiscard]] bool IsDecryptMode() const { return m_bDecryptMode; }
    [[nodiscard]] bool ShowsBinaryOptions() const { return m_bShowBinaryOptions; }
    // The level shown, and after OK the level chosen.
    [[nodiscard]] ELevel Level() const { return m_eLevel; }
    // The level whose rule reads the password and whose form Password() is in: the level shown,
    // except for binary decryption, which reads each file's level from the file and so takes any
    // password of the Strong rule, in the Strong form, while the dialog shows High.
    [[nodiscard]] ELevel PasswordLevel() const { return m_bStrongRule ? ELevel::Strong : m_eLevel; }
    // The limits label under the boxes: the rule of the level chosen (Moderate and High keep
    // their text), or the decryption rule (2 to 256 bytes) when the password may open Strong
    // files.
    [[nodiscard]] const char* LimitsText() const;
    // True when OK applies the Strong policy of new passwords (length and strength estimate),
    // so the dialog shows the strength of what is typed.
    [[nodiscard]] bool ShowsStrength() const
    {
        return !m_bDecryptMode && IsStrongLevel(PasswordLevel());
    }

    // The password read on OK, in the form of PasswordLevel(); the confirmation as read (empty
    // when decrypting); what the boxes were filled with on opening.
    [[nodiscard]] const CSecretString& Password() const { return m_strPassword; }
    [[nodiscard]] const CSecretString& Confirmation() const { return m_strConfirm; }
    [[nodiscard]] const CSecretString& Prefill() const { return m_strPrefill; }

    // The check boxes: the run's last choices until set.
    void SetCamouflage(bool bCamouflage) { m_bCamouflage = bCamouflage; }
    void SetWipe(bool bWipe) { m_bWipe = bWipe; }
    void SetRememberPassword(bool bRemember) { m_bRemember = bRemember; }
    [[nodiscard]] bool GetCamouflage() const { return m_bCamouflage; }
    [[nodiscard]] bool GetWipe() const { return m_bWipe; }
    [[nodiscard]] bool RemembersPassword() const { return m_bRemember; }
    // The choices of an encryption: the level shown, camouflage and wipe.
    [[nodiscard]] CEncryptOptions EncryptOptions() const
    {
        return {m_eLevel, m_bCamouflage, m_bWipe};
    }

    // Opening: fills the prefill and both password fields and says how the controls look.
    [[nodiscard]] CPasswordOpening Open();
    // What the boxes hold at `level` before anything is typed: the remembered password when it
    // was remembered at that level (never when decrypting), else nothing.
    [[nodiscard]] CSecretString PrefillAt(ELevel level) const;
    // The remembered password on offer, with Remember ticked, while the boxes hold it as the
    // dialog put it there: true when it is offered at `level`. Unticking Remember then forgets
    // it. Withdrawn (Remember unticked, nothing forgotten) once the boxes are typed in or the
    // level changes to one it was not remembered at.
    bool OfferRemembered(ELevel level);
    void WithdrawRememberedOffer();

    // OK with the two boxes' texts (UTF-8, as typed), read by the rules of the chosen level.
    // Shows the notice of a failed check through `ui`; on success keeps the remembered password
    // and the choices in the run state.
    [[nodiscard]] CPasswordOkResult OnOk(std::string_view utf8Password,
                                         std::string_view utf8Confirm, IUserInteraction& ui);

private:
    [[nodiscard]] CPasswordOkResult Refuse(EPasswordBox eFocus, bool bClear, bool bSelect);
    void KeepRemembered(IUserInteraction& ui);

    CPasswordRunState& m_run;
    ELevel m_eLevel;
    bool m_bDecryptMode = false;
    bool m_bShowBinaryOptions = false;
    bool m_bStrongRule = false;
    CSecretString m_strPassword;
    CSecretString m_strConfirm;
    CSecretString m_strPrefill;
    bool m_bCamouflage;
    bool m_bWipe;
    bool m_bRemember = false;
    // The dialog opened with the remembered password on offer and Remember ticked: an OK with it
    // unticked forgets the password.
    bool m_bRememberOffered = false;
};
