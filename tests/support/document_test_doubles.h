// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_prompts.h"
#include "documents/user_interaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <string>
#include <vector>

// Records what the core tells the user instead of showing it.
class CRecordingUserInteraction : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override
    {
        m_notices.push_back(text);
        if (m_onNotice)
            m_onNotice(text);
    }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void SetStatusText(const std::string& text) override { m_statusTexts.push_back(text); }
    void BeginWaitCursor() override { ++m_nWaitDepth; }
    void EndWaitCursor() override { --m_nWaitDepth; }
    bool AskYesNo(const std::string& text) override
    {
        m_questions.push_back(text);
        return m_bAnswerYes;
    }

    std::vector<std::string> m_notices;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_statusTexts;
    std::vector<std::string> m_questions;
    bool m_bAnswerYes = false;
    int m_nWaitDepth = 0;
    // Runs while a notice is "open", as a user would act then.
    std::function<void(const std::string&)> m_onNotice;
};

// Answers the document's questions from a script and records them.
class CScriptedPrompts : public IDocumentPrompts
{
public:
    QString AskSaveAsPath(const QString& suggestedPath) override
    {
        m_saveAsSuggestions.append(suggestedPath);
        return m_saveAsAnswers.isEmpty() ? QString() : m_saveAsAnswers.takeFirst();
    }
    ESaveChanges AskSaveChanges(const QString& title) override
    {
        m_saveChangesTitles.append(title);
        return m_saveChangesAnswers.isEmpty() ? ESaveChanges::Cancel
                                              : m_saveChangesAnswers.takeFirst();
    }

    std::optional<SNewPassword> AskNewPassword(ELevel level) override
    {
        m_newPasswordLevels.append(level);
        if (m_newPasswordAnswers.isEmpty())
            return std::nullopt;
        return m_newPasswordAnswers.takeFirst();
    }

    QStringList m_saveAsAnswers;
    QList<ESaveChanges> m_saveChangesAnswers;
    // Answers of the new-password dialog in order (none left: Cancel), and the levels it was
    // opened at.
    QList<SNewPassword> m_newPasswordAnswers;
    QList<ELevel> m_newPasswordLevels;
    QStringList m_saveAsSuggestions;
    QStringList m_saveChangesTitles;
};
