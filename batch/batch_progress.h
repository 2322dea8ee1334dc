// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/progress.h"

#include <atomic>
#include <cstdint>
#include <string>

// The progress of one batch, written by the thread that does the work and read by the window that
// shows it; the stop request goes the other way. Every member is atomic, so neither side waits.
class CBatchProgress : public IProgress
{
public:
    struct CSnapshot
    {
        int32_t m_nFilesDone = 0;
        int32_t m_nFilesKnown = 0;
        uint64_t m_nBytesDone = 0; // of the file in hand
        uint64_t m_nBytesTotal = 0;
        bool m_bStopRequested = false;
    };

    // IProgress, called by the worker.
    void ReportBytes(uint64_t done, uint64_t total) override;
    [[nodiscard]] bool IsCancelled() const override;
    void BeginFile(const std::string& path) override;

    // The files the batch expects to hand on, before it starts.
    void SetFilesKnown(int32_t count);
    // The batch has ended: the file in hand, if any, is done with.
    void Finish();
    // Esc or Stop: the batch ends after the file in hand.
    void RequestStop();

    [[nodiscard]] CSnapshot Snapshot() const;

private:
    std::atomic<int32_t> m_nFilesStarted{0};
    std::atomic<int32_t> m_nFilesKnown{0};
    std::atomic<uint64_t> m_nBytesDone{0};
    std::atomic<uint64_t> m_nBytesTotal{0};
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bStopRequested{false};
};
