// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/recovery_file.h"
#include "documents/recovery_texts.h"
#include "documents/secret_backend.h"
#include "documents/user_interaction.h"
#include "platform/secure_buffer.h"

#include <QString>

#include <chrono>
#include <memory>

// The recovery key in the desktop's secret store, the same store as the remembered password
// (service "Scrivel"), under a name of its own for each recovery folder: 32 random bytes, made
// on first need. The key is held in locked memory. Every call to the store waits at most
// `timeout`; a store that fails or does not answer is not asked again in this run.
class CRecoveryKeyStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{25000};

    // The desktop's secret store, with the key's name made from `folder` (the recovery folder):
    // editors with other state folders (tests) never share a key.
    CRecoveryKeyStore(IUserInteraction& ui, const std::string& folder);
    CRecoveryKeyStore(IUserInteraction& ui, std::unique_ptr<ISecretBackend> pBackend,
                      QString strKey, std::chrono::milliseconds timeout);
    CRecoveryKeyStore(const CRecoveryKeyStore&) = delete;
    CRecoveryKeyStore& operator=(const CRecoveryKeyStore&) = delete;

    enum class EState
    {
        Ready,       // the key is held
        Missing,     // the store has none (or none this program could have made)
        Unavailable, // the store cannot be reached
    };
    // Reads the key the store keeps; nothing is made.
    EState Load();
    // The key for sealing: read, or made and stored on the first call that finds none. Null
    // when the store cannot be reached; the user is told once.
    const uint8_t* KeyForSealing();
    // The key read or made so far, or null.
    [[nodiscard]] const uint8_t* Key() const { return m_bHeld ? m_key.data() : nullptr; }

    static QString KeyNameFor(const std::string& folder);

private:
    EState Read();
    void ReportUnavailable();

    IUserInteraction& m_ui;
    std::unique_ptr<ISecretBackend> m_pBackend;
    QString m_strKey;
    std::chrono::milliseconds m_timeout;
    CLockedBuffer m_key;
    bool m_bHeld = false;
    bool m_bRead = false;
    bool m_bUnavailable = false;
    bool m_bTold = false;
};
