// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the batch command tests share: a user that records (and lets a test act while a notice is
// "open"), a secret store that holds nothing, and a driver that answers the modal dialogs a
// command opens, in order, as a user would.
#include "documents/secret_backend.h"
#include "documents/user_interaction.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Records what the editor tells the user. `m_onNotice` runs while a notice is shown, on the
// thread that shows it, as a user would act while the notice box is open.
class CBatchTestUi : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // Takes the choice not to show more notices of the batch at the notice that makes
    // m_notices this long (0: never); records the notices that offered it.
    bool ShowNoticeOffering(const std::string& text, const std::string& choice) override;

    std::vector<std::string> m_notices;
    size_t m_nTakeChoiceAt = 0;
    std::vector<std::string> m_offered;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_status;
    int m_nWaitDepth = 0;
    int m_nWaitDepthAtNotice = -1; // wait depth when the last notice came
    int m_nOffUiThread = 0;        // calls that came from another thread than the window's
    std::function<void(const std::string&)> m_onNotice;

private:
    void CheckThread();
};

// A secret store that holds nothing and forgets what it is given, answering at once.
class CEmptySecretBackend : public ISecretBackend
{
public:
    void StartRead(const QString&, ReadDone done) override;
    void StartWrite(const QString&, const QByteArray&, WriteDone done) override;
};

// One thing the user does in the next modal dialog: true when `pModal` was the dialog expected.
using CDialogStep = std::function<bool(QWidget* pModal)>;

// Answers the modal dialogs of a command from a script. A dialog that the script does not expect
// is recorded and rejected, and so is any dialog still open at the deadline, so a test never
// hangs. The poller belongs to `pOwner`, which the test deletes in cleanup().
class CDialogScript
{
public:
    explicit CDialogScript(QObject* pOwner) : m_pOwner(pOwner) {}

    void Run(std::vector<CDialogStep> steps, int nDeadlineMs = 60000);
    [[nodiscard]] size_t StepsLeft() const { return m_steps.size(); }
    [[nodiscard]] const QStringList& Unexpected() const { return m_unexpected; }

private:
    void Poll();

    QObject* m_pOwner;
    std::vector<CDialogStep> m_steps;
    QStringList m_unexpected;
    QDeadlineTimer m_deadline;
    bool m_bPolling = false;
};

// What a file dialog showed.
struct CFileDialogSeen
{
    QString strTitle;
    QString strAcceptButton;
    QStringList nameFilters;
    bool bMultiSelect = false;
    QString strStartFolder;
    QWidget* pParent = nullptr;
    QPoint centre;
    QPoint parentCentre; // the centre of its parent window as the dialog showed
};

// What the password dialog showed.
struct CPasswordSeen
{
    bool bHighSelected = false;
    bool bBinaryOptionsVisible = false;
    bool bConfirmEnabled = false;
    QWidget* pParent = nullptr;
    QPoint centre;
    QPoint parentCentre; // the centre of its parent window as the dialog showed
};

// What a folder browser showed.
struct CFolderBrowserSeen
{
    QString strTitle;
    QString strStartFolder;
};

// What a folder confirmation showed.
struct CConfirmSeen
{
    QString strTitle;
    QString strFolder;
    QString strCheckBox;
    QString strWipeLine;
    bool bWipeLinePresent = false;
    QStringList labels;
    QWidget* pParent = nullptr;
    QPoint centre;
    QPoint parentCentre; // the centre of its parent window as the dialog showed
};

// Steps. An empty selection, folder or password cancels the dialog.
CDialogStep ChooseFiles(const QString& folder, const QStringList& names,
                        CFileDialogSeen* pSeen = nullptr);
CDialogStep EnterPassword(const QString& password, bool bWipe = false, bool bHigh = false,
                          CPasswordSeen* pSeen = nullptr);
CDialogStep PickFolder(const QString& folder, CFolderBrowserSeen* pSeen = nullptr);
CDialogStep ConfirmFolder(bool bOk, bool bSubfolders, CConfirmSeen* pSeen = nullptr);
