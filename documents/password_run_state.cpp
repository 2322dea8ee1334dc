// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_run_state.h"

#include "documents/remembered_password_store.h"

bool CPasswordRunState::IsRememberedAt(ELevel level) const
{
    if (m_strRemembered.empty())
        return false;
    if (!m_eRememberedLevel)
        return level != ELevel::Strong;
    return *m_eRememberedLevel == level;
}

void CPasswordRunState::TakeStartupPassword()
{
    if (!m_strRemembered.empty() || m_pStore == nullptr)
        return;
    m_strRemembered = m_pStore->StartupPassword();
    m_eRememberedLevel = m_pStore->StartupLevel();
}

void CPasswordRunState::Remember(const CSecretString& cp1252, ELevel level)
{
    // A store that cannot keep it tells the user itself; this run remembers it either way.
    if (m_pStore != nullptr)
        (void)m_pStore->Save(cp1252, level);
    m_strRemembered = cp1252;
    m_eRememberedLevel = level;
}

void CPasswordRunState::Forget()
{
    // Forgotten for this run whether or not the store could remove it.
    if (m_pStore != nullptr)
        (void)m_pStore->Forget();
    m_strRemembered.Clear();
    m_eRememberedLevel.reset();
}

void CPasswordRunState::KeepChoices(bool bCamouflage, bool bWipe)
{
    m_bLastCamouflage = bCamouflage;
    m_bLastWipe = bWipe;
}
