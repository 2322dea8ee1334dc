// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_progress.h"

#include <algorithm>

void CBatchProgress::ReportBytes(uint64_t done, uint64_t total)
{
    m_nBytesTotal.store(total, std::memory_order_relaxed);
    m_nBytesDone.store(done, std::memory_order_relaxed);
}

bool CBatchProgress::IsCancelled() const
{
    return m_bStopRequested.load(std::memory_order_relaxed);
}

void CBatchProgress::BeginFile(const std::string& /*path*/)
{
    m_nBytesDone.store(0, std::memory_order_relaxed);
    m_nBytesTotal.store(0, std::memory_order_relaxed);
    m_nFilesStarted.fetch_add(1, std::memory_order_relaxed);
}

void CBatchProgress::SetFilesKnown(int32_t count)
{
    m_nFilesKnown.store(count, std::memory_order_relaxed);
}

void CBatchProgress::Finish()
{
    m_bFinished.store(true, std::memory_order_relaxed);
}

void CBatchProgress::RequestStop()
{
    m_bStopRequested.store(true, std::memory_order_relaxed);
}

CBatchProgress::CSnapshot CBatchProgress::Snapshot() const
{
    CSnapshot snapshot;
    const int32_t started = m_nFilesStarted.load(std::memory_order_relaxed);
    // A file counts as done once the next one starts, or the batch ends.
    snapshot.m_nFilesDone =
        m_bFinished.load(std::memory_order_relaxed) ? started : std::max(0, started - 1);
    // Files that appear while a folder is walked are known once they are reached.
    snapshot.m_nFilesKnown = std::max(m_nFilesKnown.load(std::memory_order_relaxed), started);
    snapshot.m_nBytesDone = m_nBytesDone.load(std::memory_order_relaxed);
    snapshot.m_nBytesTotal = m_nBytesTotal.load(std::memory_order_relaxed);
    snapshot.m_bStopRequested = m_bStopRequested.load(std::memory_order_relaxed);
    return snapshot;
}
