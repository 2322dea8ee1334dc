// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/text_commands.h"
#include "documents/crypt_messages.h"

#include "documents/document_texts.h"
#include "documents/password_dialog.h"
#include "documents/scrivel_doc.h"

#include <QTextDocument>

void EncryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner)
{
    IUserInteraction& ui = doc.UserInteraction();
    // Emptiness is tested first, so an encoded document whose noise was deleted is "empty". A
    // document still loading has text; Encrypt Text waits for the rest.
    if (doc.TextDocument()->isEmpty() && !doc.IsLoading())
    {
        ui.ShowNotice(kDocumentEmptyNotice);
        return;
    }
    if (doc.IsEncoded())
    {
        ui.ShowNotice(kAlreadyEncodedNotice);
        return;
    }
    CPasswordDialog dialog(pDialogOwner, doc.PasswordRunState(), doc.PlainTextLevel(), ui);
    dialog.Entry().SetUpFor(EPasswordCaller::EncryptText, doc.PlainTextLevel());
    if (dialog.exec() != QDialog::Accepted)
        return;
    CWaitCursor wait(ui);
    (void)doc.EncryptText(dialog.Entry().Password(), dialog.Entry().Level());
}

void DecryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner)
{
    IUserInteraction& ui = doc.UserInteraction();
    if (!doc.IsEncoded())
    {
        ui.ShowNotice(kNotEncodedNotice);
        return;
    }
    // At the Strong level a wrong password is detected and loses nothing, so there is nothing
    // to save first.
    if (doc.PathName().isEmpty() && !doc.GetCodeString().IsStrong())
    {
        // A wrong password loses the cipher text; a saved copy allows another attempt. The
        // decryption goes on whether or not the user saves.
        ui.ShowNotice(kNotYetSavedNotice);
        (void)doc.DoSave(QString());
    }
    // A record asking for far more key derivation than usual may be crafted to tie the
    // computer up: the user decides before the password is asked for.
    strong::CKdfParams kdf;
    if (doc.GetCodeString().NeedsCostlyConsent(&kdf))
    {
        if (!ui.AskYesNo(strong::CostlyKdfQuestion(kdf)))
            return;
        doc.GetCodeString().AllowCostlyKdf(true);
    }
    // Decryption always uses the record's level; the dialog only shows it.
    const ELevel recordLevel = doc.GetCodeString().Level();
    CPasswordDialog dialog(pDialogOwner, doc.PasswordRunState(), recordLevel, ui);
    dialog.Entry().SetUpFor(EPasswordCaller::DecryptText, recordLevel);
    if (dialog.exec() != QDialog::Accepted)
        return;
    CWaitCursor wait(ui);
    const CSecretString& password = dialog.Entry().Password();
    if (password.size() >= static_cast<size_t>(kPasswordMinChars))
        (void)doc.DecryptText(password);
}

void DecryptOpenedDocument(CScrivelDoc& doc, QWidget* pDialogOwner)
{
    IUserInteraction& ui = doc.UserInteraction();
    if (!doc.IsEncoded())
        return;
    strong::CKdfParams kdf;
    if (doc.GetCodeString().NeedsCostlyConsent(&kdf))
    {
        if (!ui.AskYesNo(strong::CostlyKdfQuestion(kdf)))
            return;
        doc.GetCodeString().AllowCostlyKdf(true);
    }
    const ELevel recordLevel = doc.GetCodeString().Level();
    // Only the Strong level tells a wrong password; the others decrypt with any.
    while (doc.IsEncoded())
    {
        CPasswordDialog dialog(pDialogOwner, doc.PasswordRunState(), recordLevel, ui);
        dialog.Entry().SetUpFor(EPasswordCaller::DecryptText, recordLevel);
        if (dialog.exec() != QDialog::Accepted)
            return;
        CWaitCursor wait(ui);
        const CSecretString& password = dialog.Entry().Password();
        if (doc.DecryptText(password))
        {
            // A mistyped password is not found out at Moderate and High: the first Save keeps
            // the file it replaces in the Trash, so wrong text saved over it loses nothing.
            if (doc.KeepPasswordForSave(password, recordLevel) && recordLevel != ELevel::Strong)
                doc.KeepNextReplacedFileInTrash();
            return;
        }
    }
}

std::optional<IDocumentPrompts::SNewPassword> AskPasswordToEncrypt(QWidget* pDialogOwner,
                                                                   CPasswordRunState& run,
                                                                   ELevel level,
                                                                   IUserInteraction& ui)
{
    CPasswordDialog dialog(pDialogOwner, run, level, ui);
    dialog.Entry().SetUpFor(EPasswordCaller::EncryptText, level);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return IDocumentPrompts::SNewPassword{dialog.Entry().Password(), dialog.Entry().Level()};
}
