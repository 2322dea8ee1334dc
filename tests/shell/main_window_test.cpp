// SPDX-License-Identifier: GPL-3.0-or-later
// The editor driven through its real main window, offscreen: the command line, editing and
// saving, refused files, the recent-file list across runs, printing to PDF, New Window, drops,
// the second start, and the toolbar's hot tracking.
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "settings/registry_store.h"
#include "settings/window_placement.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/command_strings.h"
#include "shell/command_table.h"
#include "shell/doc_manager.h"
#include "shell/gui_document_prompts.h"
#include "shell/gui_user_interaction.h"
#include "shell/lock_keys.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/registry_profile.h"
#include "shell/scrivel_app.h"
#include "shell/toolbar_ex.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"
#include "widgets/notice_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::string_literals;

// Drives the real CScrivelApp and its main frame through QTest. QTest runs each private slot as a
// test, calling init() before it and cleanup() after it, so every test starts with a fresh home
// and a fresh app.
class CMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Resets everything a test can record into. The guard is a new parent for the poll timers, so
    // cleanup() can destroy those timers without touching anything else.
    void init();
    // Deletes the guard first. Any poll timer still armed dies with it, so a poller left from this
    // test cannot fire during the next one. The app is then torn down while the test home still
    // exists.
    void cleanup();
    void commandLineFileOpensEditsAndSavesAsItWas();
    void refusedFilesShowTheirNotices_data();
    void refusedFilesShowTheirNotices();
    void openingAnOpenFileActivatesIt();
    void recentFilesAfterReopening();
    void printsTheDocumentToPdf();
    void printOnTheCommandLinePrintsAndEnds();
    void noticeBoxShowsItsTextAndClosesWithOk();
    void noticeBoxFitsItsTextAndOffersTheBatchChoice();
    void recentFilesSurviveAnEndBySignal();
    void editCommandsAndFindWorkOnTheActiveView();
    void menusAndToolbarCarryTheCommands();
    void everyCommandOfTheTableIsOneActionInTheMenus();
    void toolbarHotButtonFollowsTheMouse();
    void newWindowIsASecondViewOfTheDocument();
    void droppedFilesAreOpened();
    void secondStartHandsItsFileToTheRunningEditor();
    void refusedFileOfASecondStartLeavesTheEditorRunning_data();
    void refusedFileOfASecondStartLeavesTheEditorRunning();
    void fileDialogsStartBesideTheDocumentNeverInTheProgramsFolder();
    void lockKeyPanesFollowTheWindowingSystem();
    void noticesAreCentredOverTheirWindow();
    void windowOpensWhereItWasClosed();
    void documentInAnEmptyWindowFillsIt();
    void settingsMemoryShortageIsShownOnTheWindowsThread();

private:
    // Builds a new app whose first argument is this test program's own path, followed by
    // `arguments`. The recording interaction and the scripted prompts are attached before
    // `prepare` runs. `prepare` runs before InitInstance, so settings such as the printer's output
    // apply to anything start-up does itself.
    CScrivelApp::EStart Start(const QStringList& arguments,
                              const std::function<void(CScrivelApp&)>& prepare = {});
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    // Work("") ends in a separator, because appending an empty path to a std::filesystem path adds
    // one. The tests use it that way as a folder.
    QString Work(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }
    // Calls `poll` every 20 ms until it returns true or the deadline passes; the timer dies
    // with the guard object that cleanup() deletes.
    void Poll(std::function<bool()> poll, int nDeadlineMs = 20000);
    // Turns the recorded notices into a QStringList, so QCOMPARE can set them against a data row's
    // list and print both on a mismatch.
    QStringList Notices() const;

    // The test's private home and work folder, rebuilt by each init().
    std::unique_ptr<CTestHome> m_pHome;
    // Replaced by every Start(), which destroys the previous app before making the next.
    std::unique_ptr<CScrivelApp> m_pApp;
    // Collects notices and messages instead of showing them; m_onNotice, when set, runs as each
    // notice arrives.
    CRecordingUserInteraction m_ui;
    // Answers document prompts from m_saveChangesAnswers in order and records the titles it was
    // asked about.
    CScriptedPrompts m_prompts;
    // Parent of the poll timers; owned here and deleted in cleanup().
    QObject* m_pGuard = nullptr;
};

void CMainWindowTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    m_pGuard = new QObject;
}

void CMainWindowTest::cleanup()
{
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pApp.reset();
    m_pHome.reset();
}

CScrivelApp::EStart CMainWindowTest::Start(const QStringList& arguments,
                                           const std::function<void(CScrivelApp&)>& prepare)
{
    // Destroys the previous app before its successor is constructed, so two apps never exist at
    // once.
    m_pApp.reset();
    m_pApp = std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()} +
                                           arguments);
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    if (prepare)
        prepare(*m_pApp);
    // Returns Run when the window stays up, Done when start-up finished the work itself (as with
    // /p), and Failed otherwise.
    return m_pApp->InitInstance();
}

void CMainWindowTest::Poll(std::function<bool()> poll, int nDeadlineMs)
{
    // Poll returns at once. The timer fires only once something runs the event loop, typically the
    // modal dialog that the caller triggers right after arming it.
    auto* pTimer = new QTimer(m_pGuard);
    // A shared pointer, so every copy of the lambda sees the same deadline counted from this call.
    auto deadline = std::make_shared<QDeadlineTimer>(nDeadlineMs);
    connect(pTimer, &QTimer::timeout, pTimer,
            [pTimer, poll, deadline]
            {
                // Stops either on success or at the deadline. In both cases the timer deletes
                // itself later, because it is still inside its own timeout signal.
                if (poll() || deadline->hasExpired())
                    pTimer->deleteLater();
            });
    pTimer->start(20);
}

QStringList CMainWindowTest::Notices() const
{
    QStringList notices;
    for (const std::string& notice : m_ui.m_notices)
        notices.append(QString::fromStdString(notice));
    return notices;
}

void CMainWindowTest::commandLineFileOpensEditsAndSavesAsItWas()
{
    // The file holds 8-bit bytes outside ASCII and CRLF line ends. The view must show them as the
    // Unicode text compared below, and saving must write every original byte back unchanged.
    const std::string original = "caf\xE9 line\r\nsecond \x80 line\r\nthird\r\n";
    WriteFileBytes(m_pHome->Work() / "notes.txt", original);
    // A relative name on the command line names the file in the folder the editor was started
    // in, although start-up makes the program's folder the current one.
    QVERIFY(QDir::setCurrent(Work("")));
    // The relative name "notes.txt" resolves against the folder made current just above.
    QCOMPARE(Start({"notes.txt"}), CScrivelApp::EStart::Run);
    // After start-up the current folder is the program's folder, not the work folder; the relative
    // name above was still found.
    QCOMPARE(QDir::currentPath() + "/", m_pApp->AppDir());
    // The window must be exposed before the key clicks below reach it.
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));

    QCOMPARE(Frame()->ChildFrames().size(), 1);
    CScrivelDoc* pDoc = Frame()->ActiveDocument();
    QVERIFY(pDoc);
    QCOMPARE(pDoc->PathName(), Work("notes.txt"));
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - notes.txt"));
    // 129 is the menu used while a document window is open; the frame shows 128 without one.
    QCOMPARE(Frame()->MenuResource(), 129);
    // CRLF pairs read as single "\n" line ends.
    QCOMPARE(Frame()->ActiveView()->toPlainText(),
             QString::fromUtf8("caf\xC3\xA9 line\nsecond \xE2\x82\xAC line\nthird\n"));

    CScrivelView* pView = Frame()->ActiveView();
    pView->setFocus();
    // The cursor starts at the top of the text, so the typed prefix lands before the original
    // bytes.
    QTest::keyClicks(pView, "New ");
    QVERIFY(Frame()->Action(ID_EDIT_UNDO)->isEnabled());
    Frame()->Action(ID_FILE_SAVE)->trigger();
    // The saved file is the typed prefix followed by the original bytes, with the same 8-bit
    // characters and CRLF endings. A save that re-encoded the text or changed line ends would fail
    // here.
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "notes.txt"), "New " + original);
    QVERIFY(!pDoc->IsModified());
    // A clean open and save raises neither a notice nor a message.
    QVERIFY(m_ui.m_notices.empty());
    QVERIFY(m_ui.m_messages.empty());
}

void CMainWindowTest::refusedFilesShowTheirNotices_data()
{
    // Each row gives the bytes of file.dat and the exact notices expected when it is refused.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("notices");
    // The literal is split because a hex escape takes in every hex digit that follows it. The
    // explicit length 16 keeps the embedded NULs, which the QByteArray(const char*) form would
    // stop at.
    QTest::newRow("binary")
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                      16)
        << QStringList{"Sorry, file.dat is not a text based file and can't be viewed.    Please "
                       "refer to \"Binary vs Text\" section in Help file."};
    // An empty file gets its own notice instead of the non-text one.
    QTest::newRow("empty") << QByteArray() << QStringList{"file.dat is empty and will be ignored."};
}

void CMainWindowTest::refusedFilesShowTheirNotices()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, notices);
    // toStdString keeps embedded NULs, so the file gets all 16 bytes.
    WriteFileBytes(m_pHome->Work() / "file.dat", bytes.toStdString());

    // Given on the command line: the notices, and the editor starts as without a file.
    QCOMPARE(Start({Work("file.dat")}), CScrivelApp::EStart::Run);
    QCOMPARE(Notices(), notices);
    QCOMPARE(Frame()->ChildFrames().size(), 1);
    // The refused file leaves the editor with its usual untitled document, named "Scrivel1".
    QCOMPARE(Frame()->ActiveDocument()->Title(), QString("Scrivel1"));

    // Opened in a running editor: the notices, and no window for it.
    m_ui.m_notices.clear();
    // A fresh app with no file, so the refusal below happens in an editor that is already running.
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QCOMPARE(Frame()->ChildFrames().size(), 1);
    // OpenDocumentFile returns null for a refused file.
    QVERIFY(!m_pApp->DocManager()->OpenDocumentFile(Work("file.dat")));
    QCOMPARE(Notices(), notices);
    QCOMPARE(Frame()->ChildFrames().size(), 1);
    // Only the untitled document remains.
    QCOMPARE(m_pApp->DocManager()->Documents().size(), 1);
    // A refused file never enters the recent-file list.
    QVERIFY(m_pApp->RecentFiles().Entries().empty());
}

void CMainWindowTest::openingAnOpenFileActivatesIt()
{
    WriteFileBytes(m_pHome->Work() / "a.txt", "A\n");
    WriteFileBytes(m_pHome->Work() / "b.txt", "B\n");
    QCOMPARE(Start({Work("a.txt"), Work("b.txt")}), CScrivelApp::EStart::Run);
    QCOMPARE(Frame()->ChildFrames().size(), 2);
    // The file named last on the command line is the active one.
    QCOMPARE(Frame()->ActiveDocument()->Title(), QString("b.txt"));

    CDocManager* pManager = m_pApp->DocManager();
    // A different spelling of a.txt's path, through a folder "sub" that is never created, must
    // still find the open document. The call returns that document and activates it, and opens no
    // second copy.
    CScrivelDoc* pA = pManager->OpenDocumentFile(Work("sub/../a.txt"));
    QVERIFY(pA);
    QCOMPARE(pManager->Documents().size(), 2);
    QCOMPARE(Frame()->ChildFrames().size(), 2);
    QCOMPARE(Frame()->ActiveDocument(), pA);
}

void CMainWindowTest::recentFilesAfterReopening()
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFileBytes(m_pHome->Work() / name, std::string(name) + "\n");
    QCOMPARE(Start({Work("a.txt")}), CScrivelApp::EStart::Run);
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Work("b.txt")));
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Work("c.txt")));
    // The run is ended as the program ends it, by closing the frame and then calling ExitInstance.
    Frame()->close();
    QCOMPARE(m_pApp->ExitInstance(), 0);

    // The next run reads the list back: newest first, in the File menu.
    fs::remove(m_pHome->Work() / "c.txt");
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // Newest first: c.txt was opened last, so it leads.
    const std::vector<std::string> expected = {(m_pHome->Work() / "c.txt").string(),
                                               (m_pHome->Work() / "b.txt").string(),
                                               (m_pHome->Work() / "a.txt").string()};
    QCOMPARE(m_pApp->RecentFiles().Entries(), expected);
    // Each entry's menu text is "&n " plus the full path, with n its place in the list.
    QCOMPARE(Frame()->Action(ID_FILE_MRU_FILE1)->text(),
             QString::fromStdString("&1 " + expected[0]));
    // Three entries fill slots 1 to 3; slot 4 exists but stays hidden.
    QVERIFY(Frame()->Action(ID_FILE_MRU_FILE3)->isVisible());
    QVERIFY(!Frame()->Action(ID_FILE_MRU_FILE4)->isVisible());

    // An entry opens its file and moves to the top ...
    Frame()->Action(ID_FILE_MRU_FILE3)->trigger();
    QCOMPARE(Frame()->ActiveDocument()->PathName(), QString::fromStdString(expected[2]));
    QCOMPARE(m_pApp->RecentFiles()[0], expected[2]);
    // ... and one whose file is gone leaves the list after the user is told.
    QCOMPARE(m_pApp->RecentFiles()[1], expected[0]);
    // Opening the missing c.txt produces one message and removes the entry, leaving a, b.
    Frame()->Action(ID_FILE_MRU_FILE2)->trigger();
    QCOMPARE(m_ui.m_messages.size(), size_t(1));
    QCOMPARE(m_pApp->RecentFiles().Entries(), (std::vector<std::string>{expected[2], expected[1]}));
    // The menu is relabelled at once: slot 2 now shows b.txt.
    QCOMPARE(Frame()->Action(ID_FILE_MRU_FILE2)->text(),
             QString::fromStdString("&2 " + expected[1]));
}

void CMainWindowTest::printsTheDocumentToPdf()
{
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "Line " + std::to_string(i) + " of the printed document\r\n";
    WriteFileBytes(m_pHome->Work() / "long.txt", text);
    QCOMPARE(Start({Work("long.txt")}), CScrivelApp::EStart::Run);
    const QString pdf = Work("long.pdf");
    // The printer writes a PDF file, so accepting the dialog prints without a real printer.
    m_pApp->Printer().setOutputFormat(QPrinter::PdfFormat);
    m_pApp->Printer().setOutputFileName(pdf);

    // The print dialog is modal: accept it from a poller.
    bool bSawDialog = false;
    // Armed before the trigger, because the trigger blocks inside the dialog's own event loop
    // until the poller accepts it.
    Poll(
        [&bSawDialog]
        {
            auto* pDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!pDialog)
                return false;
            bSawDialog = true;
            pDialog->accept();
            return true;
        });
    // Returns only once the dialog has closed and printing has run, so the file is complete when
    // read below.
    Frame()->Action(ID_FILE_PRINT)->trigger();
    QVERIFY(bSawDialog);

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // 150 lines do not fit on one page.
    const qsizetype nPages =
        QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page[^s]"));
    QVERIFY2(nPages >= 2, qPrintable(QString::number(nPages)));

    // Print Preview lays out the same pages.
    int nPreviewPages = 0;
    // The preview lays out its pages after it is shown. The poller waits for a non-zero page count
    // before it reads the count and rejects the dialog.
    Poll(
        [&nPreviewPages]
        {
            auto* pPreview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!pPreview)
                return false;
            auto* pWidget = pPreview->findChild<QPrintPreviewWidget*>();
            if (!pWidget || pWidget->pageCount() == 0)
                return false;
            nPreviewPages = pWidget->pageCount();
            pPreview->reject();
            return true;
        });
    Frame()->Action(ID_FILE_PRINT_PREVIEW)->trigger();
    // The preview's page count equals the count of pages in the PDF.
    QCOMPARE(nPreviewPages, int(nPages));
}

void CMainWindowTest::printOnTheCommandLinePrintsAndEnds()
{
    WriteFileBytes(m_pHome->Work() / "p.txt", "printed without a dialog\n");
    const QString pdf = Work("p.pdf");
    // /p prints the file during InitInstance, so the PDF output must be set in `prepare`, before
    // that call. Printing ends start-up with Done instead of a running window.
    QCOMPARE(Start({"/p", Work("p.txt")},
                   [&pdf](CScrivelApp& app)
                   {
                       app.Printer().setOutputFormat(QPrinter::PdfFormat);
                       app.Printer().setOutputFileName(pdf);
                   }),
             CScrivelApp::EStart::Done);
    // Printing from the command line never shows the main window and raises no message.
    QVERIFY(!Frame()->isVisible());
    QVERIFY(m_ui.m_messages.empty());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF-"));
    // The printed document may be closed only once queued events run; QTRY_VERIFY processes events
    // until the list is empty.
    QTRY_VERIFY(m_pApp->DocManager()->Documents().isEmpty());

    // A file that cannot be printed ends start-up as a failure.
    QCOMPARE(Start({"/p", Work("missing.txt")}), CScrivelApp::EStart::Failed);
}

void CMainWindowTest::noticeBoxShowsItsTextAndClosesWithOk()
{
    // The editor's own notice box, shown modally and closed from a poller through its OK button.
    CGuiUserInteraction ui;
    QString shownTitle;
    QString shownText;
    // Armed before ShowNotice, which blocks until the box closes.
    Poll(
        [&]
        {
            auto* pBox = qobject_cast<CNoticeBox*>(QApplication::activeModalWidget());
            if (!pBox)
                return false;
            shownTitle = pBox->windowTitle();
            shownText = pBox->Text();
            auto* pOk = pBox->findChild<QPushButton*>();
            // The poller waits until OK is the default button, so Enter would also close the box.
            if (!pOk || !pOk->isDefault())
                return false;
            pOk->click();
            return true;
        });
    // A leading CRLF shows as a leading empty line, and each CRLF becomes "\n" in the box's text.
    ui.ShowNotice("\r\nFirst line.\r\nSecond line.");
    QCOMPARE(shownTitle, QString("Scrivel Notice"));
    QCOMPARE(shownText, QString("\nFirst line.\nSecond line."));
}

// A long summary is read without scrolling; a batch's notice offers its choice under the text.
void CMainWindowTest::noticeBoxFitsItsTextAndOffersTheBatchChoice()
{
    // Several paragraphs separated by blank lines: long enough to need a scroll bar if the box did
    // not grow to fit it.
    std::string summary = "15 files encrypted.\r\nProcess does not remove original source files.  "
                          "  Using Explorer, you should manually delete or store files now.";
    summary += "\r\n\r\n2 files could not be encrypted.\r\n1 notice was not shown.";
    summary += "\r\n\r\nThe batch was stopped before its end: the files after that point were "
               "left as they were.";
    CGuiUserInteraction ui;
    int nScrollRange = -1;
    QString choice;
    bool bTextAboveOk = false;
    // Arms a poller that answers the next notice box. It records the text's scroll range, whether
    // the text sits above OK, and the batch choice's label, then optionally ticks the choice
    // before pressing OK.
    auto answer = [&](bool bTick)
    {
        Poll(
            [&, bTick]
            {
                auto* pBox = qobject_cast<CNoticeBox*>(QApplication::activeModalWidget());
                if (pBox == nullptr || !pBox->isVisible())
                    return false;
                auto* pText = pBox->findChild<QPlainTextEdit*>();
                // A maximum of 0 means the whole text is visible without scrolling.
                nScrollRange = pText->verticalScrollBar()->maximum();
                auto* pOk = pBox->findChild<QPushButton*>();
                bTextAboveOk = pText->geometry().bottom() < pOk->geometry().top();
                // The choice is found by its object name. A plain notice has no such box, and
                // `choice` stays empty.
                auto* pChoice = pBox->findChild<QCheckBox*>(QStringLiteral("check1014"));
                choice = pChoice ? pChoice->text() : QString();
                // The choice is ticked before OK, so the returned answer reflects the tick.
                if (pChoice && bTick)
                    QTest::mouseClick(pChoice, Qt::LeftButton);
                pOk->click();
                return true;
            });
    };
    answer(false);
    ui.ShowNotice(summary);
    QCOMPARE(nScrollRange, 0);
    QVERIFY(bTextAboveOk);
    QVERIFY(choice.isEmpty());

    answer(false);
    // ShowNoticeOffering returns whether the choice was ticked. Left unticked, it returns false.
    QVERIFY(!ui.ShowNoticeOffering(summary, "Do not show again during this batch"));
    QCOMPARE(nScrollRange, 0);
    QCOMPARE(choice, QString("Do not show again during this batch"));
    answer(true);
    // Ticked, it returns true, even for a short text.
    QVERIFY(ui.ShowNoticeOffering("one file's notice", "Do not show again during this batch"));
}

// The recent-file list is in the settings as soon as it changes: an editor ended by SIGTERM (a
// logout) loses none of it.
void CMainWindowTest::recentFilesSurviveAnEndBySignal()
{
    WriteFileBytes(m_pHome->Work() / "kept.txt", "kept\n");
    QProcess editor;
    // The real program runs in a process of its own, so it can be ended by a signal.
    editor.start(QStringLiteral(SCRIVEL_PROGRAM), {Work("kept.txt")});
    QVERIFY(editor.waitForStarted(10000));
    // Reads the same settings key the program writes, independently of the running editor.
    CRegistryProfile profile(CScrivelApp::kRegistryKey, kAppName);
    // Builds a fresh list on each call, so every check sees what is stored now.
    auto listed = [&profile]
    {
        CRecentFileList list;
        list.ReadList(profile);
        return list.Entries();
    };
    const std::vector<std::string> expected{(m_pHome->Work() / "kept.txt").string()};
    // The entry appears while the editor is still running; waiting for it proves the list was
    // written when it changed, not at exit.
    QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 20000);
    // On Unix, QProcess::terminate sends SIGTERM.
    editor.terminate();
    QVERIFY(editor.waitForFinished(20000));
    // The stored list is unchanged after the forced end.
    QCOMPARE(listed(), expected);
}

void CMainWindowTest::editCommandsAndFindWorkOnTheActiveView()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    CScrivelView* pView = Frame()->ActiveView();
    QTest::keyClicks(pView, "alpha Beta beta");
    // Nothing is selected yet, so Copy is off.
    QVERIFY(!Frame()->Action(ID_EDIT_COPY)->isEnabled());
    Frame()->Action(ID_EDIT_SELECT_ALL)->trigger();
    QVERIFY(Frame()->Action(ID_EDIT_CUT)->isEnabled());
    // Cut puts the selection on the clipboard, so Paste becomes enabled.
    Frame()->Action(ID_EDIT_CUT)->trigger();
    QCOMPARE(pView->toPlainText(), QString());
    QVERIFY(Frame()->Action(ID_EDIT_PASTE)->isEnabled());
    Frame()->Action(ID_EDIT_PASTE)->trigger();
    Frame()->Action(ID_EDIT_PASTE)->trigger();
    QCOMPARE(pView->toPlainText(), QString("alpha Beta betaalpha Beta beta"));
    // Undo removes only the last paste, leaving one copy of the text.
    Frame()->Action(ID_EDIT_UNDO)->trigger();
    QCOMPARE(pView->toPlainText(), QString("alpha Beta beta"));

    // Find from the start: case-sensitive finds "beta" after "Beta"; backward from the end finds
    // the last match; a missing text is not found and the selection stays.
    pView->moveCursor(QTextCursor::Start);
    // FindText(text, match case, forward), as the calls here use it. In "alpha Beta beta", "Beta"
    // starts at 6 and "beta" at 11; a case-sensitive search skips 6 and lands on 11.
    QVERIFY(pView->FindText("beta", true, true));
    QCOMPARE(pView->textCursor().selectionStart(), 11);
    pView->moveCursor(QTextCursor::Start);
    // Ignoring case, the first match from the start is "Beta" at 6.
    QVERIFY(pView->FindText("beta", false, true));
    QCOMPARE(pView->textCursor().selectionStart(), 6);
    pView->moveCursor(QTextCursor::End);
    // Searching backward from the end, ignoring case, finds "alpha" at 0.
    QVERIFY(pView->FindText("ALPHA", false, false));
    QCOMPARE(pView->textCursor().selectionStart(), 0);
    // A failed search returns false and leaves the previous selection, "alpha", in place.
    QVERIFY(!pView->FindText("gamma", false, true));
    QCOMPARE(pView->textCursor().selectedText(), QString("alpha"));
}

void CMainWindowTest::menusAndToolbarCarryTheCommands()
{
    // /dde starts with no document window at all, so the frame shows menu 128 and a bare title.
    QCOMPARE(Start({"/dde"}), CScrivelApp::EStart::Run);
    QVERIFY(Frame()->ChildFrames().isEmpty());
    QCOMPARE(Frame()->MenuResource(), 128);
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel"));

    // Toolbar 128: 16 buttons in their groups, 7 separators.
    const QList<int> expected = {ID_FILE_NEW,
                                 ID_FILE_OPEN,
                                 ID_FILE_SAVE,
                                 0,
                                 ID_EDIT_CUT,
                                 ID_EDIT_COPY,
                                 ID_EDIT_PASTE,
                                 0,
                                 ID_FILE_PRINT,
                                 0,
                                 ID_ENCRYPT_TEXT,
                                 ID_DECRYPT_TEXT,
                                 0,
                                 ID_GROUP_TEXT_ENCODE,
                                 0,
                                 ID_BINARY_ENCRYPT_FILES,
                                 ID_BINARY_DECRYPT_FILES,
                                 0,
                                 ID_BINARY_ENCRYPT_FOLDER,
                                 ID_BINARY_DECRYPT_FOLDER,
                                 0,
                                 ID_EXPLORER_SHORTCUT,
                                 ID_HELP};
    // Separators are recorded as 0, so the comparison checks where each gap falls as well as the
    // buttons' order.
    CToolBarEx* pBar = Frame()->ToolBar();
    QList<int> ids;
    for (int i = 0; i < pBar->ButtonCount(); ++i)
        ids.append(pBar->IsSeparator(i) ? 0 : CMainFrame::IdOf(pBar->ButtonAction(i)));
    QCOMPARE(ids, expected);

    // Tool tips and prompts from the string table, trailing blanks included.
    QCOMPARE(Frame()->Action(ID_BINARY_ENCRYPT_FILES)->toolTip(),
             QString("Binary Encrypt File Group "));
    QCOMPARE(Frame()->Action(ID_BINARY_ENCRYPT_FILES)->statusTip(),
             QString("Binary Encrypt File Group "));
    QCOMPARE(Frame()->Action(ID_EXPLORER_SHORTCUT)->toolTip(),
             QString("Short Cut  to Windows Explorer"));
    QCOMPARE(Frame()->Action(ID_FILE_NEW)->statusTip(), QString("Create a new document"));

    // Without a document: Save, printing and the edit commands are off.
    for (const int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_EDIT_CUT, ID_EDIT_COPY,
                         ID_EDIT_PASTE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        QVERIFY2(!Frame()->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    // Help, About and the Explorer short cut work without a document.
    for (const int id : {ID_HELP, ID_APP_ABOUT, ID_EXPLORER_SHORTCUT})
        QVERIFY2(Frame()->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    // New needs no document.
    QVERIFY(Frame()->Action(ID_FILE_NEW)->isEnabled());
    QCOMPARE(Frame()->Action(ID_FILE_NEW)->shortcut(), QKeySequence("Ctrl+N"));
    // Cut carries two shortcuts, in this order.
    QCOMPARE(Frame()->Action(ID_EDIT_CUT)->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}));

    // New opens menu 129, with a document window; closing it brings back menu 128.
    Frame()->Action(ID_FILE_NEW)->trigger();
    QCOMPARE(Frame()->MenuResource(), 129);
    QCOMPARE(Frame()->ActiveDocument()->Title(), QString("Scrivel1"));
    QVERIFY(Frame()->Action(ID_FILE_SAVE)->isEnabled());
    // Closing the last document window returns the frame to menu 128. The close takes effect
    // through queued events, hence QTRY.
    Frame()->Action(ID_FILE_CLOSE)->trigger();
    QTRY_COMPARE(Frame()->MenuResource(), 128);
    QTRY_VERIFY(m_pApp->DocManager()->Documents().isEmpty());

    // The status bar: the message pane and the three lock-key panes.
    QCOMPARE(Frame()->StatusBar()->currentMessage(), QString("Ready"));
    QCOMPARE(Frame()->StatusBar()->findChildren<QLabel*>(QRegularExpression("^indicator")).size(),
             3);
}

void CMainWindowTest::everyCommandOfTheTableIsOneActionInTheMenus()
{
    WriteFileBytes(m_pHome->Work() / "a.txt", "A\n");
    WriteFileBytes(m_pHome->Work() / "b.txt", "B\n");
    // Two documents are opened, so a view is active and the Window menu has entries to list.
    QCOMPARE(Start({Work("a.txt"), Work("b.txt")}), CScrivelApp::EStart::Run);
    QCOMPARE(Frame()->MenuResource(), 129);
    // Every item of the document menu, by id, with the text it shows; and the Window menu.
    QHash<int, QString> shown;
    QMenu* pWindowMenu = nullptr;
    // Walks every menu depth-first, recording each non-separator item's id and text. A later item
    // with the same id replaces an earlier one in `shown`. The menu that holds New Window is taken
    // as the Window menu.
    std::function<void(QMenu*)> walk = [&](QMenu* pMenu)
    {
        for (QAction* pAction : pMenu->actions())
        {
            if (pAction->menu())
                walk(pAction->menu());
            else if (!pAction->isSeparator())
                shown.insert(CMainFrame::IdOf(pAction), pAction->text());
            if (CMainFrame::IdOf(pAction) == ID_WINDOW_NEW)
                pWindowMenu = pMenu;
        }
    };
    for (QAction* pTop : Frame()->menuBar()->actions())
        walk(pTop->menu());

    // For every command in the table: the frame has its action under that id, and the status tip
    // is the command string up to its first "\n" ("A\nB" gives "A"). Its shortcuts equal the
    // table's non-null keys in order, and its menu text matches when the table gives one.
    for (const SCommand& command : Commands())
    {
        const QString id = QString::number(command.nId);
        QAction* pAction = Frame()->Action(command.nId);
        QVERIFY2(pAction, qPrintable(id));
        QCOMPARE(CMainFrame::IdOf(pAction), command.nId);
        const QString string = QString::fromLatin1(command.pszString);
        QCOMPARE(pAction->statusTip(), string.section('\n', 0, 0));
        QList<QKeySequence> keys;
        for (const char* pszKeys : command.apszKeys)
        {
            if (pszKeys)
                keys.append(QKeySequence(QString::fromLatin1(pszKeys)));
        }
        QVERIFY2(pAction->shortcuts() == keys, qPrintable(id));
        if (command.pszMenuText)
            QVERIFY2(shown.value(command.nId) == QString::fromLatin1(command.pszMenuText),
                     qPrintable(id + ": " + shown.value(command.nId)));
        // A command that needs a view is on while one is active.
        if ((command.nFlags & kCommandNeedsView) != 0)
            QVERIFY2(pAction->isEnabled(), qPrintable(id));
    }
    // The recent files have their place in the File menu.
    QVERIFY(shown.contains(ID_FILE_MRU_FILE1));

    // The Window menu lists the document windows when it opens, the active one checked.
    QVERIFY(pWindowMenu);
    // Emitting aboutToShow builds the window entries without actually opening the menu.
    emit pWindowMenu->aboutToShow();
    QStringList entries;
    for (QAction* pAction : pWindowMenu->actions())
    {
        // Window entries carry the dynamic property "windowEntry", which sets them apart from the
        // menu's fixed commands.
        if (pAction->property("windowEntry").toBool() && !pAction->isSeparator())
            entries.append(pAction->text());
    }
    // Two windows, numbered "&1 " and "&2 " in order.
    QCOMPARE(entries.size(), 2);
    QVERIFY2(entries[0].startsWith("&1 ") && entries[1].startsWith("&2 "),
             qPrintable(entries.join(", ")));
}

void CMainWindowTest::toolbarHotButtonFollowsTheMouse()
{
    // No document: Save is disabled, New and Open are enabled.
    QCOMPARE(Start({"/dde"}), CScrivelApp::EStart::Run);
    // The toolbar must be exposed before it can be grabbed and hovered.
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    CToolBarEx* pBar = Frame()->ToolBar();
    // Button indexes follow the toolbar order checked in menusAndToolbarCarryTheCommands: New,
    // Open, Save.
    const int nNew = 0;
    const int nOpen = 1;
    const int nSave = 2;
    QVERIFY(!pBar->ButtonAction(nSave)->isEnabled());
    // -1 means no button is hot.
    QCOMPARE(pBar->HotButton(), -1);

    // The frame of a button: top edge and bottom edge colours as painted.
    const QRgb face = pBar->palette().color(QPalette::Button).rgb();
    const QRgb light = pBar->palette().color(QPalette::Light).rgb();
    const QRgb dark = pBar->palette().color(QPalette::Dark).rgb();
    // Grabs the toolbar and samples one pixel 3 pixels in from the button's left edge, on its top
    // row and on its bottom row, clear of the corners. A flat button shows the face colour on both
    // rows.
    auto edges = [pBar](int index)
    {
        const QImage image = pBar->grab().toImage();
        const QRect r = pBar->ButtonRect(index);
        return std::make_pair(image.pixel(r.left() + 3, r.top()),
                              image.pixel(r.left() + 3, r.bottom()));
    };
    QCOMPARE(edges(nNew), std::make_pair(face, face));

    // Hovering makes New hot, starts the leave timer, and shows New's prompt in the status bar.
    QTest::mouseMove(pBar, pBar->ButtonRect(nNew).center());
    QCOMPARE(pBar->HotButton(), nNew);
    QVERIFY(pBar->IsLeaveTimerRunning());
    QCOMPARE(Frame()->StatusBar()->currentMessage(), QString("Create a new document"));
    // Raised while hot, sunk while pressed.
    QCOMPARE(edges(nNew), std::make_pair(light, dark));
    // Pressed: dark top edge and light bottom edge.
    QTest::mousePress(pBar, Qt::LeftButton, {}, pBar->ButtonRect(nNew).center());
    QCOMPARE(edges(nNew), std::make_pair(dark, light));
    // The press began on New but ends over Open. No command runs, and New goes flat again.
    QTest::mouseMove(pBar, pBar->ButtonRect(nOpen).center());
    QTest::mouseRelease(pBar, Qt::LeftButton, {}, pBar->ButtonRect(nOpen).center());
    QVERIFY(m_pApp->DocManager()->Documents().isEmpty()); // released elsewhere: no command
    QCOMPARE(edges(nNew), std::make_pair(face, face));
    // A disabled button has no frame; its image is drawn in the shadow colour.
    QCOMPARE(edges(nSave), std::make_pair(face, face));
    // Searches the disabled button's image for any pixel exactly in the Dark colour.
    const QImage image = pBar->grab().toImage().copy(pBar->ButtonRect(nSave));
    bool bShadowInk = false;
    for (int y = 0; y < image.height() && !bShadowInk; ++y)
        for (int x = 0; x < image.width() && !bShadowInk; ++x)
            bShadowInk = image.pixel(x, y) == dark;
    QVERIFY(bShadowInk);

    // The move to Open before the release left Open hot.
    QCOMPARE(pBar->HotButton(), nOpen);
    // A disabled button never becomes hot.
    QTest::mouseMove(pBar, pBar->ButtonRect(nSave).center());
    // Over the disabled Save button nothing is hot.
    QCOMPARE(pBar->HotButton(), -1);
    QTest::mouseMove(pBar, pBar->ButtonRect(nOpen).center());
    QCOMPARE(pBar->HotButton(), nOpen);
    // Resting on the toolbar longer than the leave timer keeps the button hot.
    QTest::qWait(3 * CToolBarEx::kLeaveTimerMs);
    QCOMPARE(pBar->HotButton(), nOpen);

    // Leaving the toolbar: the leave timer flattens the button.
    QWidget* pArea = Frame()->MdiArea()->viewport();
    // The pointer moves onto the MDI area, outside the toolbar, and the leave timer clears the hot
    // button.
    QTest::mouseMove(pArea, pArea->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(pBar->HotButton(), -1, 5000);
    QVERIFY(!pBar->IsLeaveTimerRunning());
    // Once nothing is hot, the status bar returns to "Ready" and the timer has stopped.
    QCOMPARE(Frame()->StatusBar()->currentMessage(), QString("Ready"));

    // A click on a hot button gives its command.
    const int nDocuments = m_pApp->DocManager()->Documents().size();
    QTest::mouseMove(pBar, pBar->ButtonRect(nNew).center());
    // Clicking the hot New creates exactly one more document.
    QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->ButtonRect(nNew).center());
    QCOMPARE(m_pApp->DocManager()->Documents().size(), nDocuments + 1);
}

void CMainWindowTest::newWindowIsASecondViewOfTheDocument()
{
    WriteFileBytes(m_pHome->Work() / "shared.txt", "text\n");
    QCOMPARE(Start({Work("shared.txt")}), CScrivelApp::EStart::Run);
    CScrivelDoc* pDoc = Frame()->ActiveDocument();
    // New Window adds a second child frame on the same document. Their titles take the suffixes
    // ":1" and ":2".
    Frame()->Action(ID_WINDOW_NEW)->trigger();
    QList<CChildFrame*> children = Frame()->ChildFrames();
    QCOMPARE(children.size(), 2);
    QCOMPARE(children[1]->Document(), pDoc);
    QCOMPARE(children[0]->windowTitle(), QString("shared.txt:1"));
    QCOMPARE(children[1]->windowTitle(), QString("shared.txt:2"));

    // Typing in one window shows in the other.
    QTest::keyClicks(children[1]->View(), "more ");
    QCOMPARE(children[0]->View()->toPlainText(), QString("more text\n"));

    // Closing one of two windows asks nothing; closing the last asks about the changes.
    children[0]->close();
    QTRY_COMPARE(Frame()->ChildFrames().size(), 1);
    QVERIFY(m_prompts.m_saveChangesTitles.isEmpty());
    // The text has changes: the title shows the marker.
    QTRY_COMPARE(Frame()->ChildFrames()[0]->windowTitle(), QString("*shared.txt"));
    QTest::keyClicks(Frame()->ChildFrames()[0]->View(), "x");
    // The answers are used in order: Cancel for the first close, which keeps the window, and No
    // for the second, which discards the changes.
    m_prompts.m_saveChangesAnswers = {IDocumentPrompts::ESaveChanges::Cancel,
                                      IDocumentPrompts::ESaveChanges::No};
    Frame()->ChildFrames()[0]->close();
    QCOMPARE(Frame()->ChildFrames().size(), 1); // cancelled
    Frame()->ChildFrames()[0]->close();
    // Each close of the last window asked once, under the document's title.
    QCOMPARE(m_prompts.m_saveChangesTitles, (QStringList{"shared.txt", "shared.txt"}));
    QTRY_VERIFY(m_pApp->DocManager()->Documents().isEmpty());
    // Answering No left the file as it was.
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "shared.txt"), "text\n"s);
}

void CMainWindowTest::droppedFilesAreOpened()
{
    WriteFileBytes(m_pHome->Work() / "one.txt", "1\n");
    WriteFileBytes(m_pHome->Work() / "two.txt", "2\n");
    QCOMPARE(Start({"/dde"}), CScrivelApp::EStart::Run);
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    QMimeData data;
    // Two local files, given as URLs as a file manager would drag them.
    data.setUrls({QUrl::fromLocalFile(Work("one.txt")), QUrl::fromLocalFile(Work("two.txt"))});
    const QPoint at = Frame()->MdiArea()->geometry().center();
    // Both events go straight to the frame and are handled synchronously. The drop counts only if
    // the enter event was accepted first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);
    QCOMPARE(m_pApp->DocManager()->Documents().size(), 2);
    // Each dropped file gets its own document; the one named last ends up active.
    QCOMPARE(Frame()->ActiveDocument()->PathName(), Work("two.txt"));
}

void CMainWindowTest::secondStartHandsItsFileToTheRunningEditor()
{
    WriteFileBytes(m_pHome->Work() / "later.txt", "handed over\n");
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QCOMPARE(m_pApp->DocManager()->Documents().size(), 1);

    // The second start runs in the work folder with a relative name; this process keeps
    // serving its channel while it waits.
    QProcess second;
    second.setWorkingDirectory(Work(""));
    // The relative name resolves in the second process's working folder, the work folder.
    second.start(QStringLiteral(SCRIVEL_PROGRAM), {"later.txt"});
    QVERIFY(second.waitForStarted(10000));
    // QTRY processes this process's events while it waits; a blocking waitForFinished would keep
    // the channel from being served.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // Handing the file over counts as a normal end with code 0.
    QCOMPARE(second.exitCode(), 0);
    // The handed-over file opens in this editor and becomes the active document.
    QTRY_COMPARE(m_pApp->DocManager()->Documents().size(), 2);
    QCOMPARE(Frame()->ActiveDocument()->PathName(), Work("later.txt"));
}

void CMainWindowTest::refusedFileOfASecondStartLeavesTheEditorRunning_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The explicit length 16 keeps the embedded NULs.
    QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void CMainWindowTest::refusedFileOfASecondStartLeavesTheEditorRunning()
{
    QFETCH(QByteArray, bytes);
    // The bytes decide the refusal, whatever the name's extension.
    WriteFileBytes(m_pHome->Work() / "refused.png", bytes.toStdString());
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    CScrivelView* pView = Frame()->ActiveView();
    // Unsaved text that must survive the refusal.
    QTest::keyClicks(pView, "unsaved work");

    // The refusal's notice is modal: while it is open (an event loop of its own, as the notice
    // box runs), the second start gets its answer, disconnects and ends.
    QProcess second;
    int nNotices = 0;
    // Stands in for a modal notice by running a nested event loop. It quits after the second
    // process has ended and ten more 20 ms ticks have passed (about 200 ms), or after 60 seconds
    // at most.
    m_ui.m_onNotice = [&](const std::string&)
    {
        ++nNotices;
        QEventLoop notice;
        int nTicksAfterEnd = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &notice,
                [&]
                {
                    // The tick count only grows once the process has ended, because the first test
                    // short-circuits the second.
                    if (second.state() == QProcess::NotRunning && ++nTicksAfterEnd > 10)
                        notice.quit();
                });
        poll.start(20);
        QTimer::singleShot(60000, &notice, &QEventLoop::quit);
        notice.exec();
    };
    second.setWorkingDirectory(Work(""));
    second.start(QStringLiteral(SCRIVEL_PROGRAM), {"refused.png"});
    QVERIFY(second.waitForStarted(10000));
    // Exactly one notice for the refused file.
    QTRY_COMPARE_WITH_TIMEOUT(nNotices, 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
    // The second start ends with code 0 even though its file was refused.
    QCOMPARE(second.exitCode(), 0);
    // The editor goes on with its unsaved text, and serves the next second start.
    QTest::qWait(100);
    QCOMPARE(m_pApp->DocManager()->Documents().size(), 1);
    QVERIFY(pView->toPlainText().startsWith("unsaved work"));
    QVERIFY(Frame()->ActiveDocument()->IsModified());
    // Cleared so that a later notice returns at once instead of looping.
    m_ui.m_onNotice = nullptr;
    WriteFileBytes(m_pHome->Work() / "later.txt", "handed over\n");
    QProcess third;
    third.setWorkingDirectory(Work(""));
    third.start(QStringLiteral(SCRIVEL_PROGRAM), {"later.txt"});
    QVERIFY(third.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(third.state(), QProcess::NotRunning, 60000);
    // The editor still accepts a hand-over after the refusal; the third start's file opens as a
    // second document.
    QTRY_COMPARE(m_pApp->DocManager()->Documents().size(), 2);
}

void CMainWindowTest::fileDialogsStartBesideTheDocumentNeverInTheProgramsFolder()
{
    fs::create_directories(m_pHome->Work() / "letters");
    fs::create_directories(m_pHome->Work() / "other");
    WriteFileBytes(m_pHome->Work() / "other" / "x.txt", "x\n");
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // The program's folder stays the working folder; no dialog opens there.
    QCOMPARE(QDir::currentPath() + "/", m_pApp->AppDir());
    QString openedIn;
    // Arms a poller for the next file dialog and records the folder it opened in. An empty answer
    // cancels the dialog. Otherwise, after half a second, the answer is typed into the name box
    // and the dialog accepted. `answer` is copied because the poller runs after this lambda
    // returns.
    auto recordAndAnswer = [&](const QString& answer)
    {
        Poll(
            [&openedIn, answer]
            {
                auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (pDialog == nullptr || !pDialog->isVisible())
                    return false;
                openedIn = pDialog->directory().absolutePath();
                if (answer.isEmpty())
                {
                    pDialog->reject();
                    return true;
                }
                // The dialog reads its folder in the background, and puts its own name in the
                // name box when it has; the answer is typed after that.
                QTest::qWait(500);
                auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // Until the name box exists the poller returns false and tries again on the next
                // tick.
                if (pEdit == nullptr)
                    return false;
                pEdit->setText(answer);
                static_cast<QDialog*>(pDialog)->accept();
                return true;
            });
    };
    // An untitled document, nothing remembered: the home folder (no Documents folder here).
    recordAndAnswer(QString());
    Frame()->Action(ID_FILE_OPEN)->trigger();
    // With no remembered folder and no Documents folder, Open starts in the home folder.
    QCOMPARE(openedIn, QDir::homePath());

    // Save As of a new document starts there too, and remembers the folder it saved in ...
    CGuiDocumentPrompts prompts;
    prompts.SetParent(Frame());
    recordAndAnswer(Work("letters/new.vlt"));
    // Returns the path chosen in the dialog.
    QCOMPARE(prompts.AskSaveAsPath("Untitled.vlt"), Work("letters/new.vlt"));
    QCOMPARE(openedIn, QDir::homePath());
    // ... for the next Save As and Open.
    recordAndAnswer(QString());
    (void)prompts.AskSaveAsPath("Untitled.vlt");
    // The next Save As starts in the folder of the last save.
    QCOMPARE(openedIn, Work("letters"));
    recordAndAnswer(QString());
    Frame()->Action(ID_FILE_OPEN)->trigger();
    // Open shares that remembered folder.
    QCOMPARE(openedIn, Work("letters"));

    // With a document of a file in front, its folder.
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Work("other/x.txt")));
    recordAndAnswer(QString());
    Frame()->Action(ID_FILE_OPEN)->trigger();
    // With a document of a file in front, its folder wins over the remembered one.
    QCOMPARE(openedIn, Work("other"));
}

namespace
{
// The windowing system's lock keys, set by the test.
class CFakeLockKeys : public ILockKeyState
{
public:
    // Indexes by the enum's value; m_bOn has one slot per lock key.
    bool IsOn(ELockKey key) override { return m_bOn[static_cast<int>(key)]; }
    // Keeps the frame's callback, so the test can report a change by calling it.
    void OnChange(std::function<void()> changed) override { m_changed = std::move(changed); }

    bool m_bOn[3] = {false, false, false};
    std::function<void()> m_changed;
};
} // namespace

void CMainWindowTest::lockKeyPanesFollowTheWindowingSystem()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // The frame takes ownership. The raw pointer stays valid while the frame lives and is how the
    // test sets the keys.
    auto owned = std::make_unique<CFakeLockKeys>();
    CFakeLockKeys* pKeys = owned.get();
    // Set before handing over, so the first display already shows NUM.
    pKeys->m_bOn[static_cast<int>(ELockKey::Num)] = true;
    Frame()->SetLockKeyState(std::move(owned));
    // Reads the three panes' labels by object name. A pane whose key is off shows an empty text.
    auto panes = [this]
    {
        QStringList texts;
        for (const char* name : {"CAP", "NUM", "SCRL"})
            texts.append(
                Frame()->StatusBar()->findChild<QLabel*>(QString("indicator") + name)->text());
        return texts;
    };
    QCOMPARE(panes(), (QStringList{"", "NUM", ""}));
    // A change reported by the windowing system shows at once, wherever the key was pressed.
    QVERIFY(pKeys->m_changed);
    pKeys->m_bOn[static_cast<int>(ELockKey::Caps)] = true;
    pKeys->m_bOn[static_cast<int>(ELockKey::Scroll)] = true;
    // A single report refreshes every pane at once.
    pKeys->m_changed();
    QCOMPARE(panes(), (QStringList{"CAP", "NUM", "SCRL"}));
    pKeys->m_bOn[static_cast<int>(ELockKey::Num)] = false;
    pKeys->m_changed();
    QCOMPARE(panes(), (QStringList{"CAP", "", "SCRL"}));
}

void CMainWindowTest::noticesAreCentredOverTheirWindow()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // A main window away from the middle of the screen.
    Frame()->setGeometry(10, 20, 560, 440);
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    CGuiUserInteraction ui;
    ui.SetParent(Frame());
    QPoint centre;
    QWidget* pParent = nullptr;
    Poll(
        [&]
        {
            auto* pBox = qobject_cast<CNoticeBox*>(QApplication::activeModalWidget());
            if (pBox == nullptr || !pBox->isVisible())
                return false;
            centre = pBox->geometry().center();
            pParent = pBox->parentWidget();
            // Closes the box once its place and parent are recorded.
            pBox->accept();
            return true;
        });
    ui.ShowNotice("centred over the editor");
    QCOMPARE(pParent, static_cast<QWidget*>(Frame()));
    const QPoint offset = centre - Frame()->geometry().center();
    // The box's centre lies within 20 pixels (Manhattan distance) of the frame's centre.
    QVERIFY2(offset.manhattanLength() <= 20,
             qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

void CMainWindowTest::windowOpensWhereItWasClosed()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // The first start takes three quarters of the screen, in its middle.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // With nothing stored, the window takes three quarters of the available width and height
    // (1920×1080 gives 1440×810), centred.
    QCOMPARE(Frame()->geometry().size(), QSize(screen.width() * 3 / 4, screen.height() * 3 / 4));
    QCOMPARE(Frame()->geometry().center(), screen.center());
    Frame()->setGeometry(30, 40, 500, 380);
    // Closing keeps the placement set just above, and the next start reads it back exactly.
    QVERIFY(Frame()->close());
    QCOMPARE(m_pApp->ExitInstance(), 0);

    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QCOMPARE(Frame()->geometry(), QRect(30, 40, 500, 380));

    // A place too small for the window's contents, in the far corner (as a large scale leaves
    // it): the window opens whole on the screen, and that is the place kept.
    QVERIFY(Frame()->close());
    QCOMPARE(m_pApp->ExitInstance(), 0);
    // Stores a 60×40 place in the far bottom-right corner, too small for the window's contents.
    CWindowPlacementSetting::Store({screen.right() - 60, screen.bottom() - 40, 60, 40, false});
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // Shown explicitly, so the window system's final placement can be checked. QTRY allows the
    // window to settle.
    Frame()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    // frameGeometry includes the decorations, so the whole window must lie on the screen.
    QTRY_VERIFY2(screen.contains(Frame()->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(Frame()->frameGeometry().x())
                                .arg(Frame()->frameGeometry().y())
                                .arg(Frame()->frameGeometry().width())
                                .arg(Frame()->frameGeometry().height())));
    QVERIFY(Frame()->close());
    // After closing, the stored placement is the corrected one, which also lies on the screen.
    const std::optional<CWindowPlacement> kept = CWindowPlacementSetting::Load();
    QVERIFY(kept);
    QVERIFY(screen.contains(QRect(kept->m_nX, kept->m_nY, kept->m_nWidth, kept->m_nHeight)));
}

void CMainWindowTest::documentInAnEmptyWindowFillsIt()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    CChildFrame* pFirst = Frame()->ActiveChild();
    QVERIFY(pFirst);
    // The only document window starts maximized and fills the MDI area.
    QVERIFY(pFirst->isMaximized());
    // Cascade still lays the windows out.
    Frame()->Action(ID_WINDOW_NEW)->trigger();
    QCOMPARE(Frame()->ChildFrames().size(), 2);
    // Cascade takes the windows out of the maximized state and places them at different top-left
    // corners.
    Frame()->Action(ID_WINDOW_CASCADE)->trigger();
    for (CChildFrame* pChild : Frame()->ChildFrames())
        QVERIFY(!pChild->isMaximized());
    QVERIFY(Frame()->ChildFrames()[0]->geometry().topLeft() !=
            Frame()->ChildFrames()[1]->geometry().topLeft());
}

void CMainWindowTest::settingsMemoryShortageIsShownOnTheWindowsThread()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // A read-write store in the current user's settings, with one value written before the
    // allocator is made to fail.
    CRegistryStore store("Orvanne\\Scrivel\\Test", CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write("Name", "value");
    // Fails every allocation, whatever its size.
    const auto fail = [](std::size_t) -> char* { return nullptr; };
    CRegistryStore::SetAllocator(fail);
    std::string text;
    store.Read("Name", text);
    // A read on the window's thread reports the shortage at once, as one message.
    QCOMPARE(m_ui.m_messages, std::vector<std::string>{"Memory usage failed"});
    // Read on another thread, it is shown once the window's thread runs its events.
    std::thread(
        [&store]
        {
            std::string other;
            store.Read("Name", other);
        })
        .join();
    // The failing allocator is removed before the counts are checked.
    CRegistryStore::SetAllocator(nullptr);
    // The other thread's report is not shown yet; it waits for the window's thread.
    QCOMPARE(m_ui.m_messages.size(), size_t(1));
    // QTRY processes events, which delivers the queued report as the second message.
    QTRY_COMPARE(m_ui.m_messages.size(), size_t(2));

    // Without the program nobody is told.
    m_pApp.reset();
    // With the app destroyed, a failing read reaches no one. Even after events are processed, the
    // count stays at 2.
    CRegistryStore::SetAllocator(fail);
    store.Read("Name", text);
    CRegistryStore::SetAllocator(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(m_ui.m_messages.size(), size_t(2));
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CMainWindowTest)
#include "main_window_test.moc"
