// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <QPointer>

class QObject;

// The user as a worker thread reaches it: every notice, message and status text is shown on the
// thread of `pContext` (the user-interface thread) while the worker waits, so notices stay modal
// and hold the batch until they are closed. Calls made on that thread itself go straight through.
// The wait cursor belongs to the command, which shows it for the whole batch; the per-file
// requests of the worker are left out.
class CMarshalledUserInteraction : public IUserInteraction
{
public:
    CMarshalledUserInteraction(IUserInteraction& target, QObject* pContext);

    void ShowNotice(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool AskYesNo(const std::string& text) override;
    bool ShowNoticeOffering(const std::string& text, const std::string& choice) override;

private:
    template <class F> void OnUiThread(F call);

    IUserInteraction& m_target;
    QPointer<QObject> m_pContext;
};
