// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/file_cipher_context.h"
#include "documents/user_interaction.h"

// A file operation as the batch commands run it: the cipher's context and the user whom each
// file's result, its questions and the batch's status texts are told (batch/file_notices.h).
// Files run on worker threads each get the context of their run (ThroughRun), whose user is the
// run's marshalled interaction, so a file's question goes where its notices go.
struct CFileJobContext : CFileCipherContext
{
    explicit CFileJobContext(IUserInteraction& ui, IProgress* pProgress = nullptr,
                             OutputFileMaker makeOutput = {})
        : CFileCipherContext{pProgress, std::move(makeOutput)}, m_ui(ui)
    {
    }

    // From now on a Strong file that asks for a costly key derivation is put to the user (the
    // question of documents/crypt_messages.h), here and in every context made by ThroughRun.
    void AskCostlyKdf();
    [[nodiscard]] bool AsksCostlyKdf() const { return m_bAskCostlyKdf; }
    // The same context told through `ui` with `pProgress`.
    CFileJobContext ThroughRun(IUserInteraction& ui, IProgress* pProgress) const;

    IUserInteraction& m_ui;

private:
    bool m_bAskCostlyKdf = false;
};
