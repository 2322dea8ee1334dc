// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_job_context.h"

#include "documents/crypt_messages.h"

void CFileJobContext::AskCostlyKdf()
{
    m_bAskCostlyKdf = true;
    m_askCostly = [&ui = m_ui](strong::CKdfParams kdf)
    { return ui.AskYesNo(strong::CostlyKdfQuestion(kdf)); };
}

CFileJobContext CFileJobContext::ThroughRun(IUserInteraction& ui, IProgress* pProgress) const
{
    CFileJobContext run(ui);
    static_cast<CFileCipherContext&>(run) = *this;
    run.m_pProgress = pProgress;
    // The question goes to the run's user, not to the one it was made for.
    if (m_bAskCostlyKdf)
        run.AskCostlyKdf();
    return run;
}
