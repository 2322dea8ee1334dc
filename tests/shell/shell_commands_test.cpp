// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_paths.h"
#include "shell/about_box.h"
#include "shell/command_ids.h"
#include "shell/command_strings.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

// Receives the URLs the desktop would open.
class CUrlRecorder : public QObject
{
    Q_OBJECT

public:
    // URLs in the order they were handed over.
    QList<QUrl> m_urls;

public slots:
    // Called by name through QDesktopServices::setUrlHandler, so a file URL lands here instead of
    // in a file manager.
    void Open(const QUrl& url) { m_urls << url; }
};

class CShellCommandsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CScrivelApp> m_pApp;

    // Starts with only the program path; an interaction double, if given, is set before
    // InitInstance, and null comes back unless the start is Run.
    CMainFrame* Start(IUserInteraction* pUi = nullptr)
    {
        m_pApp =
            std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()});
        if (pUi != nullptr)
            m_pApp->SetUserInteraction(pUi);
        if (m_pApp->InitInstance() != CScrivelApp::EStart::Run)
            return nullptr;
        return m_pApp->MainFrame();
    }

private slots:
    void init() { m_pHome = std::make_unique<CTestHome>(); }
    // The file handler is unset because the recorder is a local of one test; help viewers still
    // open as top-level windows are deleted before the app goes.
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        for (QWidget* pWindow : QApplication::topLevelWidgets())
        {
            if (qobject_cast<CHelpViewer*>(pWindow) != nullptr)
                delete pWindow;
        }
        m_pApp.reset();
        m_pHome.reset();
    }

    void ExplorerOpensTheProgramsFolder()
    {
        CMainFrame* pFrame = Start();
        QVERIFY(pFrame != nullptr);
        CUrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
        QAction* pExplorer = pFrame->Action(ID_EXPLORER_SHORTCUT);
        QVERIFY(pExplorer->isEnabled());
        pExplorer->trigger();
        // Exactly one URL: the folder holding the executable.
        QCOMPARE(recorder.m_urls,
                 QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath())});
    }

    // With no file manager to show the folder (none here, offscreen), the user is told.
    void ExplorerWithoutAFileManagerSaysSo()
    {
        CRecordingUserInteraction ui;
        CMainFrame* pFrame = Start(&ui);
        QVERIFY(pFrame != nullptr);
        // Notices raised during start-up are dropped so only the command's notice is compared.
        ui.m_notices.clear();
        pFrame->Action(ID_EXPLORER_SHORTCUT)->trigger();
        QCOMPARE(ui.m_notices, std::vector<std::string>{NoFileManagerNotice(
                                   QCoreApplication::applicationDirPath().toStdString())});
    }

    void HelpShowsTheHelpFileOfTheProgramsFolder()
    {
        CMainFrame* pFrame = Start();
        QVERIFY(pFrame != nullptr);
        // Start-up put the help file in place if it was missing.
        QVERIFY(QFileInfo(m_pApp->AppDir() + CInstallPaths::kHelpFileName).isFile());
        pFrame->Action(ID_HELP)->trigger();
        CHelpViewer* pViewer = nullptr;
        for (QWidget* pWindow : QApplication::topLevelWidgets())
        {
            if (auto* pFound = qobject_cast<CHelpViewer*>(pWindow))
                pViewer = pFound;
        }
        QVERIFY(pViewer != nullptr);
        QVERIFY(pViewer->isVisible());
        // One phrase known to be in the help file proves the viewer loaded it.
        QVERIFY(pViewer->Browser()->toPlainText().contains(QStringLiteral("Binary vs Text")));
    }

    void AboutShowsTheAboutBox()
    {
        CMainFrame* pFrame = Start();
        QVERIFY(pFrame != nullptr);
        QString title;
        // Queued before trigger: the about box is modal, so this runs inside its event loop, reads
        // the title and accepts the box so trigger returns; with no box shown, title stays empty
        // and the compare fails.
        QTimer::singleShot(0, pFrame,
                           [&title]
                           {
                               if (auto* pBox =
                                       qobject_cast<CAboutBox*>(QApplication::activeModalWidget()))
                               {
                                   title = pBox->windowTitle();
                                   pBox->accept();
                               }
                           });
        pFrame->Action(ID_APP_ABOUT)->trigger();
        QCOMPARE(title, QStringLiteral("About Scrivel"));
    }
};

QTEST_MAIN(CShellCommandsTest)
#include "shell_commands_test.moc"
