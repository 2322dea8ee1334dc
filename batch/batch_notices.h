// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <cstdint>
#include <mutex>

// The user as the files of one batch reach it: each per-file notice offers not to show more of
// them during the batch; once the user takes that, the notices are counted instead of shown, for
// the summary. Everything else goes to `target` unchanged. Lives for one batch.
class CBatchNotices : public IUserInteraction
{
public:
    explicit CBatchNotices(IUserInteraction& target) : m_target(target) {}

    void ShowNotice(const std::string& text) override;
    bool ShowNoticeOffering(const std::string& text, const std::string& choice) override;
    // A file's message (a file that cannot be read, say) is one of its notices; the memory
    // message is always shown as it is.
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override { m_target.SetStatusText(text); }
    void BeginWaitCursor() override { m_target.BeginWaitCursor(); }
    void EndWaitCursor() override { m_target.EndWaitCursor(); }
    bool AskYesNo(const std::string& text) override { return m_target.AskYesNo(text); }

    // Notices the user chose not to see.
    [[nodiscard]] int32_t Unshown() const;

private:
    IUserInteraction& m_target;
    mutable std::mutex m_mutex;
    bool m_bQuiet = false;
    int32_t m_nUnshown = 0;
};
