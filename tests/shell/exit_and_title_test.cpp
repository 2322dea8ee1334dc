// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's title while a document window is maximized, and the end of the program
// while other windows (Help) are still open: the editor run in its own event loop, offscreen.
#include "documents/scrivel_doc.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

class CExitAndTitleTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pHome = std::make_unique<CTestHome>();
        m_prompts = CScriptedPrompts();
    }
    void cleanup()
    {
        m_pApp.reset();
        m_pHome.reset();
    }
    void titleNamesTheDocumentOnceWhileMaximized();
    void exitEndsTheProgramWhileHelpIsOpen();

private:
    void Start(const QStringList& arguments)
    {
        m_pApp = std::make_unique<CScrivelApp>(
            QStringList{QCoreApplication::applicationFilePath()} + arguments);
        m_pApp->SetUserInteraction(&m_ui);
        m_pApp->SetDocumentPrompts(&m_prompts);
        QCOMPARE(m_pApp->InitInstance(), CScrivelApp::EStart::Run);
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    }
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    QString Work(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }

    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CScrivelApp> m_pApp;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
};

void CExitAndTitleTest::titleNamesTheDocumentOnceWhileMaximized()
{
    WriteFileBytes(m_pHome->Work() / "road.txt", "the road\n");
    Start({Work("road.txt")});
    QVERIFY(Frame()->ActiveChild()->isMaximized());
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - road.txt"));

    // Saved under another name, then a second window of it, then back to one maximized window.
    m_prompts.m_saveAsAnswers = {Work("road2.txt")};
    Frame()->Action(ID_FILE_SAVE_AS)->trigger();
    QCOMPARE(Frame()->ActiveDocument()->PathName(), Work("road2.txt"));
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - road2.txt"));
    Frame()->Action(ID_WINDOW_NEW)->trigger();
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - road2.txt:2"));
    Frame()->ActiveChild()->showMaximized();
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - road2.txt:2"));
    Frame()->Action(ID_FILE_CLOSE)->trigger();
    QTRY_COMPARE(Frame()->ChildFrames().size(), 0);
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel"));
}

void CExitAndTitleTest::exitEndsTheProgramWhileHelpIsOpen()
{
    Start({});
    QPointer<QWidget> pHelp;
    bool bHelpShown = false;
    bool bHelpClosedByTest = false;
    // Help, then File > Exit, from the program's own event loop; should the loop outlive the
    // main window, the test closes Help after a while so that it ends all the same.
    QTimer::singleShot(0, Frame(),
                       [&]
                       {
                           Frame()->Action(ID_HELP)->trigger();
                           for (QWidget* pWindow : QApplication::topLevelWidgets())
                           {
                               if (pWindow->objectName() == "helpViewer" && pWindow->isVisible())
                                   pHelp = pWindow;
                           }
                           bHelpShown = pHelp != nullptr;
                           Frame()->Action(ID_APP_EXIT)->trigger();
                       });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout,
            [&]
            {
                bHelpClosedByTest = true;
                if (pHelp)
                    pHelp->close();
                QCoreApplication::quit();
            });
    watchdog.start(3000);
    QApplication::exec();
    QVERIFY(bHelpShown);
    QVERIFY2(!bHelpClosedByTest, "the program ran on after Exit until Help was closed");
    QVERIFY(!Frame()->isVisible());
    delete pHelp.data();
}

QTEST_MAIN(CExitAndTitleTest)
#include "exit_and_title_test.moc"
