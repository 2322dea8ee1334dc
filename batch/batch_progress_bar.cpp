// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_progress_bar.h"

#include "batch/batch_progress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace
{
// A progress bar takes int; large files are shown in KiB.
int Scaled(uint64_t value, uint64_t total)
{
    return static_cast<int>(total > (uint64_t{1} << 30) ? value >> 10 : value);
}
} // namespace

CBatchProgressBar::CBatchProgressBar(CBatchProgress& progress, QWidget* pParent)
    : QWidget(pParent), m_progress(progress), m_pFiles(new QProgressBar(this)),
      m_pBytes(new QProgressBar(this)), m_pStop(new QPushButton(tr("Stop"), this)),
      m_pTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("batchProgress"));
    m_pFiles->setObjectName(QStringLiteral("batchFiles"));
    m_pFiles->setMinimumWidth(160);
    m_pBytes->setObjectName(QStringLiteral("batchBytes"));
    m_pBytes->setFormat(QStringLiteral("%p%"));
    m_pBytes->setMaximumWidth(120);
    m_pStop->setObjectName(QStringLiteral("batchStop"));
    m_pStop->setToolTip(tr("Ends the batch after the file in hand (Esc)"));
    // A click leaves the focus where it was: when the button is disabled or goes, the focus would
    // move on to the next widget, which may be another document's window, and bring it to front.
    m_pStop->setFocusPolicy(Qt::NoFocus);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pFiles);
    pLayout->addWidget(m_pBytes);
    pLayout->addWidget(m_pStop);
    connect(m_pStop, &QPushButton::clicked, this,
            [this]
            {
                m_progress.RequestStop();
                Refresh();
            });
    connect(m_pTimer, &QTimer::timeout, this, &CBatchProgressBar::Refresh);
    m_pTimer->start(kRefreshMs);
    Refresh();
}

void CBatchProgressBar::Refresh()
{
    const CBatchProgress::CSnapshot now = m_progress.Snapshot();
    m_pFiles->setRange(0, std::max(1, now.m_nFilesKnown));
    m_pFiles->setValue(now.m_nFilesDone);
    m_pFiles->setFormat(tr("%1 of %2 files").arg(now.m_nFilesDone).arg(now.m_nFilesKnown));
    const uint64_t total = std::max<uint64_t>(now.m_nBytesTotal, 1);
    m_pBytes->setRange(0, Scaled(total, total));
    m_pBytes->setValue(Scaled(std::min(now.m_nBytesDone, total), total));
    m_pStop->setEnabled(!now.m_bStopRequested);
}
