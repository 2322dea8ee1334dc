// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CBatchProgress;
class QProgressBar;
class QPushButton;
class QTimer;

// Shown in the status bar while a batch runs: files done of files known, the bytes of the file
// in hand, and a Stop button. It reads the batch's progress a few times a second.
class CBatchProgressBar : public QWidget
{
    Q_OBJECT

public:
    CBatchProgressBar(CBatchProgress& progress, QWidget* pParent = nullptr);

    // Reads the progress now.
    void Refresh();

    static constexpr int kRefreshMs = 50;

private:
    CBatchProgress& m_progress;
    QProgressBar* m_pFiles;
    QProgressBar* m_pBytes;
    QPushButton* m_pStop;
    QTimer* m_pTimer;
};
