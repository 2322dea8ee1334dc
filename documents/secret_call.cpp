// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/secret_call.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace
{
// The answer is shared with the completion, which may come after the wait has given up.
void WaitForAnswer(const std::shared_ptr<SSecretAnswer>& pAnswer, QEventLoop& loop,
                   std::chrono::milliseconds timeout)
{
    // An answer given synchronously inside the start call needs no loop, and the timer is never
    // started.
    if (pAnswer->bAnswered)
        return;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    // User input is held back during the wait, which lasts at most the timeout; timers and other
    // events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

SSecretAnswer ReadSecret(ISecretBackend& backend, const QString& strKey,
                         std::chrono::milliseconds timeout)
{
    // The answer lives on the heap, shared with the callback, and the loop is tracked by a
    // QPointer. A callback that arrives after this function has returned therefore writes into a
    // living answer and finds the loop gone instead of quitting a destroyed one.
    auto pAnswer = std::make_shared<SSecretAnswer>();
    QEventLoop loop;
    QPointer<QEventLoop> pLoop(&loop);
    backend.StartRead(strKey,
                      [pAnswer, pLoop](ESecretResult result, const QByteArray& data)
                      {
                          pAnswer->bAnswered = true;
                          pAnswer->result = result;
                          pAnswer->strData.str().assign(data.constData(),
                                                        static_cast<size_t>(data.size()));
                          if (pLoop)
                              pLoop->quit();
                      });
    WaitForAnswer(pAnswer, loop, timeout);
    // After a timeout the returned answer still has bAnswered false.
    return std::move(*pAnswer);
}

// Writes and deletions use the same wait as ReadSecret: `start` receives the completion and passes
// it to the backend's call.
SSecretAnswer RunSecretChange(const std::function<void(ISecretBackend::WriteDone)>& start,
                              std::chrono::milliseconds timeout)
{
    auto pAnswer = std::make_shared<SSecretAnswer>();
    QEventLoop loop;
    QPointer<QEventLoop> pLoop(&loop);
    start(
        [pAnswer, pLoop](ESecretResult result)
        {
            pAnswer->bAnswered = true;
            pAnswer->result = result;
            if (pLoop)
                pLoop->quit();
        });
    WaitForAnswer(pAnswer, loop, timeout);
    return std::move(*pAnswer);
}
