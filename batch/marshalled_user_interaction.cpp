// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/marshalled_user_interaction.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

CMarshalledUserInteraction::CMarshalledUserInteraction(IUserInteraction& target, QObject* pContext)
    : m_target(target), m_pContext(pContext)
{
}

template <class F> void CMarshalledUserInteraction::OnUiThread(F call)
{
    QObject* pContext = m_pContext.data();
    // A destroyed context leaves the QPointer null, and a blocking queued call to the current
    // thread's own object would deadlock; in both cases the call runs right here.
    if (pContext == nullptr || QThread::currentThread() == pContext->thread())
    {
        call();
        return;
    }
    // The worker is held until the context's thread has run the call, which is why the lambdas may
    // capture the text and the result variables by reference.
    QMetaObject::invokeMethod(pContext, call, Qt::BlockingQueuedConnection);
}

void CMarshalledUserInteraction::ShowNotice(const std::string& text)
{
    OnUiThread([this, &text] { m_target.ShowNotice(text); });
}

void CMarshalledUserInteraction::ShowMessage(const std::string& text)
{
    OnUiThread([this, &text] { m_target.ShowMessage(text); });
}

bool CMarshalledUserInteraction::AskYesNo(const std::string& text)
{
    bool bYes = false;
    // Written on the other thread before invokeMethod returns, and read here only after that.
    OnUiThread([this, &text, &bYes] { bYes = m_target.AskYesNo(text); });
    return bYes;
}

bool CMarshalledUserInteraction::ShowNoticeOffering(const std::string& text,
                                                    const std::string& choice)
{
    bool bTaken = false;
    OnUiThread([this, &text, &choice, &bTaken]
               { bTaken = m_target.ShowNoticeOffering(text, choice); });
    return bTaken;
}

void CMarshalledUserInteraction::SetStatusText(const std::string& text)
{
    OnUiThread([this, &text] { m_target.SetStatusText(text); });
}
