// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "platform/secure_buffer.h"

#include <optional>

class IRememberedPasswordStore;

// What the password dialogs of one run share: the remembered password and the level it was
// remembered at, the last camouflage and wipe choices, and the store that keeps the password
// between runs. The application owns one for its run and hands it to every password dialog; a
// new one is the state of program start.
class CPasswordRunState
{
public:
    CPasswordRunState() = default;
    CPasswordRunState(const CPasswordRunState&) = delete;
    CPasswordRunState& operator=(const CPasswordRunState&) = delete;

    // The application's store of the remembered password, set once it is loaded; may be null
    // (the password is then remembered for this run only). It must outlive the run state.
    void SetPasswordStore(IRememberedPasswordStore* pStore) { m_pStore = pStore; }

    // The remembered password (Windows-1252 bytes), empty when there is none.
    [[nodiscard]] const CSecretString& RememberedPassword() const { return m_strRemembered; }
    // The level the remembered password was remembered at; nullopt when an earlier version kept
    // it without one, which offers it at Moderate and High.
    [[nodiscard]] std::optional<ELevel> RememberedLevel() const { return m_eRememberedLevel; }
    // True when the remembered password is offered at `level`.
    [[nodiscard]] bool IsRememberedAt(ELevel level) const;
    [[nodiscard]] bool LastCamouflage() const { return m_bLastCamouflage; }
    [[nodiscard]] bool LastWipe() const { return m_bLastWipe; }

    // The password remembered by an earlier run, taken from the store while none is held.
    void TakeStartupPassword();
    // Remembers `cp1252` at `level`, in the store too when there is one.
    void Remember(const CSecretString& cp1252, ELevel level);
    // The user unticked Remember: the password is forgotten, in the store too.
    void Forget();
    // The choices of an accepted dialog, which the next one starts with.
    void KeepChoices(bool bCamouflage, bool bWipe);

private:
    CSecretString m_strRemembered;
    std::optional<ELevel> m_eRememberedLevel;
    bool m_bLastCamouflage = false;
    bool m_bLastWipe = false;
    IRememberedPasswordStore* m_pStore = nullptr;
};
