#include "password_rules.h"

#include "remembered_password_store.h"
#include "text_bytes.h"

CSecretString CPasswordEntry::s_strRememberedPassword;
int CPasswordEntry::s_bLastCamouflage = 0;
int CPasswordEntry::s_bLastWipe = 0;
IRememberedPasswordStore* CPasswordEntry::s_pPasswordStore = nullptr;

namespace
{
enum class ETransfer
{
    Done,
    NotCp1252,
    TooLong,
};

// Reads one box into its field as Windows-1252 bytes, written straight into the secret string.
ETransfer TransferBox(std::string_view utf8, CSecretString& field)
{
    field.Clear();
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
        ui.ShowNotice(kPasswordCharacterNotice);
        return true;
    case ETransfer::TooLong:
        // The framework's own check of a text limit, shown as a plain message box.
        ui.ShowMessage(kPasswordTooLongMessage);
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
        s_strRememberedPassword = s_pPasswordStore->StartupPassword();
}

void CPasswordEntry::ResetRunState()
{
    s_strRememberedPassword.Clear();
    s_bLastCamouflage = 0;
    s_bLastWipe = 0;
    s_pPasswordStore = nullptr;
}

void CPasswordEntry::SetUpFor(EPasswordCaller caller, int nRecordLevel)
{
    switch (caller)
    {
    case EPasswordCaller::EncryptText:
    case EPasswordCaller::GroupTextEncode:
        SetLevel(kLevelHigh);
        break;
    case EPasswordCaller::DecryptText:
        SetLevel(nRecordLevel);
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
        // The level is read from each file; the dialog only shows it.
        SetLevel(kLevelHigh);
        SetDecryptMode();
        break;
    }
}

CPasswordOpening CPasswordEntry::Open()
{
    m_strPrefill = s_strRememberedPassword;
    // A decryption never starts with the remembered password.
    if (m_bDecryptMode)
        m_strPrefill.Clear();
    m_strPassword = m_strPrefill;
    m_strConfirm = m_strPrefill;
    return CPasswordOpening{
        .bHighSelected = m_nLevel != kLevelModerate,
        .bLevelEnabled = !m_bDecryptMode,
        .bConfirmEnabled = !m_bDecryptMode,
        .bRememberVisible = !m_bDecryptMode,
        .bBinaryOptionsVisible = m_bShowBinaryOptions,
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

CPasswordOkResult CPasswordEntry::OnOk(std::string_view utf8Password, std::string_view utf8Confirm,
                                       IUserInteraction& ui)
{
    // Transfer, box by box in tab order; in decryption mode the confirmation is never read.
    if (ReportTransferFailure(TransferBox(utf8Password, m_strPassword), ui))
        return Refuse(EPasswordBox::Password, false, true);
    if (m_bDecryptMode)
        m_strConfirm.Clear();
    else if (ReportTransferFailure(TransferBox(utf8Confirm, m_strConfirm), ui))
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

    if (m_bRemember == 1)
    {
        if (s_pPasswordStore != nullptr)
            s_pPasswordStore->Save(m_strPassword);
        s_strRememberedPassword = m_strPassword;
    }
    s_bLastCamouflage = m_bCamouflage;
    s_bLastWipe = m_bWipe;
    return CPasswordOkResult{.bAccepted = true,
                             .bClearBoxes = false,
                             .bSelectText = false,
                             .eFocus = EPasswordBox::Password};
}
