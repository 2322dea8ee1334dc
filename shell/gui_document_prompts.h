// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_prompts.h"

class CPasswordRunState;
class IUserInteraction;
class QWidget;

// The document's questions as the editor asks them: the Save As file dialog (default extension
// ".vlt", the document type's filter first), the save-changes message box and the password
// dialog for a text that is only written encrypted.
class CGuiDocumentPrompts : public IDocumentPrompts
{
public:
    explicit CGuiDocumentPrompts(QWidget* pParent = nullptr) : m_pParent(pParent) {}
    void SetParent(QWidget* pParent) { m_pParent = pParent; }
    // Where the password dialog's notices go.
    void SetUserInteraction(IUserInteraction* pUi) { m_pUi = pUi; }
    // What the password dialog shares with the rest of the run.
    void SetPasswordRunState(CPasswordRunState* pPasswords) { m_pPasswords = pPasswords; }

    QString AskSaveAsPath(const QString& suggestedPath) override;
    ESaveChanges AskSaveChanges(const QString& title) override;
    std::optional<SNewPassword> AskNewPassword(ELevel level) override;

private:
    QWidget* m_pParent;
    IUserInteraction* m_pUi = nullptr;
    CPasswordRunState* m_pPasswords = nullptr;
};
