// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/remembered_password_store.h"
#include "documents/secret_backend.h"
#include "documents/user_interaction.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The notice shown, once per run, when a password to remember cannot be kept between runs.
inline constexpr const char* kNoSecretStoreNotice =
    "Scrivel cannot reach this desktop's password store (Secret Service).    The password will "
    "be remembered only until Scrivel is closed.";

// The remembered password, kept between runs in the desktop's secret store and never in the
// settings: the password is a secret. The application owns one vault for the whole run, loads it
// at start-up and hands it to the password dialog. Every call to the store waits at most
// `timeout`; a store that fails or does not answer is not asked again in this run.
class CPasswordVault : public IRememberedPasswordStore
{
public:
    static constexpr const char* kService = "Scrivel";
    static constexpr const char* kDefaultKey = "remembered-password";
    // The desktop may ask the user to unlock the store; that is worth a wait, a hang is not.
    static constexpr std::chrono::milliseconds kDefaultTimeout{25000};

    // The vault of the desktop's secret store under the service "Scrivel".
    explicit CPasswordVault(IUserInteraction& ui);
    CPasswordVault(IUserInteraction& ui, std::unique_ptr<ISecretBackend> pBackend, QString strKey,
                   std::chrono::milliseconds timeout);
    CPasswordVault(const CPasswordVault&) = delete;
    CPasswordVault& operator=(const CPasswordVault&) = delete;

    // Start-up: reads the password remembered by an earlier run, and the level it was remembered
    // at. A store that is missing, or a value this program could not have written, gives no
    // password.
    void Load();
    [[nodiscard]] CSecretString StartupPassword() const override { return m_strStartupPassword; }
    [[nodiscard]] std::optional<ELevel> StartupLevel() const override { return m_eStartupLevel; }
    // True when the password was written to the secret store. Otherwise the user is told (once
    // per run) that it is remembered for this run only.
    bool Save(const CSecretString& password, ELevel level) override;
    // The user unticked Remember, or the program is uninstalled: removes the remembered password
    // from the secret store, silently. True when the store no longer holds one.
    bool Forget() override;

    [[nodiscard]] bool IsStoreAvailable() const { return !m_bStoreUnavailable; }

private:
    // Starts a write or delete and waits for its answer; nullopt when none came in time.
    std::optional<ESecretResult>
    RunChange(const std::function<void(ISecretBackend::WriteDone)>& start);
    // Reads one entry of the store; false when it did not answer or is unavailable.
    bool Read(const QString& strKey, ESecretResult& result, CSecretString& data);
    // The entry that holds the level beside the password (not secret, but kept and removed with
    // it).
    [[nodiscard]] QString LevelKey() const { return m_strKey + QStringLiteral("-level"); }
    void ReportRunOnly();

    IUserInteraction& m_ui;
    std::unique_ptr<ISecretBackend> m_pBackend;
    QString m_strKey;
    std::chrono::milliseconds m_timeout;
    CSecretString m_strStartupPassword;
    std::optional<ELevel> m_eStartupLevel;
    bool m_bStoreUnavailable = false;
    bool m_bToldRunOnly = false;
};
