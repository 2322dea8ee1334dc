#pragma once

#include "secure_buffer.h"
#include "user_interaction.h"

#include <string_view>

class IRememberedPasswordStore;

// Limits of a password, counted in Windows-1252 bytes (one byte per character).
inline constexpr int kPasswordMinChars = 2;
inline constexpr int kPasswordMaxChars = 12;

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

// Level values of the dialog: any non-zero level acts as High.
inline constexpr int kLevelModerate = 0;
inline constexpr int kLevelHigh = 1;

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
    Password, // box 1000
    Confirm,  // box 1001
};

// How the controls look when the dialog opens.
struct CPasswordOpening
{
    bool bHighSelected;         // 1003 selected, else 1002
    bool bLevelEnabled;         // 1002 and 1003
    bool bConfirmEnabled;       // 1001
    bool bRememberVisible;      // 1015
    bool bBinaryOptionsVisible; // 1010 and 1012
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
// exchange; passwords are Windows-1252 bytes.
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
    // The set-up of `caller`. Decrypt Text shows the level of the document's cipher record,
    // `nRecordLevel`; the others ignore it.
    void SetUpFor(EPasswordCaller caller, int nRecordLevel = kLevelHigh);

    // Results after OK (the password is read from m_strPassword).
    [[nodiscard]] int GetLevel() const { return m_nLevel; }
    [[nodiscard]] int GetCamouflage() const { return m_bCamouflage; }
    [[nodiscard]] int GetWipe() const { return m_bWipe; }

    // Opening: fills the prefill and both password fields and says how the controls look.
    [[nodiscard]] CPasswordOpening Open();

    // OK with the two boxes' texts (UTF-8, as typed). Shows the notice of a failed check through
    // `ui`; on success stores the remembered password and the run's choices.
    [[nodiscard]] CPasswordOkResult OnOk(std::string_view utf8Password,
                                         std::string_view utf8Confirm, IUserInteraction& ui);

    // Run-wide state, shared by every dialog of the run.
    static const CSecretString& RememberedPassword() { return s_strRememberedPassword; }
    static int LastCamouflage() { return s_bLastCamouflage; }
    static int LastWipe() { return s_bLastWipe; }
    // The application's store of the remembered password; set once at start-up, may be null.
    static void SetPasswordStore(IRememberedPasswordStore* pStore) { s_pPasswordStore = pStore; }
    // Back to the state of program start (a new run in tests).
    static void ResetRunState();

    bool m_bDecryptMode = false;
    CSecretString m_strPassword;
    CSecretString m_strConfirm;
    int m_bCamouflage;
    int m_bWipe;
    int m_bRemember = 0;
    CSecretString m_strPrefill;
    bool m_bShowBinaryOptions = false;
    int m_nLevel;

private:
    [[nodiscard]] CPasswordOkResult Refuse(EPasswordBox eFocus, bool bClear, bool bSelect);

    static CSecretString s_strRememberedPassword;
    static int s_bLastCamouflage;
    static int s_bLastWipe;
    static IRememberedPasswordStore* s_pPasswordStore;
};
