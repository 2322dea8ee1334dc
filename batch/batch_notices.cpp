// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_notices.h"

#include "batch/batch_summary.h"

void CBatchNotices::ShowNotice(const std::string& text)
{
    (void)ShowNoticeOffering(text, kNoMoreNoticesChoice);
}

bool CBatchNotices::ShowNoticeOffering(const std::string& text, const std::string& choice)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_bQuiet)
        {
            ++m_nUnshown;
            return true;
        }
    }
    // The notice holds the batch while it is open, as before; the lock is not held meanwhile.
    const bool bTaken = m_target.ShowNoticeOffering(text, choice);
    const std::lock_guard lock(m_mutex);
    m_bQuiet = m_bQuiet || bTaken;
    return bTaken;
}

void CBatchNotices::ShowMessage(const std::string& text)
{
    if (text == kMemoryShortageText)
        m_target.ShowMessage(text);
    else
        (void)ShowNoticeOffering(text, kNoMoreNoticesChoice);
}

int32_t CBatchNotices::Unshown() const
{
    const std::lock_guard lock(m_mutex);
    return m_nUnshown;
}
