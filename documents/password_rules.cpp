// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_rules.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"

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
ETransfer TransferBox(std::string_view utf8, CSecretString& field, ELevel level)
{
    field.Clear();
    if (IsStrongLevel(level))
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

CPasswordEntry::CPasswordEntry(CPasswordRunState& run, ELevel level)
    : m_run(run), m_eLevel(level), m_bCamouflage(run.LastCamouflage()), m_bWipe(run.LastWipe())
{
    m_run.TakeStartupPassword();
}

void CPasswordEntry::SetUpFor(EPasswordCaller caller, ELevel documentLevel)
{
    switch (caller)
    {
    case EPasswordCaller::EncryptText:
        // A decrypted text goes back to its own level unless the user chooses another.
        SetLevel(documentLevel);
        break;
    case EPasswordCaller::GroupTextEncode:
        SetLevel(ELevel::High);
        break;
    case EPasswordCaller::DecryptText:
        SetLevel(documentLevel);
        SetDecryptMode();
        break;
    case EPasswordCaller::BinaryEncryptFiles:
    case EPasswordCaller::BinaryEncryptFolder:
        // Binary encryption suggests the faster level.
        SetLevel(ELevel::Moderate);
        ShowBinaryOptions();
        break;
    case EPasswordCaller::BinaryDecryptFiles:
    case EPasswordCaller::BinaryDecryptFolder:
        // The level is read from each file; the dialog only shows it. Any file may be Strong,
        // so the password is read by the Strong rule; the batch gives the other levels' files
        // its Windows-1252 form.
        SetLevel(ELevel::High);
        SetDecryptMode();
        m_bStrongRule = true;
        break;
    }
}

const char* CPasswordEntry::LimitsText() const
{
    if (m_bDecryptMode && IsStrongLevel(PasswordLevel()))
        return kDecryptLimitsLabel;
    return IsStrongLevel(m_eLevel) ? kStrongLimitsLabel : kLegacyLimitsLabel;
}

CSecretString CPasswordEntry::PrefillAt(ELevel level) const
{
    // A decryption never starts with the remembered password, and an encryption only at the
    // level it was remembered at: it never goes silently to another level.
    if (m_bDecryptMode || !m_run.IsRememberedAt(level))
        return CSecretString();
    return m_run.RememberedPassword();
}

bool CPasswordEntry::OfferRemembered(ELevel level)
{
    m_bRememberOffered = !PrefillAt(level).empty();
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
    m_strPrefill = PrefillAt(m_eLevel);
    m_strPassword = m_strPrefill;
    m_strConfirm = m_strPrefill;
    // Remember shows ticked while the remembered password is on offer, so that unticking it is
    // how the user forgets it.
    (void)OfferRemembered(m_eLevel);
    return CPasswordOpening{
        .bHighSelected = m_eLevel == ELevel::High,
        .bLevelEnabled = !m_bDecryptMode,
        .bConfirmEnabled = !m_bDecryptMode,
        .bRememberVisible = !m_bDecryptMode,
        .bBinaryOptionsVisible = m_bShowBinaryOptions,
        .bStrongSelected = IsStrongLevel(m_eLevel),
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

void CPasswordEntry::KeepRemembered(IUserInteraction& ui)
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
    if (m_bRememberOffered && cp1252.str() == m_run.RememberedPassword().str())
        return;
    m_run.Remember(cp1252, m_eLevel);
}

CPasswordOkResult CPasswordEntry::OnOk(std::string_view utf8Password, std::string_view utf8Confirm,
                                       IUserInteraction& ui)
{
    // Transfer, box by box in tab order; in decryption mode the confirmation is never read.
    const ELevel ruleLevel = PasswordLevel();
    if (ReportTransferFailure(TransferBox(utf8Password, m_strPassword, ruleLevel), ui))
        return Refuse(EPasswordBox::Password, false, true);
    if (m_bDecryptMode)
        m_strConfirm.Clear();
    else if (ReportTransferFailure(TransferBox(utf8Confirm, m_strConfirm, ruleLevel), ui))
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
        KeepRemembered(ui);
    else if (m_bRememberOffered)
        m_run.Forget();
    m_run.KeepChoices(m_bCamouflage, m_bWipe);
    return CPasswordOkResult{.bAccepted = true,
                             .bClearBoxes = false,
                             .bSelectText = false,
                             .eFocus = EPasswordBox::Password};
}
