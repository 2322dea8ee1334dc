// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_rules.h"

#include "documents/remembered_password_store.h"
#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"

CSecretString CPasswordEntry::s_strRememberedPassword;
std::optional<int> CPasswordEntry::s_nRememberedLevel;
bool CPasswordEntry::s_bLastCamouflage = false;
bool CPasswordEntry::s_bLastWipe = false;
IRememberedPasswordStore* CPasswordEntry::s_pPasswordStore = nullptr;

namespace
{
enum class ETransfer
{
    Done,
    NotCp1252,
    NotUtf8,
    TooLong,
    TooLongForStrong,
};

// Reads one box into its field, written straight into the secret string: Windows-1252 bytes,
// or at the Strong level the UTF-8 bytes as they are.
ETransfer TransferBox(std::string_view utf8, CSecretString& field, int nLevel)
{
    field.Clear();
    if (IsStrongLevel(nLevel))
    {
        // The boxes always give valid UTF-8; anything else never becomes a password.
        if (!IsValidUtf8(utf8))
            return ETransfer::NotUtf8;
        field.str().assign(utf8);
        return field.size() > static_cast<size_t>(kStrongPasswordMaxBytes)
                   ? ETransfer::TooLongForStrong
                   : ETransfer::Done;
    }
    if (!Utf8ToCp1252(utf8, field.str()))
    {
        field.Clear();
        return ETransfer::NotCp1252;
    }
    if (field.size() > static_cast<size_t>(kPasswordMaxChars))
        return ETransfer::TooLong;
    return ETransfer::Done;
}

// Tells the user why a box could not be read; false when it was read.
bool ReportTransferFailure(ETransfer result, IUserInteraction& ui)
{
    switch (result)
    {
    case ETransfer::NotCp1252:
    case ETransfer::NotUtf8:
        ui.ShowNotice(kPasswordCharacterNotice);
        return true;
    case ETransfer::TooLong:
        // The framework's own check of a text limit, shown as a plain message box.
        ui.ShowMessage(kPasswordTooLongMessage);
        return true;
    case ETransfer::TooLongForStrong:
        ui.ShowMessage(kStrongPasswordTooLongMessage);
        return true;
    case ETransfer::Done:
        break;
    }
    return false;
}
} // namespace

CPasswordEntry::CPasswordEntry(int nLevel)
    : m_bCamouflage(s_bLastCamouflage), m_bWipe(s_bLastWipe), m_nLevel(nLevel)
{
    if (s_strRememberedPassword.empty() && s_pPasswordStore != nullptr)
    {
        s_strRememberedPassword = s_pPasswordStore->StartupPassword();
        s_nRememberedLevel = s_pPasswordStore->StartupLevel();
    }
}

void CPasswordEntry::ResetRunState()
{
    s_strRememberedPassword.Clear();
    s_nRememberedLevel.reset();
    s_bLastCamouflage = false;
    s_bLastWipe = false;
    s_pPasswordStore = nullptr;
}

void CPasswordEntry::SetUpFor(EPasswordCaller caller, int nDocumentLevel)
{
    switch (caller)
    {
    case EPasswordCaller::EncryptText:
        // A decrypted text goes back to its own level unless the user chooses another.
        SetLevel(nDocumentLevel);
        break;
    case EPasswordCaller::GroupTextEncode:
        SetLevel(kLevelHigh);
        break;
    case EPasswordCaller::DecryptText:
        SetLevel(nDocumentLevel);
        SetDecryptMode();
        break;
    case EPasswordCaller::BinaryEncryptFiles:
    case EPasswordCaller::BinaryEncryptFolder:
        // Binary encryption suggests the faster level.
        SetLevel(kLevelModerate);
        ShowBinaryOptions();
        break;
    case EPasswordCaller::BinaryDecryptFiles:
    case EPasswordCaller::BinaryDecryptFolder:
        // The level is read from each file; the dialog only shows it. Any file may be Strong,
        // so the password is read by the Strong rule; the batch gives the other levels' files
        // its Windows-1252 form.
        SetLevel(kLevelHigh);
        SetDecryptMode();
        m_bStrongRule = true;
        break;
    }
}

const char* CPasswordEntry::LimitsText() const
{
    if (m_bDecryptMode && IsStrongLevel(PasswordLevel()))
        return kDecryptLimitsLabel;
    return IsStrongLevel(m_nLevel) ? kStrongLimitsLabel : kLegacyLimitsLabel;
}

bool CPasswordEntry::IsRememberedAt(int nLevel)
{
    if (s_strRememberedPassword.empty())
        return false;
    if (!s_nRememberedLevel)
        return !IsStrongLevel(nLevel);
    return LevelFromValue(*s_nRememberedLevel) == LevelFromValue(nLevel);
}

CSecretString CPasswordEntry::PrefillAt(int nLevel) const
{
    // A decryption never starts with the remembered password, and an encryption only at the
    // level it was remembered at: it never goes silently to another level.
    if (m_bDecryptMode || !IsRememberedAt(nLevel))
        return CSecretString();
    return s_strRememberedPassword;
}

bool CPasswordEntry::OfferRemembered(int nLevel)
{
    m_bRememberOffered = !PrefillAt(nLevel).empty();
    m_bRemember = m_bRememberOffered;
    return m_bRememberOffered;
}

void CPasswordEntry::WithdrawRememberedOffer()
{
    m_bRememberOffered = false;
    m_bRemember = false;
}

CPasswordOpening CPasswordEntry::Open()
{
    m_strPrefill = PrefillAt(m_nLevel);
    m_strPassword = m_strPrefill;
    m_strConfirm = m_strPrefill;
    // Remember shows ticked while the remembered password is on offer, so that unticking it is
    // how the user forgets it.
    (void)OfferRemembered(m_nLevel);
    return CPasswordOpening{
        .bHighSelected = m_nLevel != kLevelModerate && !IsStrongLevel(m_nLevel),
        .bLevelEnabled = !m_bDecryptMode,
        .bConfirmEnabled = !m_bDecryptMode,
        .bRememberVisible = !m_bDecryptMode,
        .bBinaryOptionsVisible = m_bShowBinaryOptions,
        .bStrongSelected = IsStrongLevel(m_nLevel),
        .bRememberChecked = m_bRememberOffered,
    };
}

CPasswordOkResult CPasswordEntry::Refuse(EPasswordBox eFocus, bool bClear, bool bSelect)
{
    if (bClear)
    {
        m_strPassword.Clear();
        m_strConfirm.Clear();
    }
    return CPasswordOkResult{
        .bAccepted = false, .bClearBoxes = bClear, .bSelectText = bSelect, .eFocus = eFocus};
}

void CPasswordEntry::Remember(IUserInteraction& ui)
{
    CSecretString cp1252;
    if (!IsStrongLevel(PasswordLevel()))
    {
        cp1252 = m_strPassword;
    }
    else if (!Utf8ToCp1252(m_strPassword.str(), cp1252.str()) ||
             cp1252.size() > static_cast<size_t>(kPasswordMaxChars))
    {
        // Kept as it is, it would come back in the boxes as other characters, or cut short.
        ui.ShowNotice(kStrongPasswordNotRememberedNotice);
        return;
    }
    // Left ticked on the password it offered: nothing new to keep.
    if (m_bRememberOffered && cp1252.str() == s_strRememberedPassword.str())
        return;
    if (s_pPasswordStore != nullptr)
        s_pPasswordStore->Save(cp1252, m_nLevel);
    s_strRememberedPassword = cp1252;
    s_nRememberedLevel = m_nLevel;
}

void CPasswordEntry::Forget()
{
    if (s_pPasswordStore != nullptr)
        (void)s_pPasswordStore->Forget();
    s_strRememberedPassword.Clear();
    s_nRememberedLevel.reset();
}

CPasswordOkResult CPasswordEntry::OnOk(std::string_view utf8Password, std::string_view utf8Confirm,
                                       IUserInteraction& ui)
{
    // Transfer, box by box in tab order; in decryption mode the confirmation is never read.
    const int nRuleLevel = PasswordLevel();
    if (ReportTransferFailure(TransferBox(utf8Password, m_strPassword, nRuleLevel), ui))
        return Refuse(EPasswordBox::Password, false, true);
    if (m_bDecryptMode)
        m_strConfirm.Clear();
    else if (ReportTransferFailure(TransferBox(utf8Confirm, m_strConfirm, nRuleLevel), ui))
        return Refuse(EPasswordBox::Confirm, false, true);

    if (m_strPassword.size() < static_cast<size_t>(kPasswordMinChars))
    {
        ui.ShowNotice(kInvalidPasswordNotice);
        return Refuse(EPasswordBox::Password, true, false);
    }
    if (!m_bDecryptMode)
    {
        if (m_strConfirm.empty())
        {
            ui.ShowNotice(kConfirmationMissingNotice);
            return Refuse(EPasswordBox::Confirm, false, false);
        }
        if (m_strPassword.str() != m_strConfirm.str())
        {
            ui.ShowNotice(kPasswordsDissimilarNotice);
            return Refuse(EPasswordBox::Password, true, false);
        }
    }

    // A new Strong password: long enough, and not very weak unless the user insists.
    if (ShowsStrength())
    {
        const CStrongPasswordVerdict verdict = AssessStrongPassword(m_strPassword.str());
        if (!verdict.bLongEnough)
        {
            ui.ShowNotice(kStrongPasswordTooShortNotice);
            return Refuse(EPasswordBox::Password, false, true);
        }
        if (verdict.eStrength == EPasswordStrength::VeryWeak &&
            !ui.AskYesNo(VeryWeakPasswordQuestion(verdict)))
            return Refuse(EPasswordBox::Password, false, true);
    }

    if (m_bRemember)
        Remember(ui);
    else if (m_bRememberOffered)
        Forget();
    s_bLastCamouflage = m_bCamouflage;
    s_bLastWipe = m_bWipe;
    return CPasswordOkResult{.bAccepted = true,
                             .bClearBoxes = false,
                             .bSelectText = false,
                             .eFocus = EPasswordBox::Password};
}
