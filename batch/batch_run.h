// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CBatchInputGuard;
class CBatchProgress;
class CBatchProgressBar;
class IBatchHost;

// One batch on screen, for its lifetime: the progress bar in the status bar, Esc and Stop as the
// stop request, and no other input to the main window. Only one runs at a time.
class CBatchRun : public QObject
{
    Q_OBJECT

public:
    CBatchRun(IBatchHost& host, CBatchProgress& progress);
    ~CBatchRun() override;
    CBatchRun(const CBatchRun&) = delete;
    CBatchRun& operator=(const CBatchRun&) = delete;

    // True while a batch runs: a second batch command does nothing then.
    [[nodiscard]] static bool IsRunning() { return s_pRunning != nullptr; }

    // Runs `work` on a worker thread and returns when it has ended. Meanwhile this thread goes on
    // handling events: the window repaints, the progress moves, Esc and Stop are heard, and what
    // the worker shows the user through CMarshalledUserInteraction appears here.
    void RunOnWorker(const std::function<void()>& work);
    // For work done on this thread: lets pending events through between two steps of it.
    void ProcessEvents();

private:
    CBatchProgress& m_progress;
    QPointer<CBatchProgressBar> m_pBar;
    // Where the focus was when the batch began; it goes back there at the end, so the document
    // window in front stays in front.
    QPointer<QWidget> m_pFocus;
    std::unique_ptr<CBatchInputGuard> m_pGuard;

    static CBatchRun* s_pRunning;
};
