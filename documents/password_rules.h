// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "documents/user_interaction.h"
#include "platform/secure_buffer.h"

#include <optional>
#include <string_view>

class IRememberedPasswordStore;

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

// Level values of the dialog, as files store them (encrypt_options.h): Strong is exactly
// kStrongLevel; any other non-zero level acts as High.
inline constexpr int kLevelModerate = LevelValue(ELevel::Moderate);
inline constexpr int kLevelHigh = LevelValue(ELevel::High);

// True for the Strong level, whose passwords are UTF-8 text rather than Windows-1252 bytes.
constexpr bool IsStrongLevel(int nLevel)
{
    return LevelFromValue(nLevel) == ELevel::Strong;
}
// The most characters a password box takes at `nLevel`. At Strong a UTF-16 code unit is at
// least one UTF-8 byte, so no password of kStrongPasswordMaxBytes is cut short; longer ones are
// refused on OK.
constexpr int PasswordBoxLimit(int nLevel)
{
    return IsStrongLevel(nLevel) ? kStrongPasswordMaxBytes : kPasswordMaxChars;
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
    bool bHighSelected;            // 1003 selected (neither Moderate nor Strong)
    bool bLevelEnabled;            // 1002 and 1003
    bool bConfirmEnabled;          // 1001
    bool bRememberVisible;         // 1015
    bool bBinaryOptionsVisible;    // 1010 and 1012
    bool bStrongSelected = false;  // 1005 selected; with neither, 1002
    bool bRememberChecked = false; // 1015 ticked: the remembered password is on offer
};

// What pressing OK did.
struct CPasswordOkResult
{
    bool bAccepted;      // the dialog ends with OK
    bool bClearBoxes;    // both edit boxes are emptied
    bool bSelectText;    // the focused box's text is selected (a box that could not be read)
    EPasswordBox eFocus; // where the focus goes when the dialog stays open
};

// The password dialog's fields and rules, without any window: the dialog class transfers its
// controls into these fields and acts on the results. Field names follow the dialog's data
// exchange; passwords are Windows-1252 bytes, except by the Strong rule (PasswordLevel()), where
// they are the UTF-8 bytes of the text as typed. The remembered password is always Windows-1252
// bytes.
class CPasswordEntry
{
public:
    explicit CPasswordEntry(int nLevel);
    virtual ~CPasswordEntry() = default;
    CPasswordEntry(const CPasswordEntry&) = delete;
    CPasswordEntry& operator=(const CPasswordEntry&) = delete;

    // Set-up before showing.
    void SetLevel(int nLevel) { m_nLevel = nLevel; }
    void ShowBinaryOptions() { m_bShowBinaryOptions = true; }
    void SetDecryptMode() { m_bDecryptMode = true; }
    // The set-up of `caller`. Decrypt Text shows the level of the document's cipher record, and
    // Encrypt Text the level the document's text was decrypted from, `nDocumentLevel` (High for
    // a text that never was encrypted); the others ignore it.
    void SetUpFor(EPasswordCaller caller, int nDocumentLevel = kLevelHigh);

    // Results after OK (the password is read from m_strPassword).
    [[nodiscard]] int GetLevel() const { return m_nLevel; }
    // The level whose rule reads the password and whose form m_strPassword is in: the level
    // shown, except for binary decryption, which reads each file's level from the file and so
    // takes any password of the Strong rule, in the Strong form, while the dialog shows High.
    [[nodiscard]] int PasswordLevel() const { return m_bStrongRule ? kStrongLevel : m_nLevel; }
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
    [[nodiscard]] bool GetCamouflage() const { return m_bCamouflage; }
    [[nodiscard]] bool GetWipe() const { return m_bWipe; }
    // The choices of an encryption: the level shown (LevelFromValue), camouflage and wipe.
    [[nodiscard]] CEncryptOptions EncryptOptions() const
    {
        return {LevelFromValue(m_nLevel), m_bCamouflage, m_bWipe};
    }

    // Opening: fills the prefill and both password fields and says how the controls look.
    [[nodiscard]] CPasswordOpening Open();
    // What the boxes hold at `nLevel` before anything is typed: the remembered password when it
    // was remembered at that level (never when decrypting), else nothing.
    [[nodiscard]] CSecretString PrefillAt(int nLevel) const;
    // The remembered password on offer, with Remember ticked, while the boxes hold it as the
    // dialog put it there: true when it is offered at `nLevel`. Unticking Remember then forgets
    // it. Withdrawn (Remember unticked, nothing forgotten) once the boxes are typed in or the
    // level changes to one it was not remembered at.
    bool OfferRemembered(int nLevel);
    void WithdrawRememberedOffer();

    // OK with the two boxes' texts (UTF-8, as typed), read by the rules of the chosen level.
    // Shows the notice of a failed check through `ui`; on success stores the remembered password
    // and the run's choices.
    [[nodiscard]] CPasswordOkResult OnOk(std::string_view utf8Password,
                                         std::string_view utf8Confirm, IUserInteraction& ui);

    // Run-wide state, shared by every dialog of the run.
    static const CSecretString& RememberedPassword() { return s_strRememberedPassword; }
    // The level the remembered password was remembered at; nullopt when an earlier version kept
    // it without one, which offers it at Moderate and High.
    static std::optional<int> RememberedLevel() { return s_nRememberedLevel; }
    // True when the remembered password is offered at `nLevel`.
    [[nodiscard]] static bool IsRememberedAt(int nLevel);
    static bool LastCamouflage() { return s_bLastCamouflage; }
    static bool LastWipe() { return s_bLastWipe; }
    // The application's store of the remembered password; set once at start-up, may be null.
    static void SetPasswordStore(IRememberedPasswordStore* pStore) { s_pPasswordStore = pStore; }
    // Back to the state of program start (a new run in tests).
    static void ResetRunState();

    bool m_bDecryptMode = false;
    CSecretString m_strPassword;
    CSecretString m_strConfirm;
    bool m_bCamouflage;
    bool m_bWipe;
    bool m_bRemember = false;
    CSecretString m_strPrefill;
    bool m_bShowBinaryOptions = false;
    int m_nLevel;

private:
    bool m_bStrongRule = false;
    // The dialog opened with the remembered password on offer and Remember ticked: an OK with it
    // unticked forgets the password.
    bool m_bRememberOffered = false;

    [[nodiscard]] CPasswordOkResult Refuse(EPasswordBox eFocus, bool bClear, bool bSelect);
    void Remember(IUserInteraction& ui);
    static void Forget();

    static CSecretString s_strRememberedPassword;
    static std::optional<int> s_nRememberedLevel;
    static bool s_bLastCamouflage;
    static bool s_bLastWipe;
    static IRememberedPasswordStore* s_pPasswordStore;
};
