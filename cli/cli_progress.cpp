// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_progress.h"

#include <ostream>

namespace
{
// The flag is at file scope so that the signal handler can set it, and every instance shares it.
volatile std::sig_atomic_t g_bStopRequested = 0;

extern "C" void OnInterrupt(int)
{
    g_bStopRequested = 1;
}

constexpr int kBarWidth = 30;
} // namespace

CCliProgress::CCliProgress(std::ostream& err, bool showBar) : m_err(err), m_bShowBar(showBar)
{
    // The flag is reset so that a stop asked during an earlier run does not cancel this one.
    g_bStopRequested = 0;
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a second Ctrl-C ends the program
    // The previous action is restored in the destructor only when this install succeeded.
    m_bHandlerInstalled = ::sigaction(SIGINT, &action, &m_oldAction) == 0;
}

CCliProgress::~CCliProgress()
{
    Clear();
    if (m_bHandlerInstalled)
        ::sigaction(SIGINT, &m_oldAction, nullptr);
}

void CCliProgress::ReportBytes(uint64_t done, uint64_t total)
{
    if (!m_bShowBar)
        return;
    // A total of 0 shows 100%. With done 3 and total 4 the bar shows 75%, with 75*30/100 = 22
    // cells filled. It is redrawn only when the percentage changes.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent == m_nLastPercent && m_bDrawn)
        return;
    m_nLastPercent = percent;
    const int filled = percent * kBarWidth / 100;
    m_err << "\r[" << std::string(static_cast<size_t>(filled), '#')
          << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << percent << "% "
          << (done >> 20) << " of " << (total >> 20) << " MiB" << std::flush;
    m_bDrawn = true;
}

bool CCliProgress::IsCancelled() const
{
    return g_bStopRequested != 0;
}

void CCliProgress::Clear()
{
    if (!m_bDrawn)
        return;
    // "\r" returns to the start of the line and ESC[K erases it. The last percentage is reset, so
    // the next report draws again.
    m_err << "\r\033[K" << std::flush;
    m_bDrawn = false;
    m_nLastPercent = -1;
}
