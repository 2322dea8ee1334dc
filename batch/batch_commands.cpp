// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_commands.h"

#include "batch/batch_host.h"
#include "batch/batch_job.h"
#include "batch/batch_progress.h"
#include "batch/batch_run.h"
#include "batch/batch_summary.h"
#include "batch/batch_texts.h"
#include "batch/file_dialog_encrypt.h"
#include "batch/folder_chooser.h"
#include "batch/folder_decrypt_confirm.h"
#include "batch/folder_encrypt_confirm.h"
#include "batch/folder_walk.h"
#include "batch/group_text_encoder.h"
#include "batch/marshalled_user_interaction.h"
#include "documents/password_dialog.h"
#include "widgets/dialog_start.h"

#include <QCoreApplication>

#include <optional>

namespace
{
constexpr unsigned kBatchDialogFlags = CFileDialogEncrypt::kHideReadOnly |
                                       CFileDialogEncrypt::kOverwritePrompt |
                                       CFileDialogEncrypt::kAllowMultiSelect;

std::vector<std::string> ToPaths(const QStringList& list)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(list.size()));
    for (const QString& path : list)
        paths.push_back(path.toStdString());
    return paths;
}

// The password dialog's answers that a binary job takes. The dialog gives the password in the
// form of its level (UTF-8 at Strong, Windows-1252 at the others); the job keeps both forms.
void TakeAnswers(const CPasswordDialog& dialog, CBinaryBatchJob& job)
{
    const bool subfolders = job.m_options.m_bIncludeSubfolders;
    job.m_options = dialog.Entry().EncryptOptions();
    job.m_options.m_bIncludeSubfolders = subfolders;
    SetJobPassword(job, dialog.Entry().Password(), job.m_options.m_eLevel);
}

// A password the command cannot use ends it, with the command's notice if it has one.
bool RefusesPassword(EBinaryBatch eKind, const CSecretString& password, IUserInteraction& ui)
{
    const std::optional<std::string> notice = UnusablePasswordNotice(eKind, password.str());
    if (!notice)
        return false;
    if (!notice->empty())
        ui.ShowNotice(*notice);
    return true;
}
EPasswordCaller PasswordCallerOf(EBinaryBatch eKind)
{
    switch (eKind)
    {
    case EBinaryBatch::EncryptFiles:
        return EPasswordCaller::BinaryEncryptFiles;
    case EBinaryBatch::DecryptFiles:
        return EPasswordCaller::BinaryDecryptFiles;
    case EBinaryBatch::EncryptFolder:
        return EPasswordCaller::BinaryEncryptFolder;
    case EBinaryBatch::DecryptFolder:
        break;
    }
    return EPasswordCaller::BinaryDecryptFolder;
}

// The folder command's confirmation, which also asks whether subfolders are included; false on
// Cancel.
template <class TConfirm> bool TakeSubfolders(TConfirm& confirm, CBinaryBatchJob& job)
{
    if (confirm.exec() != QDialog::Accepted)
        return false;
    job.m_options.m_bIncludeSubfolders = confirm.IncludeSubfolders();
    return true;
}

// The confirmations are centred over the main window, as every dialog of the program is.
bool ConfirmFolder(QWidget* pParent, const QString& folder, CBinaryBatchJob& job)
{
    if (IsEncryption(job.m_eKind))
    {
        CFolderEncryptConfirm confirm(pParent, folder, job.m_options.m_bWipe);
        return TakeSubfolders(confirm, job);
    }
    CFolderDecryptConfirm confirm(pParent, folder);
    return TakeSubfolders(confirm, job);
}

// A batch file dialog opens in the folder of the active document, else where this kind of dialog
// was used last (see FileDialogStartFolder).
void StartIn(CFileDialogEncrypt& dialog, EDialogKind eKind, IBatchHost& host)
{
    dialog.setDirectory(FileDialogStartFolder(eKind, host.ActiveDocumentPath()));
}

void RememberFolderOf(EDialogKind eKind, const QStringList& paths)
{
    if (!paths.isEmpty())
        CDialogFolderSetting::StoreFolderOf(eKind, paths.front().toStdString());
}
} // namespace

CBatchCommands::CBatchCommands(IBatchHost& host, QObject* pParent) : QObject(pParent), m_host(host)
{
}

bool CBatchCommands::ChooseFiles(bool bEncrypt, CBinaryBatchJob& job)
{
    CFileDialogEncrypt dialog(bEncrypt ? 1 : 0, true, QStringLiteral("txt"), QString(),
                              CFileDialogEncrypt::kHideReadOnly |
                                  CFileDialogEncrypt::kOverwritePrompt,
                              QString(), m_host.MainWindow());
    StartIn(dialog, EDialogKind::BinaryFiles, m_host);
    if (bEncrypt)
        dialog.SetFilterList({{QStringLiteral("All Files   (*.*)"), QStringLiteral("*.*")}});
    else
        dialog.SetFilterList({{QStringLiteral("VBN Files   (*.vbn)"), QStringLiteral("*.vbn")}});
    dialog.setWindowTitle(bEncrypt ? kBinaryEncryptDialogTitle : kBinaryDecryptDialogTitle);
    dialog.SetFlags(kBatchDialogFlags);
    // The dialog hands back a list of any length: no selection is too large for it, so the old
    // "more files than can be managed" notice has nothing left to report.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList paths = dialog.SelectedPaths();
    RememberFolderOf(EDialogKind::BinaryFiles, paths);
    job.m_paths = ToPaths(paths);
    return true;
}

CBinaryBatchResult CBatchCommands::RunJob(const CBinaryBatchJob& job)
{
    CBatchProgress progress;
    CBinaryBatchResult result;
    CBatchRun run(m_host, progress);
    CMarshalledUserInteraction ui(m_host.UserInteraction(), &run);
    const CFileJobContext ctx{ui, &progress, {}};
    run.RunOnWorker(
        [&]
        {
            progress.SetFilesKnown(CountJobFiles(job));
            result = RunBinaryBatch(job, ctx);
        });
    return result;
}

void CBatchCommands::OnBinaryEncryptFiles()
{
    RunBinaryCommand(EBinaryBatch::EncryptFiles);
}

void CBatchCommands::OnBinaryDecryptFiles()
{
    RunBinaryCommand(EBinaryBatch::DecryptFiles);
}

void CBatchCommands::OnBinaryEncryptFolder()
{
    RunBinaryCommand(EBinaryBatch::EncryptFolder);
}

void CBatchCommands::OnBinaryDecryptFolder()
{
    RunBinaryCommand(EBinaryBatch::DecryptFolder);
}

bool CBatchCommands::ChooseFolderOf(CBinaryBatchJob& job, QString& folder)
{
    const bool bEncrypt = IsEncryption(job.m_eKind);
    folder = ChooseFolder(m_host.MainWindow(),
                          bEncrypt ? kChooseEncryptFolderTitle : kChooseDecryptFolderTitle);
    if (folder.isEmpty())
        return false;
    job.m_strFolder = folder.toStdString();
    return true;
}

void CBatchCommands::RunBinaryCommand(EBinaryBatch eKind)
{
    if (CBatchRun::IsRunning())
        return;
    IUserInteraction& ui = m_host.UserInteraction();
    CBinaryBatchJob job;
    job.m_eKind = eKind;
    job.m_nThreads = FolderWalkThreads();
    const bool bEncrypt = IsEncryption(eKind);
    const bool bFolder = IsFolderBatch(eKind);
    QString folder;
    if (bFolder ? !ChooseFolderOf(job, folder) : !ChooseFiles(bEncrypt, job))
        return;
    CPasswordDialog password(m_host.MainWindow(), m_host.PasswordRunState(), ELevel::High, ui);
    password.Entry().SetUpFor(PasswordCallerOf(eKind));
    if (password.exec() != QDialog::Accepted)
        return;
    if (bEncrypt)
        TakeAnswers(password, job);
    else
        // Read by the Strong rule, whatever level the dialog shows: the job gives each file's
        // level its own form of it.
        SetJobPassword(job, password.Entry().Password(), password.Entry().PasswordLevel());
    if (RefusesPassword(eKind, PasswordToCheck(job), ui))
        return;

    std::optional<CWaitCursor> wait;
    // Decrypting a folder shows the wait cursor from its confirmation on.
    if (eKind == EBinaryBatch::DecryptFolder)
        wait.emplace(ui);
    if (bFolder && !ConfirmFolder(m_host.MainWindow(), folder, job))
        return;
    // Encrypting with wipe never destroys the program itself.
    if (const std::optional<std::string> notice =
            ProgramFilesNotice(job, QCoreApplication::applicationDirPath().toStdString()))
    {
        ui.ShowNotice(*notice);
        return;
    }
    if (!wait)
        wait.emplace(ui);
    const CBinaryBatchResult result = RunJob(job);
    // Encrypting files shows the wait cursor only while the files are worked on; the other
    // commands keep it until the summary has been read.
    if (eKind == EBinaryBatch::EncryptFiles)
        wait.reset();
    ui.ShowNotice(result.m_strSummary);
}

void CBatchCommands::OnGroupTextEncode()
{
    if (CBatchRun::IsRunning())
        return;
    IUserInteraction& ui = m_host.UserInteraction();
    CFileDialogEncrypt dialog(1, true, QStringLiteral("txt"), QString(),
                              CFileDialogEncrypt::kHideReadOnly |
                                  CFileDialogEncrypt::kOverwritePrompt,
                              QString(), m_host.MainWindow());
    StartIn(dialog, EDialogKind::GroupText, m_host);
    dialog.SetFilterList({
        {QStringLiteral("Text Files   (*.txt)"), QStringLiteral("*.txt")},
        {QStringLiteral("Internet Files   (*.html,*.htm)"), QStringLiteral("*.htm;*.html")},
        {QStringLiteral("All Files   (*.*)"), QStringLiteral("*.*")},
    });
    dialog.setWindowTitle(kGroupEncodeDialogTitle);
    dialog.SetFlags(kBatchDialogFlags);
    // No selection overflows the dialog's list (see ChooseFiles).
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList paths = dialog.SelectedPaths();
    RememberFolderOf(EDialogKind::GroupText, paths);

    CPasswordDialog password(m_host.MainWindow(), m_host.PasswordRunState(), ELevel::High, ui);
    password.Entry().SetUpFor(EPasswordCaller::GroupTextEncode);
    if (password.exec() != QDialog::Accepted)
        return;
    if (password.Entry().Password().size() < static_cast<size_t>(kPasswordMinChars))
        return;

    CWaitCursor wait(ui);
    ui.SetStatusText(kBatchBusyStatus);
    CBatchProgress progress;
    progress.SetFilesKnown(static_cast<int32_t>(paths.size()));
    CGroupTextEncoder::CResult result;
    {
        CBatchRun run(m_host, progress);
        result = CGroupTextEncoder(m_host).Run(paths, password.Entry().Password(),
                                               password.Entry().Level(), run, progress);
    }
    ui.SetStatusText(kBatchReadyStatus);
    // A text that could not be encrypted ends the command without the completion notice. With
    // nothing written, every file has had its notice, unless the user chose not to see them.
    if (!result.m_bAbandoned && (result.m_bProcessed || result.m_nUnshown > 0))
        ui.ShowNotice(GroupEncodeSummaryText(
            result.m_nDone, {result.m_nFailed, result.m_nUnshown, result.m_bStopped}));
}
