// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/password_run_state.h"
#include "shell/command_line.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CAppBatchHost;
class CBatchCommands;
class CDocManager;
class CDocumentRecovery;
class CGuiDocumentPrompts;
class CGuiUserInteraction;
class CInstanceChannel;
class CMainFrame;
class CPasswordVault;
class CRecentFileList;
class CRecoveryKeyStore;
class CRegistryProfile;
class IDocumentPrompts;
class IUserInteraction;
class QPrinter;

// The application object: start-up in its fixed order, the commands the application itself
// handles (New, Open, Print Setup), and exit, which keeps the recent-file list. One exists per
// run, made after the QApplication.
class CScrivelApp : public QObject
{
    Q_OBJECT

public:
    enum class EStart
    {
        Run,    // the main window is shown; run the event loop
        Done,   // nothing more to do (printed, or handed over to a running editor)
        Failed, // start-up failed; exit with an error
    };

    // `arguments` is the whole command line, the program's path first.
    explicit CScrivelApp(QStringList arguments, QObject* parent = nullptr);
    ~CScrivelApp() override;

    // Tests answer notices and questions themselves; call before InitInstance.
    void SetUserInteraction(IUserInteraction* pUi) { m_pUi = pUi; }
    void SetDocumentPrompts(IDocumentPrompts* pPrompts) { m_pPrompts = pPrompts; }
    // Tests give the remembered password a store of their own; otherwise the desktop's secret
    // store is used. Call before InitInstance; the vault must outlive the application object.
    void SetPasswordVault(CPasswordVault* pVault) { m_pVault = pVault; }
    // The same for the recovery key; call before InitInstance.
    void SetRecoveryKeyStore(CRecoveryKeyStore* pKeys) { m_pRecoveryKeys = pKeys; }

    [[nodiscard]] EStart InitInstance();
    // Saves the recent-file list; returns the exit code.
    int ExitInstance();

    static CScrivelApp* Instance() { return s_pApp; }

    [[nodiscard]] CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    [[nodiscard]] CDocManager* DocManager() const { return m_pDocManager.get(); }
    [[nodiscard]] CRecentFileList& RecentFiles() const { return *m_pRecentFiles; }
    QPrinter& Printer();
    [[nodiscard]] const CCommandLineInfo& CommandLine() const { return m_cmdInfo; }
    // The program's folder, ending in '/'; empty when the program's path has no '/'.
    [[nodiscard]] const QString& AppDir() const { return m_strAppDir; }
    // Where the remembered password is kept; the password dialog takes it from there.
    [[nodiscard]] CPasswordVault* PasswordVault() const { return m_pVault; }
    // What the run's password dialogs share: the remembered password, the last choices.
    CPasswordRunState& PasswordRunState() { return m_passwords; }
    // Crash recovery of the open documents; null before InitInstance.
    [[nodiscard]] CDocumentRecovery* Recovery() const { return m_pRecovery.get(); }
    // The offer of what an editor that is gone left unsaved: restore or discard. Run once the
    // main window shows.
    void OfferRecovery();

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnHelp();
    void OnAppAbout();

    static constexpr const char* kRegistryKey = "Orvanne";
    static constexpr int kRecentFileCount = 4;

private:
    void SetRegistryKey(const char* pszKey);
    void LoadStdProfileSettings(int nRecentFiles);
    void SetAppDirectory();
    [[nodiscard]] bool CreateMainFrame();
    void RegisterUninstaller();
    void LoadRememberedPassword();
    void StartRecovery();
    void MakeShortcut();
    void WriteUninstaller();
    void WriteHelpFiles();
    void EnableShellOpen();
    void RegisterShellFileTypes();
    [[nodiscard]] EStart ProcessShellCommand();
    void SetDialogBackground();
    [[nodiscard]] bool PrintFiles(const QStringList& files);
    void WireAppCommands();

    static CScrivelApp* s_pApp;

    QStringList m_arguments;
    CCommandLineInfo m_cmdInfo;
    QString m_strAppDir;
    std::unique_ptr<CPasswordVault> m_pOwnVault;
    CPasswordVault* m_pVault = nullptr;
    CPasswordRunState m_passwords;
    std::unique_ptr<CGuiUserInteraction> m_pGuiUi;
    std::unique_ptr<CGuiDocumentPrompts> m_pGuiPrompts;
    IUserInteraction* m_pUi = nullptr;
    IDocumentPrompts* m_pPrompts = nullptr;
    std::unique_ptr<CRegistryProfile> m_pProfile;
    std::unique_ptr<CRecentFileList> m_pRecentFiles;
    std::unique_ptr<CRecoveryKeyStore> m_pOwnRecoveryKeys;
    CRecoveryKeyStore* m_pRecoveryKeys = nullptr;
    std::unique_ptr<CDocumentRecovery> m_pRecovery;
    std::unique_ptr<CDocManager> m_pDocManager;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CInstanceChannel> m_pChannel;
    std::unique_ptr<CAppBatchHost> m_pBatchHost;
    std::unique_ptr<CBatchCommands> m_pBatchCommands;
    std::unique_ptr<QPrinter> m_pPrinter;
};
