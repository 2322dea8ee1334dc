// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_run.h"

#include "batch/batch_host.h"
#include "batch/batch_input_guard.h"
#include "batch/batch_progress.h"
#include "batch/batch_progress_bar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QStatusBar>

#include <atomic>
#include <thread>

CBatchRun* CBatchRun::s_pRunning = nullptr;

CBatchRun::CBatchRun(IBatchHost& host, CBatchProgress& progress)
    : m_progress(progress),
      m_pFocus(host.MainWindow() != nullptr ? host.MainWindow()->focusWidget() : nullptr)
{
    s_pRunning = this;
    QStatusBar* pStatusBar = host.StatusBar();
    if (pStatusBar != nullptr)
    {
        m_pBar = new CBatchProgressBar(progress, pStatusBar);
        pStatusBar->addPermanentWidget(m_pBar);
        m_pBar->show();
    }
    m_pGuard = std::make_unique<CBatchInputGuard>(host.MainWindow(), m_pBar.data(),
                                                  [this] { m_progress.RequestStop(); });
}

CBatchRun::~CBatchRun()
{
    m_pGuard.reset();
    delete m_pBar.data();
    s_pRunning = nullptr;
    if (m_pFocus && m_pFocus->isVisible())
        m_pFocus->setFocus(Qt::OtherFocusReason);
}

void CBatchRun::RunOnWorker(const std::function<void()>& work)
{
    std::atomic<bool> bDone{false};
    std::thread worker(
        [&]
        {
            work();
            bDone.store(true);
            // Wakes this thread if it is waiting for events.
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::QueuedConnection);
        });
    // Not an event loop of its own: a request to quit the application ends every event loop, and
    // this thread must go on serving the worker's notices until the worker has ended.
    while (!bDone.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    m_progress.Finish();
    if (m_pBar)
        m_pBar->Refresh();
}

void CBatchRun::ProcessEvents()
{
    QCoreApplication::processEvents();
}
