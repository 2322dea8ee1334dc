// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_key_store.h"

#include "documents/keychain_backend.h"
#include "documents/password_vault.h"
#include "documents/secret_call.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <sodium.h>

#include <cstring>

// Delegates to the full constructor with a keychain backend under the password vault's service, a
// key name derived from `folder`, and the default timeout.
CRecoveryKeyStore::CRecoveryKeyStore(IUserInteraction& ui, const std::string& folder)
    : CRecoveryKeyStore(ui, std::make_unique<CKeychainBackend>(CPasswordVault::kService),
                        KeyNameFor(folder), kDefaultTimeout)
{
}

// `m_key` is sized at kRecoveryKeySize up front; if that locked allocation fails, `!m_key` makes
// Read report Unavailable without asking the store.
CRecoveryKeyStore::CRecoveryKeyStore(IUserInteraction& ui, std::unique_ptr<ISecretBackend> pBackend,
                                     QString strKey, std::chrono::milliseconds timeout)
    : m_ui(ui), m_pBackend(std::move(pBackend)), m_strKey(std::move(strKey)), m_timeout(timeout),
      m_key(kRecoveryKeySize)
{
}

QString CRecoveryKeyStore::KeyNameFor(const std::string& folder)
{
    // The folder path is hashed, so the key name neither shows the path nor depends on its length.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    // The first 8 hash bytes as hex give 16 characters, so every name is "recovery-key-" followed
    // by 16 hex digits.
    return QStringLiteral("recovery-key-") + QString::fromLatin1(hash.left(8).toHex());
}

CRecoveryKeyStore::EState CRecoveryKeyStore::Read()
{
    // A held key is returned without asking the store again, and an earlier Unavailable also
    // sticks for the run; Missing is not latched, so a later call asks again.
    if (m_bHeld)
        return EState::Ready;
    if (m_bUnavailable || !m_key)
        return EState::Unavailable;
    // ReadSecret waits at most `m_timeout` for the store.
    const SSecretAnswer answer = ReadSecret(*m_pBackend, m_strKey, m_timeout);
    m_bRead = true;
    // No answer within the timeout counts the same as an unreachable store.
    if (!answer.bAnswered || answer.result == ESecretResult::Unavailable)
    {
        m_bUnavailable = true;
        return EState::Unavailable;
    }
    // Only a key of the right size is one this program made.
    if (answer.result != ESecretResult::Done || answer.strData.size() != kRecoveryKeySize)
        return EState::Missing;
    // The bytes go into locked memory; `m_bHeld` is set only after the copy, so Key() never
    // returns a half-filled buffer.
    std::memcpy(m_key.data(), answer.strData.str().data(), kRecoveryKeySize);
    m_bHeld = true;
    return EState::Ready;
}

// Never creates a key; KeyForSealing is the only path that generates one.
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
    const SSecretAnswer answer =
        RunSecretChange([this, &bytes](ISecretBackend::WriteDone done)
                        { m_pBackend->StartWrite(m_strKey, bytes, std::move(done)); },
                        m_timeout);
    // The store keeps its own copy; this one is wiped once the store is done with it (a store
    // that has not answered may still read it).
    if (answer.bAnswered)
        SecureZero(const_cast<char*>(bytes.constData()), kRecoveryKeySize);
    // A failed or unanswered write wipes the generated key and leaves `m_bHeld` false, so Key()
    // stays null and no key the store lacks is ever used for sealing.
    if (!answer.bAnswered || answer.result != ESecretResult::Done)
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
    // `m_bTold` limits the notice to once per store object, however many calls fail.
    if (m_bTold)
        return;
    m_bTold = true;
    m_ui.ShowNotice(kNoRecoveryStoreNotice);
}
