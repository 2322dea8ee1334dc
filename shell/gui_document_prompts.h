// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_prompts.h"

class QWidget;

// The document's questions as the editor asks them: the Save As file dialog (default extension
// ".vlt", the document type's filter first) and the save-changes message box.
class CGuiDocumentPrompts : public IDocumentPrompts
{
public:
    explicit CGuiDocumentPrompts(QWidget* pParent = nullptr) : m_pParent(pParent) {}
    void SetParent(QWidget* pParent) { m_pParent = pParent; }

    QString AskSaveAsPath(const QString& suggestedPath) override;
    ESaveChanges AskSaveChanges(const QString& title) override;

private:
    QWidget* m_pParent;
};
