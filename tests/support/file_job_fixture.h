// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file operations as the batch commands run them: a work folder, a recording user and a
// context whose results are told to it.
#include "batch/file_job_context.h"
#include "documents/user_interaction.h"
#include "tests/support/file_cipher_fixture.h"

#include <string>
#include <vector>

// Records what the file operations tell the user.
class CRecordingUi : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override { m_notices.push_back(text); }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void SetStatusText(const std::string& text) override { m_status.push_back(text); }
    void BeginWaitCursor() override { ++m_nWaitDepth; }
    void EndWaitCursor() override { --m_nWaitDepth; }

    std::vector<std::string> m_notices;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_status;
    int m_nWaitDepth = 0;
};

class CFileJobTest : public CFileCipherTest
{
protected:
    void TearDown() override { EXPECT_EQ(m_ui.m_nWaitDepth, 0) << "wait cursor left on"; }

    CRecordingUi m_ui;
    CFileJobContext m_ctx{m_ui, nullptr, {}};
};
