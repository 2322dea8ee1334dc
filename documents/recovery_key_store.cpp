// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_key_store.h"

#include "documents/keychain_backend.h"
#include "documents/password_vault.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <sodium.h>

#include <cstring>

namespace
{
// What a call left behind; shared with the callback, which may outlive the wait.
struct CCallState
{
    bool bAnswered = false;
    ESecretResult result = ESecretResult::Unavailable;
    CSecretString strData;
};

// Runs the event loop until the store answers or the deadline passes; user input waits.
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
} // namespace

CRecoveryKeyStore::CRecoveryKeyStore(IUserInteraction& ui, const std::string& folder)
    : CRecoveryKeyStore(ui, std::make_unique<CKeychainBackend>(CPasswordVault::kService),
                        KeyNameFor(folder), kDefaultTimeout)
{
}

CRecoveryKeyStore::CRecoveryKeyStore(IUserInteraction& ui, std::unique_ptr<ISecretBackend> pBackend,
                                     QString strKey, std::chrono::milliseconds timeout)
    : m_ui(ui), m_pBackend(std::move(pBackend)), m_strKey(std::move(strKey)), m_timeout(timeout),
      m_key(kRecoveryKeySize)
{
}

QString CRecoveryKeyStore::KeyNameFor(const std::string& folder)
{
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    return QStringLiteral("recovery-key-") + QString::fromLatin1(hash.left(8).toHex());
}

CRecoveryKeyStore::EState CRecoveryKeyStore::Read()
{
    if (m_bHeld)
        return EState::Ready;
    if (m_bUnavailable || !m_key)
        return EState::Unavailable;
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
    m_bRead = true;
    if (!pState->bAnswered || pState->result == ESecretResult::Unavailable)
    {
        m_bUnavailable = true;
        return EState::Unavailable;
    }
    // Only a key of the right size is one this program made.
    if (pState->result != ESecretResult::Done || pState->strData.size() != kRecoveryKeySize)
        return EState::Missing;
    std::memcpy(m_key.data(), pState->strData.str().data(), kRecoveryKeySize);
    m_bHeld = true;
    return EState::Ready;
}

CRecoveryKeyStore::EState CRecoveryKeyStore::Load()
{
    return Read();
}

const uint8_t* CRecoveryKeyStore::KeyForSealing()
{
    const EState state = Read();
    if (state == EState::Ready)
        return m_key.data();
    if (state == EState::Unavailable)
    {
        ReportUnavailable();
        return nullptr;
    }
    // None yet: a new one, kept only once the store has it.
    randombytes_buf(m_key.data(), kRecoveryKeySize);
    const QByteArray bytes(reinterpret_cast<const char*>(m_key.data()),
                           static_cast<qsizetype>(kRecoveryKeySize));
    auto pState = std::make_shared<CCallState>();
    QEventLoop loop;
    QPointer<QEventLoop> pLoop(&loop);
    m_pBackend->StartWrite(m_strKey, bytes,
                           [pState, pLoop](ESecretResult result)
                           {
                               pState->bAnswered = true;
                               pState->result = result;
                               if (pLoop)
                                   pLoop->quit();
                           });
    WaitForAnswer(pState, loop, m_timeout);
    // The store keeps its own copy; this one is wiped once the store is done with it (a store
    // that has not answered may still read it).
    if (pState->bAnswered)
        SecureZero(const_cast<char*>(bytes.constData()), kRecoveryKeySize);
    if (!pState->bAnswered || pState->result != ESecretResult::Done)
    {
        SecureZero(m_key.data(), kRecoveryKeySize);
        m_bUnavailable = true;
        ReportUnavailable();
        return nullptr;
    }
    m_bHeld = true;
    return m_key.data();
}

void CRecoveryKeyStore::ReportUnavailable()
{
    if (m_bTold)
        return;
    m_bTold = true;
    m_ui.ShowNotice(kNoRecoveryStoreNotice);
}
