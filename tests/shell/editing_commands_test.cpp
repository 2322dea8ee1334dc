// SPDX-License-Identifier: GPL-3.0-or-later
// The editing basics in the running editor, offscreen: where they sit in the menus, the keys
// that reach them, Replace and Replace All, Find's answer when nothing is found, Go To Line with
// the line:column pane, zoom, the font and word wrap kept across runs, and the title's marker of
// unsaved changes.
#include "documents/replace_dialog.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/doc_manager.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Each test function starts its own CScrivelApp through Start and drives it through menu actions,
// keys and dialogs. Messages and save prompts go to the recording doubles instead of the screen.
class CEditingCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addedItemsFollowTheOriginalMenus();
    void keysReachTheCommands_data();
    void keysReachTheCommands();
    void replaceAllIsOneUndoStep();
    void findSaysWhenNothingIsFound();
    void goToLineMovesTheCursorAndThePaneFollows();
    void zoomStepsAndComesBack();
    void fontAndWordWrapAreKeptAcrossRuns();
    void titleMarksUnsavedChanges();

private:
    CScrivelApp::EStart Start(const QStringList& arguments);
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    CScrivelView* View() const { return Frame()->ActiveView(); }
    QString Work(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }
    // Calls `poll` every 20 ms until it returns true or the deadline passes; the timer dies
    // with the guard object that cleanup() deletes.
    void Poll(std::function<bool()> poll, int nDeadlineMs = 20000);
    QStringList MenuTexts(const QString& title) const;

    // The home is created per test in init(), and the app is created by Start; both are dropped in
    // cleanup().
    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CScrivelApp> m_pApp;
    // Collects every message the app shows, so a test can compare them as a list of strings.
    CRecordingUserInteraction m_ui;
    // Supplies scripted answers wherever the app would otherwise ask the user about documents.
    CScriptedPrompts m_prompts;
    // This is the parent of every Poll timer, so deleting it stops any poll that is still waiting.
    QObject* m_pGuard = nullptr;
};

// Reassigning the doubles clears messages and answers that an earlier test left behind.
void CEditingCommandsTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    m_pGuard = new QObject;
}

void CEditingCommandsTest::cleanup()
{
    // The guard goes first, so no pending poll can fire against a destroyed app. The app then goes
    // before the home it was started in.
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pApp.reset();
    m_pHome.reset();
}

CScrivelApp::EStart CEditingCommandsTest::Start(const QStringList& arguments)
{
    // The old app is destroyed before the new one is constructed, so two instances never exist at
    // once. This matters when a test restarts, as fontAndWordWrapAreKeptAcrossRuns does.
    m_pApp.reset();
    // Arguments follow the test binary's own path, as they would on a command line.
    m_pApp = std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()} +
                                           arguments);
    // The doubles are installed before InitInstance, so anything shown during start-up is already
    // recorded.
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    const CScrivelApp::EStart start = m_pApp->InitInstance();
    if (start == CScrivelApp::EStart::Run)
    {
        // Waits for activation so later key clicks reach the focused view. The result is ignored,
        // so a platform that never reports activation does not fail the test here.
        Frame()->activateWindow();
        (void)QTest::qWaitForWindowActive(Frame());
    }
    return start;
}

void CEditingCommandsTest::Poll(std::function<bool()> poll, int nDeadlineMs)
{
    auto* pTimer = new QTimer(m_pGuard);
    // The deadline starts counting when Poll is called, not when the timer first fires.
    auto deadline = std::make_shared<QDeadlineTimer>(nDeadlineMs);
    connect(pTimer, &QTimer::timeout, pTimer,
            [pTimer, poll, deadline]
            {
                // The timer removes itself once the poll succeeds or time runs out. It uses
                // deleteLater because it is still inside its own timeout signal.
                if (poll() || deadline->hasExpired())
                    pTimer->deleteLater();
            });
    pTimer->start(20);
}

QStringList CEditingCommandsTest::MenuTexts(const QString& title) const
{
    QStringList texts;
    // Titles are matched with their ampersand, such as "&Edit". Separators become "-" so that the
    // layout is visible in the list. If no menu matches, the list is empty.
    for (QAction* pMenu : Frame()->menuBar()->actions())
    {
        if (pMenu->text() != title)
            continue;
        for (QAction* pAction : pMenu->menu()->actions())
            texts.append(pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    }
    return texts;
}

void CEditingCommandsTest::addedItemsFollowTheOriginalMenus()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QCOMPARE(MenuTexts("&Edit"),
             (QStringList{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
                          "-", "&Redo\tCtrl+Y", "Select &All\tCtrl+A", "-", "&Find...\tCtrl+F",
                          "Find &Next\tF3", "R&eplace...\tCtrl+H", "&Go To Line...\tCtrl+G"}));
    QCOMPARE(MenuTexts("&View"),
             (QStringList{"&Toolbar", "&Status Bar", "-", "&Font...", "Zoom &In\tCtrl++",
                          "Zoom &Out\tCtrl+-", "&Reset Zoom\tCtrl+0", "-", "&Word Wrap"}));
    QVERIFY(Frame()->Action(ID_VIEW_WORD_WRAP)->isChecked());
    QCOMPARE(Frame()->Action(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(Frame()->Action(ID_EDIT_REDO)->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
    // Without a document window the main menu's View menu has them too; those that need a view
    // are off.
    Frame()->Action(ID_FILE_CLOSE)->trigger();
    // QTRY waits, since the frame may switch its menus after the close has been processed.
    QTRY_COMPARE(Frame()->MenuResource(), 128);
    // The View menu still has its 9 entries with no document open.
    QCOMPARE(MenuTexts("&View").size(), 9);
    QVERIFY(!Frame()->Action(ID_VIEW_ZOOM_IN)->isEnabled());
    QVERIFY(!Frame()->Action(ID_EDIT_REPLACE)->isEnabled());
    QVERIFY(Frame()->Action(ID_VIEW_FONT)->isEnabled());
    QVERIFY(Frame()->Action(ID_VIEW_WORD_WRAP)->isEnabled());
}

void CEditingCommandsTest::keysReachTheCommands_data()
{
    // Keys pressed in the edit view after typing "abc" and undoing it.
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("nSelected");
    QTest::addColumn<int>("nZoom");
    // After the undo the text is empty. A redo key brings back "abc", and each zoom key changes
    // ZoomSteps by one while leaving the text empty.
    QTest::newRow("Ctrl+Y redoes") << QKeyCombination(Qt::CTRL, Qt::Key_Y) << "abc" << 0 << 0;
    QTest::newRow("Ctrl+Shift+Z redoes")
        << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z) << "abc" << 0 << 0;
    QTest::newRow("Ctrl+plus zooms in") << QKeyCombination(Qt::CTRL, Qt::Key_Plus) << "" << 0 << 1;
    QTest::newRow("Ctrl+= zooms in") << QKeyCombination(Qt::CTRL, Qt::Key_Equal) << "" << 0 << 1;
    QTest::newRow("Ctrl+minus zooms out")
        << QKeyCombination(Qt::CTRL, Qt::Key_Minus) << "" << 0 << -1;
}

void CEditingCommandsTest::keysReachTheCommands()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, text);
    QFETCH(int, nZoom);
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    CScrivelView* pView = View();
    pView->setFocus();
    QTest::keyClicks(pView, "abc");
    pView->undo();
    QCOMPARE(pView->toPlainText(), QString());
    // The combination is split into the key and the modifiers that keyClick expects.
    QTest::keyClick(pView, key.key(), key.keyboardModifiers());
    QCOMPARE(pView->toPlainText(), text);
    QCOMPARE(pView->ZoomSteps(), nZoom);
}

void CEditingCommandsTest::replaceAllIsOneUndoStep()
{
    // Whole-word "cat" occurs at offsets 5 and 14. "concat" is not a whole word, and "Cat" differs
    // only in case.
    WriteFileBytes(m_pHome->Work() / "letter.txt", "Dear cat,\nthe cat sat on a concat.\nCat\n");
    QCOMPARE(Start({Work("letter.txt")}), CScrivelApp::EStart::Run);
    CScrivelView* pView = View();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_H, Qt::ControlModifier);
    CReplaceDialog* pDialog = pView->ReplaceDialog();
    QVERIFY(pDialog != nullptr);
    QTRY_VERIFY(pDialog->isVisible());
    auto* pFind = pDialog->findChild<QLineEdit*>("findEdit");
    auto* pReplace = pDialog->findChild<QLineEdit*>("replaceEdit");
    QTest::keyClicks(pFind, "cat");
    QTest::keyClicks(pReplace, "dog");
    pDialog->findChild<QCheckBox*>("wholeWordBox")->setChecked(true);
    const QString screenshots = qEnvironmentVariable("SCRIVEL_SCREENSHOT_DIR");
    if (!screenshots.isEmpty())
        QVERIFY(pDialog->grab().save(QDir(screenshots).filePath("replace-dialog.png")));

    // Replace: the first match is shown, then replaced and the next shown.
    auto* pReplaceButton = pDialog->findChild<QPushButton*>("replaceButton");
    // The first click only selects the first match: "Dear " is 5 characters, so it starts at 5.
    QTest::mouseClick(pReplaceButton, Qt::LeftButton);
    QCOMPARE(pView->textCursor().selectedText(), QString("cat"));
    QCOMPARE(pView->textCursor().selectionStart(), 5);
    // The second click replaces it and selects the next match. "Dear dog,\n" is 10 characters and
    // "the " is 4 more, so that match starts at 14.
    QTest::mouseClick(pReplaceButton, Qt::LeftButton);
    QCOMPARE(pView->toPlainText(), QString("Dear dog,\nthe cat sat on a concat.\nCat\n"));
    QCOMPARE(pView->textCursor().selectionStart(), 14);

    // Replace All, whole words in any case, then one Undo takes all of it back.
    QTest::mouseClick(pDialog->findChild<QPushButton*>("replaceAllButton"), Qt::LeftButton);
    // Replace All replaces the "cat" at 14 and the "Cat" on the third line, and skips "concat", so
    // 2 occurrences are reported.
    QCOMPARE(pView->toPlainText(), QString("Dear dog,\nthe dog sat on a concat.\ndog\n"));
    QCOMPARE(m_ui.m_messages, std::vector<std::string>{"2 occurrences replaced."});
    // A single undo reverts both replacements of Replace All but not the earlier single Replace.
    Frame()->Action(ID_EDIT_UNDO)->trigger();
    QCOMPARE(pView->toPlainText(), QString("Dear dog,\nthe cat sat on a concat.\nCat\n"));
    QVERIFY(Frame()->Action(ID_EDIT_REDO)->isEnabled());
    Frame()->Action(ID_EDIT_REDO)->trigger();
    QCOMPARE(pView->toPlainText(), QString("Dear dog,\nthe dog sat on a concat.\ndog\n"));
}

void CEditingCommandsTest::findSaysWhenNothingIsFound()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    CScrivelView* pView = View();
    // "alpha beta " is 11 characters, so the second "alpha" starts at 11.
    QTest::keyClicks(pView, "alpha beta alpha");
    // The Find dialog takes the selection; Find Next finds the next one after it, and then says
    // that there is none, leaving the selection where it was.
    pView->moveCursor(QTextCursor::Start);
    QVERIFY(pView->FindText("alpha", false, true));
    Frame()->Action(ID_EDIT_FIND)->trigger();
    QPushButton* pFindNext = nullptr;
    // The Find Next button is found by its text among the view's children.
    for (QPushButton* pButton : pView->findChildren<QPushButton*>())
    {
        if (pButton->text() == "&Find Next")
            pFindNext = pButton;
    }
    QVERIFY(pFindNext != nullptr);
    QTest::mouseClick(pFindNext, Qt::LeftButton);
    QCOMPARE(pView->textCursor().selectionStart(), 11);
    QVERIFY(m_ui.m_messages.empty());
    // There is no match after 11, so the click adds the message and the selection stays on the
    // second "alpha".
    QTest::mouseClick(pFindNext, Qt::LeftButton);
    QCOMPARE(m_ui.m_messages, std::vector<std::string>{"Cannot find \"alpha\"."});
    QCOMPARE(pView->textCursor().selectionStart(), 11);
    // F3 repeats the search, with the same answer.
    Frame()->Action(ID_EDIT_REPEAT)->trigger();
    QCOMPARE(m_ui.m_messages.size(), size_t(2));
}

void CEditingCommandsTest::goToLineMovesTheCursorAndThePaneFollows()
{
    WriteFileBytes(m_pHome->Work() / "lines.txt", "one\ntwo\nthree\nfour\n");
    QCOMPARE(Start({Work("lines.txt")}), CScrivelApp::EStart::Run);
    auto* pPane = Frame()->StatusBar()->findChild<QLabel*>("positionPane");
    QVERIFY(pPane != nullptr);
    QCOMPARE(pPane->text(), QString("Ln 1, Col 1"));
    bool bSawDialog = false;
    Poll(
        [&bSawDialog]
        {
            // keyClick blocks while the modal dialog runs, so this poll does the work inside the
            // dialog's event loop and finds the dialog as the active modal widget.
            auto* pDialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr || pDialog->objectName() != "goToLineDialog")
                return false;
            bSawDialog = true;
            // The lines there are, no more.
            if (pDialog->intMaximum() != 5)
                pDialog->reject();
            pDialog->setIntValue(3);
            pDialog->accept();
            return true;
        });
    QTest::keyClick(View(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(bSawDialog);
    QCOMPARE(View()->textCursor().blockNumber(), 2);
    QCOMPARE(pPane->text(), QString("Ln 3, Col 1"));
    QTest::keyClick(View(), Qt::Key_Right);
    QTest::keyClick(View(), Qt::Key_Right);
    // Two presses of Right move the cursor from column 1 to column 3.
    QCOMPARE(pPane->text(), QString("Ln 3, Col 3"));
    // An encoded document's noise has no lines to count.
    Frame()->Action(ID_FILE_CLOSE)->trigger();
    QTRY_COMPARE(pPane->text(), QString());
}

void CEditingCommandsTest::zoomStepsAndComesBack()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    CScrivelView* pView = View();
    const double base = pView->font().pointSizeF();
    Frame()->Action(ID_VIEW_ZOOM_IN)->trigger();
    Frame()->Action(ID_VIEW_ZOOM_IN)->trigger();
    // Two steps give exactly 1.2 times the base size, so each step adds a tenth of the base rather
    // than multiplying; 1.1 squared would be 1.21.
    QCOMPARE(pView->font().pointSizeF(), base * 1.2);
    // Ctrl with the wheel zooms too, down as well as up.
    QWheelEvent down(QPointF(5, 5), pView->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // A delta of -120 with Ctrl held is one notch down, which takes the zoom from 2 steps back to
    // 1.
    QApplication::sendEvent(pView->viewport(), &down);
    QCOMPARE(pView->ZoomSteps(), 1);
    // A second window of the document shares its text's layout, so it zooms with it.
    Frame()->Action(ID_WINDOW_NEW)->trigger();
    QCOMPARE(View()->ZoomSteps(), 1);
    Frame()->Action(ID_VIEW_ZOOM_RESET)->trigger();
    QCOMPARE(pView->ZoomSteps(), 0);
    QCOMPARE(pView->font().pointSizeF(), base);
    // Twenty zoom-outs stop at kLeastZoomSteps, and the point size there must stay positive.
    for (int i = 0; i < 20; ++i)
        Frame()->Action(ID_VIEW_ZOOM_OUT)->trigger();
    QCOMPARE(pView->ZoomSteps(), CScrivelView::kLeastZoomSteps);
    QVERIFY(pView->font().pointSizeF() > 0);
}

void CEditingCommandsTest::fontAndWordWrapAreKeptAcrossRuns()
{
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    // A fixed-width font at first.
    QVERIFY(QFontInfo(View()->font()).fixedPitch());
    QCOMPARE(View()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QFont chosen = Frame()->EditorFont();
    chosen.setPointSizeF(17);
    chosen.setItalic(true);
    Frame()->SetEditorFont(chosen);
    QCOMPARE(View()->font().pointSizeF(), 17.0);
    Frame()->Action(ID_VIEW_WORD_WRAP)->trigger();
    QCOMPARE(View()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // A new document takes the wrap setting and font that are current at that moment.
    Frame()->Action(ID_FILE_NEW)->trigger();
    QCOMPARE(View()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(View()->font().italic());

    m_prompts.m_saveChangesAnswers = {};
    QVERIFY(Frame()->close());
    // The restart runs in the same test home, so the font and wrap setting must come back from
    // what the first run kept there.
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QVERIFY(!Frame()->Action(ID_VIEW_WORD_WRAP)->isChecked());
    QCOMPARE(View()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(View()->font().pointSizeF(), 17.0);
    QVERIFY(View()->font().italic());
}

void CEditingCommandsTest::titleMarksUnsavedChanges()
{
    WriteFileBytes(m_pHome->Work() / "notes.txt", "text\n");
    QCOMPARE(Start({Work("notes.txt")}), CScrivelApp::EStart::Run);
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - notes.txt"));
    QTest::keyClicks(View(), "x");
    // A star before the name marks unsaved changes, and the child window's title carries no
    // application name.
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - *notes.txt"));
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QString("*notes.txt"));
    // Undone back to the saved text: no marker.
    Frame()->Action(ID_EDIT_UNDO)->trigger();
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - notes.txt"));
    QTest::keyClicks(View(), "y");
    Frame()->Action(ID_WINDOW_NEW)->trigger();
    // The second window of a document gets the suffix ":2".
    QCOMPARE(Frame()->ActiveChild()->windowTitle(), QString("*notes.txt:2"));
    Frame()->Action(ID_FILE_SAVE)->trigger();
    // After saving, the star is gone, and the file holds the "y" typed at the start followed by
    // the original text.
    QCOMPARE(Frame()->windowTitle(), QString("Scrivel - notes.txt:2"));
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "notes.txt"), std::string("ytext\n"));
}

QTEST_MAIN(CEditingCommandsTest)
#include "editing_commands_test.moc"
