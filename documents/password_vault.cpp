// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_vault.h"

#include "documents/keychain_backend.h"
#include "documents/password_rules.h"
#include "documents/secret_call.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace
{
// The level kept beside the password: a level value in decimal digits, read as a file's level
// is (any value but 0 and Strong's acts as High).
std::optional<ELevel> ParseLevel(const std::string& text)
{
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return LevelFromValue(std::stoi(text));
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

bool CPasswordVault::Read(const QString& strKey, ESecretResult& result, CSecretString& data)
{
    const SSecretAnswer answer = ReadSecret(*m_pBackend, strKey, m_timeout);
    if (!answer.bAnswered || answer.result == ESecretResult::Unavailable)
    {
        m_bStoreUnavailable = true;
        return false;
    }
    result = answer.result;
    data = answer.strData;
    return true;
}

void CPasswordVault::Load()
{
    m_strStartupPassword.Clear();
    m_eStartupLevel.reset();
    if (m_bStoreUnavailable)
        return;
    ESecretResult result = ESecretResult::NotFound;
    CSecretString data;
    if (!Read(m_strKey, result, data) || result != ESecretResult::Done ||
        !IsPlausiblePassword(data))
        return;
    m_strStartupPassword = data;
    // A password kept by an earlier version has no level beside it.
    if (Read(LevelKey(), result, data) && result == ESecretResult::Done)
        m_eStartupLevel = ParseLevel(data.str());
}

std::optional<ESecretResult>
CPasswordVault::RunChange(const std::function<void(ISecretBackend::WriteDone)>& start)
{
    const SSecretAnswer answer = RunSecretChange(start, m_timeout);
    if (!answer.bAnswered)
        return std::nullopt;
    return answer.result;
}

bool CPasswordVault::Save(const CSecretString& password, ELevel level)
{
    if (!m_bStoreUnavailable)
    {
        // The store keeps its own copies of what it is given; those are out of this code's reach.
        const QByteArray bytes(password.str().data(), static_cast<qsizetype>(password.size()));
        const QByteArray levelValue = QByteArray::number(LevelValue(level));
        auto write = [this](const QString& strKey, const QByteArray& data)
        {
            return RunChange([&](ISecretBackend::WriteDone done)
                             { m_pBackend->StartWrite(strKey, data, std::move(done)); });
        };
        if (write(m_strKey, bytes) == ESecretResult::Done &&
            write(LevelKey(), levelValue) == ESecretResult::Done)
            return true;
        m_bStoreUnavailable = true;
    }
    ReportRunOnly();
    return false;
}

bool CPasswordVault::Forget()
{
    m_strStartupPassword.Clear();
    m_eStartupLevel.reset();
    if (m_bStoreUnavailable)
        return false;
    auto remove = [this](const QString& strKey)
    {
        const auto result = RunChange([&](ISecretBackend::WriteDone done)
                                      { m_pBackend->StartDelete(strKey, std::move(done)); });
        return result.has_value() && *result != ESecretResult::Unavailable;
    };
    // The level first: a password left without one is still offered at the legacy levels.
    const bool bLevelGone = remove(LevelKey());
    return remove(m_strKey) && bLevelGone;
}

void CPasswordVault::ReportRunOnly()
{
    if (m_bToldRunOnly)
        return;
    m_bToldRunOnly = true;
    m_ui.ShowNotice(kNoSecretStoreNotice);
}
