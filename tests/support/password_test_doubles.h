// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/remembered_password_store.h"
#include "documents/user_interaction.h"

#include <string>
#include <vector>

// Records what would have been shown to the user.
class CRecordingUi : public IUserInteraction
{
public:
    // ShowNotice and ShowMessage fill separate lists, so a test can tell a notice from a message;
    // status text and the wait cursor are dropped without a trace.
    void ShowNotice(const std::string& text) override { m_notices.push_back(text); }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    // Each question is recorded in the order asked, and every one gets the same answer,
    // m_bAnswerYes, which stays false unless the test sets it.
    bool AskYesNo(const std::string& text) override
    {
        m_questions.push_back(text);
        return m_bAnswerYes;
    }

    std::vector<std::string> m_notices;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    bool m_bAnswerYes = false;
};

// A remembered-password store in memory.
class CFakeStore : public IRememberedPasswordStore
{
public:
    CSecretString StartupPassword() const override { return CSecretString(m_strStartup); }
    std::optional<ELevel> StartupLevel() const override { return m_eStartupLevel; }
    // The password and level are recorded even when m_bSaveWorks is false, so a test can see that
    // a save was tried and then reported as failed.
    bool Save(const CSecretString& password, ELevel level) override
    {
        m_saved.push_back(password.str());
        m_savedLevels.push_back(level);
        return m_bSaveWorks;
    }
    // Each call is counted and clears both the startup password and the startup level, so
    // StartupLevel then yields no value; it always reports success.
    bool Forget() override
    {
        ++m_nForgotten;
        m_strStartup.clear();
        m_eStartupLevel.reset();
        return true;
    }

    std::string m_strStartup;
    std::optional<ELevel> m_eStartupLevel;
    bool m_bSaveWorks = true;
    std::vector<std::string> m_saved;
    std::vector<ELevel> m_savedLevels;
    // Counts calls, not things forgotten: a second Forget with nothing stored still adds one.
    int m_nForgotten = 0;
};
