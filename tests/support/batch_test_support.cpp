// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/batch_test_support.h"

#include "batch/file_dialog_encrypt.h"
#include "batch/folder_decrypt_confirm.h"
#include "batch/folder_encrypt_confirm.h"
#include "documents/password_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>

// Counts UI calls made off the application's main thread, so a test can assert that every notice,
// message and cursor change arrived on it.
void CBatchTestUi::CheckThread()
{
    if (QThread::currentThread() != qApp->thread())
        ++m_nOffUiThread;
}

void CBatchTestUi::ShowNotice(const std::string& text)
{
    CheckThread();
    m_notices.push_back(text);
    // The wait-cursor depth at the time of the notice is kept, so a test can tell whether the
    // notice came while the wait cursor was up.
    m_nWaitDepthAtNotice = m_nWaitDepth;
    // The callback runs after the notice is recorded, so it already sees it in m_notices.
    if (m_onNotice)
        m_onNotice(text);
}

bool CBatchTestUi::ShowNoticeOffering(const std::string& text, const std::string& choice)
{
    m_offered.push_back(choice);
    ShowNotice(text);
    // True only for the notice whose 1-based count equals m_nTakeChoiceAt; a value of 0 means the
    // choice is never taken. The count includes plain notices: with m_nTakeChoiceAt at 2, a plain
    // notice followed by an offering returns true for the offering.
    return m_nTakeChoiceAt != 0 && m_notices.size() == m_nTakeChoiceAt;
}

void CBatchTestUi::ShowMessage(const std::string& text)
{
    CheckThread();
    m_messages.push_back(text);
}

void CBatchTestUi::SetStatusText(const std::string& text)
{
    CheckThread();
    m_status.push_back(text);
}

void CBatchTestUi::BeginWaitCursor()
{
    CheckThread();
    // A nesting counter: each begin must be matched by one end to return to zero.
    ++m_nWaitDepth;
}

void CBatchTestUi::EndWaitCursor()
{
    CheckThread();
    --m_nWaitDepth;
}

// Both callbacks are called before the method returns: a read always reports NotFound with no
// data, and a write always reports Done.
void CEmptySecretBackend::StartRead(const QString&, ReadDone done)
{
    done(ESecretResult::NotFound, QByteArray());
}

void CEmptySecretBackend::StartWrite(const QString&, const QByteArray&, WriteDone done)
{
    done(ESecretResult::Done);
}

void CDialogScript::Run(std::vector<CDialogStep> steps, int nDeadlineMs)
{
    // Each Run replaces any steps still pending, clears the unexpected list and restarts the
    // deadline.
    m_steps = std::move(steps);
    m_unexpected.clear();
    m_deadline.setRemainingTime(nDeadlineMs);
    // Only the first Run creates the timer. Later Runs reuse it, so polling goes on at one fixed
    // interval for as long as m_pOwner lives.
    if (m_bPolling)
        return;
    m_bPolling = true;
    auto* pTimer = new QTimer(m_pOwner);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [this] { Poll(); });
    pTimer->start(10);
}

void CDialogScript::Poll()
{
    QWidget* pModal = QApplication::activeModalWidget();
    // Nothing happens until a visible modal window is up. The script waits between dialogs rather
    // than failing.
    if (pModal == nullptr || !pModal->isVisible())
        return;
    if (!m_steps.empty() && !m_deadline.hasExpired())
    {
        // The step is called on a copy, so the call does not depend on m_steps staying unchanged
        // while it runs.
        CDialogStep step = m_steps.front();
        if (step(pModal))
        {
            // A step that handled the modal is removed, and the next poll gives the next modal to
            // the next step.
            m_steps.erase(m_steps.begin());
            return;
        }
    }
    // Reached when no steps are left, the deadline has passed, or the front step declined. The
    // modal is recorded as "ClassName title" and dismissed so the test cannot hang on it.
    m_unexpected.append(pModal->metaObject()->className() + QStringLiteral(" ") +
                        pModal->windowTitle());
    if (auto* pDialog = qobject_cast<QDialog*>(pModal))
        pDialog->reject();
    else
        pModal->close();
}

namespace
{
QPushButton* AcceptButton(QFileDialog* pDialog)
{
    // The Open button is looked up inside the dialog's child button box named "buttonBox". The
    // result is null when that box is not found.
    auto* pBox = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return pBox ? pBox->button(QDialogButtonBox::Open) : nullptr;
}

void Click(QWidget* pButton)
{
    QTest::mouseClick(pButton, Qt::LeftButton);
}

QString Quoted(const QStringList& names)
{
    // One name is typed as it is. Several are each put in double quotes and joined with spaces:
    // {"a.txt", "b.txt"} becomes "a.txt" "b.txt", the form the file dialog's name box takes for a
    // multiple selection.
    if (names.size() == 1)
        return names.front();
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}
} // namespace

CDialogStep ChooseFiles(const QString& folder, const QStringList& names, CFileDialogSeen* pSeen)
{
    return [=](QWidget* pModal)
    {
        // Returning false for any other modal leaves it to Poll, which records and dismisses it.
        // pSeen is captured as a raw pointer and must outlive the step.
        auto* pDialog = qobject_cast<CFileDialogEncrypt*>(pModal);
        if (pDialog == nullptr)
            return false;
        QPushButton* pAccept = AcceptButton(pDialog);
        if (pSeen != nullptr)
        {
            pSeen->strTitle = pDialog->windowTitle();
            pSeen->strAcceptButton = pAccept ? pAccept->text() : QString();
            pSeen->nameFilters = pDialog->FilterLabels();
            pSeen->bMultiSelect = pDialog->fileMode() == QFileDialog::ExistingFiles;
            pSeen->strStartFolder = pDialog->directory().absolutePath();
            pSeen->pParent = pDialog->parentWidget();
            pSeen->centre = pDialog->geometry().center();
            if (pDialog->parentWidget() != nullptr)
                pSeen->parentCentre = pDialog->parentWidget()->geometry().center();
        }
        // An empty name list means cancel. What the dialog showed has already been recorded.
        if (names.isEmpty())
        {
            pDialog->reject();
            return true;
        }
        // The folder is set before the names are typed, so the names are read relative to it.
        pDialog->setDirectory(folder);
        auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (pEdit == nullptr || pAccept == nullptr)
            return false;
        // Typed as a user types them, into the name box that has the focus.
        pDialog->activateWindow();
        if (!QTest::qWaitForWindowActive(pDialog))
            return false;
        pEdit->setFocus();
        pEdit->setText(Quoted(names));
        // A disabled Open button means the typed names were not taken. Returning false makes Poll
        // record the dialog as unexpected.
        if (!pAccept->isEnabled())
            return false;
        Click(pAccept);
        return true;
    };
}

CDialogStep EnterPassword(const QString& password, bool bWipe, bool bHigh, CPasswordSeen* pSeen)
{
    return [=](QWidget* pModal)
    {
        auto* pDialog = qobject_cast<CPasswordDialog*>(pModal);
        if (pDialog == nullptr)
            return false;
        auto* pHigh = qobject_cast<QRadioButton*>(pDialog->Control(kIdHigh));
        auto* pWipe = qobject_cast<QCheckBox*>(pDialog->Control(kIdWipe));
        auto* pConfirm = qobject_cast<QLineEdit*>(pDialog->Control(kIdConfirmBox));
        // The state is recorded before any field is changed.
        if (pSeen != nullptr)
        {
            pSeen->bHighSelected = pHigh->isChecked();
            pSeen->bBinaryOptionsVisible = pWipe->isVisible();
            pSeen->bConfirmEnabled = pConfirm->isEnabled();
            pSeen->pParent = pDialog->parentWidget();
            pSeen->centre = pDialog->geometry().center();
            if (pDialog->parentWidget() != nullptr)
                pSeen->parentCentre = pDialog->parentWidget()->geometry().center();
        }
        if (password.isEmpty())
        {
            // An empty password means the step cancels the dialog.
            Click(pDialog->Control(kDialogIdCancel));
            return true;
        }
        qobject_cast<QLineEdit*>(pDialog->Control(kIdPasswordBox))->setText(password);
        // The confirm box is filled only when it is enabled.
        if (pConfirm->isEnabled())
            pConfirm->setText(password);
        // The wipe box is clicked only when it is visible and its state differs from bWipe, which
        // leaves it matching bWipe.
        if (pWipe->isVisible() && pWipe->isChecked() != bWipe)
            Click(pWipe);
        // High is only ever switched on: with bHigh false, the level already selected is left as
        // it is.
        if (bHigh && pHigh->isEnabled())
            Click(pHigh);
        Click(pDialog->Control(kDialogIdOk));
        return true;
    };
}

CDialogStep PickFolder(const QString& folder, CFolderBrowserSeen* pSeen)
{
    return [=](QWidget* pModal)
    {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        // The object name tells the folder chooser apart from other file dialogs, such as the one
        // ChooseFiles handles.
        if (pDialog == nullptr || pDialog->objectName() != QLatin1String("chooseFolderDialog"))
            return false;
        if (pSeen != nullptr)
        {
            pSeen->strTitle = pDialog->windowTitle();
            pSeen->strStartFolder = pDialog->directory().absolutePath();
        }
        if (folder.isEmpty())
        {
            pDialog->reject();
            return true;
        }
        pDialog->setDirectory(folder);
        QPushButton* pAccept = AcceptButton(pDialog);
        if (pAccept == nullptr || !pAccept->isEnabled())
            return false;
        Click(pAccept);
        return true;
    };
}

CDialogStep ConfirmFolder(bool bOk, bool bSubfolders, CConfirmSeen* pSeen)
{
    return [=](QWidget* pModal)
    {
        // Either confirm dialog is accepted, and both are addressed with CFolderEncryptConfirm's
        // control ids.
        auto* pEncrypt = qobject_cast<CFolderEncryptConfirm*>(pModal);
        auto* pDecrypt = qobject_cast<CFolderDecryptConfirm*>(pModal);
        if (pEncrypt == nullptr && pDecrypt == nullptr)
            return false;
        auto control = [&](int nId)
        { return pEncrypt ? pEncrypt->Control(nId) : pDecrypt->Control(nId); };
        auto* pBox = qobject_cast<QCheckBox*>(control(CFolderEncryptConfirm::kIdSubfolders));
        if (pSeen != nullptr)
        {
            pSeen->strTitle = pModal->windowTitle();
            pSeen->strFolder =
                qobject_cast<QPlainTextEdit*>(control(CFolderEncryptConfirm::kIdFolder))
                    ->toPlainText();
            pSeen->strCheckBox = pBox->text();
            auto* pWipeLine = qobject_cast<QLineEdit*>(control(CFolderEncryptConfirm::kIdWipeLine));
            // The wipe line is reported only for the encrypt dialog, and only when that control is
            // found.
            pSeen->bWipeLinePresent = pEncrypt != nullptr && pWipeLine != nullptr;
            pSeen->strWipeLine = pSeen->bWipeLinePresent ? pWipeLine->text() : QString();
            pSeen->pParent = pModal->parentWidget();
            pSeen->centre = pModal->geometry().center();
            if (pModal->parentWidget() != nullptr)
                pSeen->parentCentre = pModal->parentWidget()->geometry().center();
            pSeen->labels.clear();
            // Only labels with text are collected, in the order findChildren returns them.
            for (QLabel* pLabel : pModal->findChildren<QLabel*>())
            {
                if (!pLabel->text().isEmpty())
                    pSeen->labels.append(pLabel->text());
            }
        }
        // Clicked only when its state differs from bSubfolders, so it ends up matching the
        // request.
        if (pBox->isChecked() != bSubfolders)
            Click(pBox);
        // Clicks the control with id 1 when bOk is set, and the one with id 2 otherwise.
        Click(control(bOk ? 1 : 2));
        return true;
    };
}
