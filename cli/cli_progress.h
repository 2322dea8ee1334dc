// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/progress.h"

#include <csignal>
#include <cstdint>
#include <iosfwd>

// The file commands' progress on a terminal: one line on standard error, redrawn as the
// percentage changes, and Ctrl-C as the stop request. The first Ctrl-C asks the operation to
// stop cleanly (the current file is abandoned without a partial output, the rest is left alone);
// a second one ends the program at once.
class CCliProgress : public IProgress
{
public:
    CCliProgress(std::ostream& err, bool showBar);
    ~CCliProgress() override;
    CCliProgress(const CCliProgress&) = delete;
    CCliProgress& operator=(const CCliProgress&) = delete;

    void ReportBytes(uint64_t done, uint64_t total) override;
    [[nodiscard]] bool IsCancelled() const override;
    // Removes the bar so that a notice starts on a clean line.
    void Clear();

private:
    std::ostream& m_err;
    bool m_bShowBar;
    bool m_bDrawn = false;
    int m_nLastPercent = -1;
    struct sigaction m_oldAction
    {
    };
    bool m_bHandlerInstalled = false;
};
