// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_vault.h"

#include "documents/keychain_backend.h"
#include "documents/password_rules.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace
{
// What a call left behind; shared with the callback, which may outlive the wait.
struct CCallState
{
    bool bAnswered = false;
    ESecretResult result = ESecretResult::Unavailable;
    CSecretString strData;
};

// Runs the event loop until the store answers or the deadline passes. User input is held back:
// a second click on OK must not start a second call while the first is waiting.
void WaitForAnswer(const std::shared_ptr<CCallState>& pState, QEventLoop& loop,
                   std::chrono::milliseconds timeout)
{
    if (pState->bAnswered)
        return;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A stored value this program can have written: a password of 2 to 12 bytes.
bool IsPlausiblePassword(const CSecretString& value)
{
    return value.size() >= static_cast<size_t>(kPasswordMinChars) &&
           value.size() <= static_cast<size_t>(kPasswordMaxChars) &&
           value.str().find('\0') == std::string::npos;
}
} // namespace

CPasswordVault::CPasswordVault(IUserInteraction& ui)
    : CPasswordVault(ui, std::make_unique<CKeychainBackend>(kService), kDefaultKey, kDefaultTimeout)
{
}

CPasswordVault::CPasswordVault(IUserInteraction& ui, std::unique_ptr<ISecretBackend> pBackend,
                               QString strKey, std::chrono::milliseconds timeout)
    : m_ui(ui), m_pBackend(std::move(pBackend)), m_strKey(std::move(strKey)), m_timeout(timeout)
{
}

void CPasswordVault::Load()
{
    m_strStartupPassword.Clear();
    if (m_bStoreUnavailable)
        return;
    auto pState = std::make_shared<CCallState>();
    QEventLoop loop;
    QPointer<QEventLoop> pLoop(&loop);
    m_pBackend->StartRead(m_strKey,
                          [pState, pLoop](ESecretResult result, const QByteArray& data)
                          {
                              pState->bAnswered = true;
                              pState->result = result;
                              pState->strData.str().assign(data.constData(),
                                                           static_cast<size_t>(data.size()));
                              if (pLoop)
                                  pLoop->quit();
                          });
    WaitForAnswer(pState, loop, m_timeout);
    if (!pState->bAnswered || pState->result == ESecretResult::Unavailable)
    {
        m_bStoreUnavailable = true;
        return;
    }
    if (pState->result == ESecretResult::Done && IsPlausiblePassword(pState->strData))
        m_strStartupPassword = pState->strData;
}

std::optional<ESecretResult>
CPasswordVault::RunChange(const std::function<void(ISecretBackend::WriteDone)>& start)
{
    auto pState = std::make_shared<CCallState>();
    QEventLoop loop;
    QPointer<QEventLoop> pLoop(&loop);
    start(
        [pState, pLoop](ESecretResult result)
        {
            pState->bAnswered = true;
            pState->result = result;
            if (pLoop)
                pLoop->quit();
        });
    WaitForAnswer(pState, loop, m_timeout);
    if (!pState->bAnswered)
        return std::nullopt;
    return pState->result;
}

bool CPasswordVault::Save(const CSecretString& password)
{
    if (!m_bStoreUnavailable)
    {
        // The store keeps its own copies of what it is given; those are out of this code's reach.
        const QByteArray bytes(password.str().data(), static_cast<qsizetype>(password.size()));
        const auto result =
            RunChange([&](ISecretBackend::WriteDone done)
                      { m_pBackend->StartWrite(m_strKey, bytes, std::move(done)); });
        if (result == ESecretResult::Done)
            return true;
        m_bStoreUnavailable = true;
    }
    ReportRunOnly();
    return false;
}

bool CPasswordVault::Forget()
{
    m_strStartupPassword.Clear();
    if (m_bStoreUnavailable)
        return false;
    const auto result = RunChange([&](ISecretBackend::WriteDone done)
                                  { m_pBackend->StartDelete(m_strKey, std::move(done)); });
    return result.has_value() && *result != ESecretResult::Unavailable;
}

void CPasswordVault::ReportRunOnly()
{
    if (m_bToldRunOnly)
        return;
    m_bToldRunOnly = true;
    m_ui.ShowNotice(kNoSecretStoreNotice);
}
