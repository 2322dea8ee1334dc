// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/scrivel_app.h"

#include "batch/batch_commands.h"
#include "documents/document_recovery.h"
#include "documents/password_rules.h"
#include "documents/password_vault.h"
#include "documents/recovery_folder.h"
#include "documents/recovery_key_store.h"
#include "documents/recovery_offer_dialog.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "install/document_type_registration.h"
#include "install/install_layout.h"
#include "install/install_payload.h"
#include "install/installation.h"
#include "settings/registry_store.h"
#include "shell/about_box.h"
#include "shell/app_batch_host.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/command_strings.h"
#include "shell/doc_manager.h"
#include "shell/gui_document_prompts.h"
#include "shell/gui_user_interaction.h"
#include "shell/help_viewer.h"
#include "shell/instance_channel.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/registry_profile.h"
#include "widgets/dialog_start.h"
#include "widgets/file_dialog_columns.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <cstdlib>
#include <string_view>

CScrivelApp* CScrivelApp::s_pApp = nullptr;

CScrivelApp::CScrivelApp(QStringList arguments, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)),
      m_pRecentFiles(std::make_unique<CRecentFileList>(kRecentFileCount))
{
    s_pApp = this;
}

CScrivelApp::~CScrivelApp()
{
    // Windows and their views go before the documents they show, and the documents before the
    // recovery that keeps their files.
    m_pMainFrame.reset();
    m_pDocManager.reset();
    m_pRecovery.reset();
    CRegistryStore::SetMemoryFailureHandler({});
    if (s_pApp == this)
        s_pApp = nullptr;
}

QPrinter& CScrivelApp::Printer()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

CScrivelApp::EStart CScrivelApp::InitInstance()
{
    // File names on the command line are relative to the folder the program was started in;
    // they are made absolute now, before the current folder changes below.
    m_cmdInfo = CCommandLineInfo::Parse(m_arguments.mid(1), QDir::currentPath());

    // A second start hands its files to the editor that is already running, and ends.
    using EShell = CCommandLineInfo::EShellCommand;
    if ((m_cmdInfo.ShellCommand() == EShell::FileOpen ||
         m_cmdInfo.ShellCommand() == EShell::FileDDE) &&
        CInstanceChannel::HandOver(m_cmdInfo.Files()))
        return EStart::Done;

    if (!m_pUi)
    {
        m_pGuiUi = std::make_unique<CGuiUserInteraction>();
        m_pUi = m_pGuiUi.get();
    }
    if (!m_pPrompts)
    {
        m_pGuiPrompts = std::make_unique<CGuiDocumentPrompts>();
        m_pPrompts = m_pGuiPrompts.get();
    }
    // The settings store says when it ran short of memory; the message is shown on this thread,
    // whichever thread read the settings.
    CRegistryStore::SetMemoryFailureHandler(
        [this] {
            QMetaObject::invokeMethod(this,
                                      [this] { m_pUi->ShowMessage(kRegistryMemoryFailureText); });
        });

    // Steps 1 and 2 of the original start-up (COM, control containers, 3-D controls) have no
    // counterpart here.
    SetRegistryKey(kRegistryKey);
    LoadStdProfileSettings(kRecentFileCount);
    SetAppDirectory();
    // The document template: documents, their windows and views.
    m_pDocManager =
        std::make_unique<CDocManager>(*m_pUi, *m_pPrompts, *m_pRecentFiles, m_passwords);
    // The list is kept as it changes: a run ended by a signal (a logout) loses none of it.
    connect(m_pDocManager.get(), &CDocManager::RecentFilesChanged, this,
            [this] { m_pRecentFiles->WriteList(*m_pProfile); });
    StartRecovery();
    if (!CreateMainFrame())
        return EStart::Failed;
    RegisterUninstaller();
    LoadRememberedPassword();
    MakeShortcut();
    WriteUninstaller();
    WriteHelpFiles();
    m_pMainFrame->setAcceptDrops(true);
    EnableShellOpen();
    RegisterShellFileTypes();
    const EStart start = ProcessShellCommand();
    if (start != EStart::Run)
        return start;
    SetDialogBackground();
    m_pMainFrame->show();
    QTimer::singleShot(0, this, &CScrivelApp::OfferRecovery);
    return EStart::Run;
}

int CScrivelApp::ExitInstance()
{
    if (m_pProfile)
        m_pRecentFiles->WriteList(*m_pProfile);
    return 0;
}

void CScrivelApp::SetRegistryKey(const char* pszKey)
{
    m_pProfile = std::make_unique<CRegistryProfile>(pszKey, kAppName);
}

void CScrivelApp::LoadStdProfileSettings(int nRecentFiles)
{
    m_pRecentFiles = std::make_unique<CRecentFileList>(static_cast<size_t>(nRecentFiles));
    m_pRecentFiles->ReadList(*m_pProfile);
}

void CScrivelApp::SetAppDirectory()
{
    const QString program = QCoreApplication::applicationFilePath();
    const qsizetype slash = program.lastIndexOf('/');
    m_strAppDir = slash < 0 ? QString() : program.left(slash + 1);
    if (!m_strAppDir.isEmpty())
        (void)QDir::setCurrent(m_strAppDir);
}

bool CScrivelApp::CreateMainFrame()
{
    m_pMainFrame = std::make_unique<CMainFrame>(*m_pDocManager, *m_pRecentFiles);
    if (!m_pMainFrame->Create())
    {
        m_pMainFrame.reset();
        return false;
    }
    m_pDocManager->SetWindows(m_pMainFrame.get());
    m_pMainFrame->SetPrinter(&Printer());
    m_pMainFrame->SetUserInteraction(m_pUi);
    if (m_pGuiUi)
    {
        m_pGuiUi->SetStatusBar(m_pMainFrame->StatusBar());
        m_pGuiUi->SetParent(m_pMainFrame.get());
    }
    if (m_pGuiPrompts)
    {
        m_pGuiPrompts->SetParent(m_pMainFrame.get());
        m_pGuiPrompts->SetUserInteraction(m_pUi);
        m_pGuiPrompts->SetPasswordRunState(&m_passwords);
    }
    WireAppCommands();
    return true;
}

void CScrivelApp::WireAppCommands()
{
    // The batch commands: Group Text File Encode and binary encryption of files and folders.
    m_pBatchHost =
        std::make_unique<CAppBatchHost>(*m_pUi, m_passwords, *m_pMainFrame, *m_pDocManager);
    m_pBatchCommands = std::make_unique<CBatchCommands>(*m_pBatchHost);
    m_pMainFrame->ConnectCommands({m_pMainFrame.get(), this, m_pBatchCommands.get()});
}

void CScrivelApp::OnHelp()
{
    const CInstallLayout layout(QCoreApplication::applicationFilePath().toStdString());
    (void)CHelpViewer::ShowHelp(QString::fromStdString(layout.HelpFolder()));
}

void CScrivelApp::OnAppAbout()
{
    CAboutBox box(m_pMainFrame.get());
    box.exec();
}

// Installation is provided with its own part of the program; each step is called here, at its
// place in the start-up order.
// The installation steps work on the program's own path, as the system reports it.
static CInstallation ProgramInstallation()
{
    return CInstallation(QCoreApplication::applicationFilePath().toStdString(),
                         &FindInstallPayload);
}

void CScrivelApp::RegisterUninstaller()
{
    ProgramInstallation().RegisterUninstaller();
}

void CScrivelApp::LoadRememberedPassword()
{
    // The password remembered by an earlier run comes from the desktop's secret store, never
    // from the settings; the password dialog takes it as its default.
    if (!m_pVault)
    {
        m_pOwnVault = std::make_unique<CPasswordVault>(*m_pUi);
        m_pVault = m_pOwnVault.get();
    }
    m_pVault->Load();
    m_passwords.SetPasswordStore(m_pVault);
}

void CScrivelApp::StartRecovery()
{
    // Every document is watched from the moment it is made; the key is only asked for when a
    // document first has unsaved changes, or when files of an earlier run are found.
    const std::string folder = RecoveryFolder();
    if (!m_pRecoveryKeys)
    {
        m_pOwnRecoveryKeys = std::make_unique<CRecoveryKeyStore>(*m_pUi, folder);
        m_pRecoveryKeys = m_pOwnRecoveryKeys.get();
    }
    m_pRecovery = std::make_unique<CDocumentRecovery>(*m_pRecoveryKeys, folder, *m_pUi);
    connect(m_pDocManager.get(), &CDocManager::DocumentCreated, m_pRecovery.get(),
            &CDocumentRecovery::Watch);
}

void CScrivelApp::OfferRecovery()
{
    if (!m_pRecovery || !m_pMainFrame)
        return;
    CDocumentRecovery::SOffer offer = m_pRecovery->CollectOrphans();
    if (offer.documents.empty())
        return;
    std::vector<SRecoveryRow> rows;
    for (const CDocumentRecovery::SRecoverable& recoverable : offer.documents)
        rows.push_back(RecoveryRowOf(recoverable.document));
    CRecoveryOfferDialog dialog(rows, m_pMainFrame.get());
    dialog.exec();
    m_pRecovery->Finish(offer, dialog.Choice(), dialog.Marked(),
                        [this](const CRecoveredDocument& recovered)
                        { return m_pDocManager->OpenRecoveredDocument(recovered); });
}

void CScrivelApp::MakeShortcut()
{
    ProgramInstallation().CreateStartMenuShortcut();
}

void CScrivelApp::WriteUninstaller()
{
    ProgramInstallation().WriteUninstaller();
}

void CScrivelApp::WriteHelpFiles()
{
    ProgramInstallation().WriteHelpFiles();
}

void CScrivelApp::RegisterShellFileTypes()
{
    CDocumentTypeRegistration(QCoreApplication::applicationFilePath().toStdString()).Register();
    // For tests only: SCRIVEL_EXIT_AFTER_START=1 ends the run as soon as the event loop starts,
    // after every start-up step has been carried out; SCRIVEL_EXIT_AFTER_START=help gives the
    // Help command first.
    if (const char* pszExit = std::getenv("SCRIVEL_EXIT_AFTER_START"); pszExit != nullptr)
    {
        if (std::string_view(pszExit) == "help")
            QTimer::singleShot(0, m_pMainFrame->Action(ID_HELP), &QAction::trigger);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

void CScrivelApp::EnableShellOpen()
{
    // The running editor's end of the channel: files of a second start are opened here.
    m_pChannel = std::make_unique<CInstanceChannel>();
    if (!m_pChannel->Listen())
        return;
    connect(m_pChannel.get(), &CInstanceChannel::FilesReceived, m_pMainFrame.get(),
            &CMainFrame::OpenFiles);
}

CScrivelApp::EStart CScrivelApp::ProcessShellCommand()
{
    using EShell = CCommandLineInfo::EShellCommand;
    switch (m_cmdInfo.ShellCommand())
    {
    case EShell::FileNew:
        return m_pDocManager->OpenNewDocument() ? EStart::Run : EStart::Failed;
    case EShell::FileOpen:
    {
        bool bAny = false;
        for (const QString& file : m_cmdInfo.Files())
            bAny = m_pDocManager->OpenDocumentFileForUser(file) != nullptr || bAny;
        // Every file was refused, each with its notice: the editor starts as without a file
        // rather than vanish once the notices are read.
        if (!bAny)
            return m_pDocManager->OpenNewDocument() ? EStart::Run : EStart::Failed;
        return EStart::Run;
    }
    case EShell::FilePrint:
    case EShell::FilePrintTo:
        if (m_cmdInfo.ShellCommand() == EShell::FilePrintTo && !m_cmdInfo.PrinterName().isEmpty())
            Printer().setPrinterName(m_cmdInfo.PrinterName());
        return PrintFiles(m_cmdInfo.Files()) ? EStart::Done : EStart::Failed;
    case EShell::FileDDE:
        return EStart::Run;
    }
    return EStart::Failed;
}

bool CScrivelApp::PrintFiles(const QStringList& files)
{
    bool bOk = !files.isEmpty();
    for (const QString& file : files)
    {
        CScrivelDoc* pDoc = m_pDocManager->OpenDocumentFile(file);
        CScrivelView* pView = m_pMainFrame->ActiveView();
        if (!pDoc || !pView || pView->GetDocument() != pDoc)
        {
            bOk = false;
            continue;
        }
        bOk = pView->OnFilePrintDirect(Printer()) && bOk;
        for (CChildFrame* pChild : m_pMainFrame->ChildFrames())
        {
            if (pChild->Document() == pDoc)
                pChild->close();
        }
    }
    return bOk;
}

void CScrivelApp::SetDialogBackground()
{
    // The classic grey button face on a display of more than 256 colours gets lighter dialogs.
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    const bool bPalette = !pScreen || pScreen->depth() <= 8;
    if (QApplication::palette().color(QPalette::Button) != QColor(192, 192, 192) || bPalette)
        return;
    QPalette dialog = QApplication::palette("QDialog");
    dialog.setColor(QPalette::Window, QColor(227, 227, 227));
    dialog.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(dialog, "QDialog");
}

void CScrivelApp::OnFileNew()
{
    m_pDocManager->OpenNewDocument();
}

void CScrivelApp::OnFileOpen()
{
    const CScrivelDoc* pActive = m_pMainFrame->ActiveDocument();
    QFileDialog dialog(
        m_pMainFrame.get(), tr("Open"),
        FileDialogStartFolder(EDialogKind::Document, pActive ? pActive->PathName() : QString()),
        QStringLiteral("Scrivel Files (*.vlt);;Text Files (*.txt);;All Files (*)"));
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    CDialogFolderSetting::StoreFolderOf(EDialogKind::Document, path.toStdString());
    m_pDocManager->OpenDocumentFileForUser(path);
}

void CScrivelApp::OnFilePrintSetup()
{
    QPageSetupDialog dialog(&Printer(), m_pMainFrame.get());
    dialog.exec();
}
