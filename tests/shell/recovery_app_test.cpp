// SPDX-License-Identifier: GPL-3.0-or-later
// Crash recovery and encrypted documents in the running editor, offscreen, with the recovery key
// in a secret store in memory: what an editor that is gone left unsaved is offered at the next
// start and restored into its windows, an encrypted one restored as a text that is only ever
// saved encrypted; and a .vlt opened from the command line asks for its password at once.
#include "documents/document_recovery.h"
#include "documents/password_rules.h"
#include "documents/recovery_folder.h"
#include "documents/recovery_key_store.h"
#include "documents/recovery_offer_dialog.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/doc_manager.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/memory_secret_backend.h"
#include "tests/support/password_dialog_driver.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Drives a whole editor per start; what must outlive a simulated crash (the in-memory secret store
// contents, the test home and its recovery folder, the recorded offer rows) lives in the fixture,
// while each Start builds a fresh app and key store, the key store again handed m_store.
class CRecoveryAppTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test begins with a new home, an empty secret store, fresh recorded interaction and
    // scripted prompts, and a new guard object that the password dialog driver is given and that
    // owns the polling timers.
    void init();
    void cleanup();
    void unsavedWorkOfAnEditorThatIsGoneIsOfferedAndRestored();
    void encryptedDocumentAsksForItsPasswordAndIsRestoredEncrypted();

private:
    CScrivelApp::EStart Start(const QStringList& arguments);
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    QString Work(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }
    // The editor ends as a crash would end it: its recovery files and lock stay, unlocked.
    void Crash();
    // Answers the next offer: `restore` presses Restore, else Discard All; records its rows.
    void AnswerOffer(bool bRestore);
    void Poll(std::function<bool()> poll, int nDeadlineMs = 20000);

    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<CScrivelApp> m_pApp;
    std::unique_ptr<CRecoveryKeyStore> m_pKeys;
    CMemorySecretBackend::SContents m_store;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
    QObject* m_pGuard = nullptr;
    std::unique_ptr<CPasswordDialogDriver> m_pDriver;
    QStringList m_offeredNames;
};

void CRecoveryAppTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_store = CMemorySecretBackend::SContents();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    m_pGuard = new QObject;
    m_pDriver = std::make_unique<CPasswordDialogDriver>(m_pGuard);
    m_offeredNames.clear();
}

// The guard goes first so any polling timer still running stops before the app it inspects is
// destroyed; the app goes before the key store and home because it was given a raw pointer to the
// key store and works inside the home.
void CRecoveryAppTest::cleanup()
{
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pDriver.reset();
    m_pApp.reset();
    m_pKeys.reset();
    m_pHome.reset();
}

// The old app is destroyed before m_pKeys is replaced, since that app holds a raw pointer to the
// old key store; the program path is put first so the list reads like a command line.
CScrivelApp::EStart CRecoveryAppTest::Start(const QStringList& arguments)
{
    m_pApp.reset();
    m_pKeys = std::make_unique<CRecoveryKeyStore>(
        m_ui, std::make_unique<CMemorySecretBackend>(m_store), "recovery-key-test", 5s);
    m_pApp = std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()} +
                                           arguments);
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    m_pApp->SetRecoveryKeyStore(m_pKeys.get());
    const CScrivelApp::EStart start = m_pApp->InitInstance();
    // Recovery delays are cut to 50 ms and 400 ms so recovery files are written well inside the
    // QTRY waits below; they can only be set once InitInstance has returned Run.
    if (start == CScrivelApp::EStart::Run)
        m_pApp->Recovery()->SetDelays(50ms, 400ms);
    return start;
}

// Returns at once: a 20 ms repeating timer owned by the guard calls poll until it returns true or
// the deadline (20 s by default) passes, then deletes itself, so it can be armed before a call
// that blocks in a modal dialog.
void CRecoveryAppTest::Poll(std::function<bool()> poll, int nDeadlineMs)
{
    auto* pTimer = new QTimer(m_pGuard);
    auto deadline = std::make_shared<QDeadlineTimer>(nDeadlineMs);
    connect(pTimer, &QTimer::timeout, pTimer,
            [pTimer, poll, deadline]
            {
                // A timeout is not reported here; the test's own QTRY checks then fail.
                if (poll() || deadline->hasExpired())
                    pTimer->deleteLater();
            });
    pTimer->start(20);
}

// Destroying the app can tidy the recovery folder, so its contents are copied aside first and
// copied back over whatever destruction left, leaving the files as a vanished editor would.
void CRecoveryAppTest::Crash()
{
    const fs::path folder = RecoveryFolder();
    const fs::path aside = m_pHome->Root() / "aside";
    fs::create_directories(aside);
    for (const auto& entry : fs::directory_iterator(folder))
        fs::copy_file(entry.path(), aside / entry.path().filename());
    m_pApp.reset();
    for (const auto& entry : fs::directory_iterator(aside))
        fs::copy_file(entry.path(), folder / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    fs::remove_all(aside);
}

// Armed before Start, because the offer is modal and blocks there; each answered offer appends its
// rows to m_offeredNames, which is never cleared within a test, so counts add up across starts.
void CRecoveryAppTest::AnswerOffer(bool bRestore)
{
    Poll(
        [this, bRestore]
        {
            auto* pDialog = qobject_cast<CRecoveryOfferDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr || !pDialog->isVisible())
                return false;
            auto* pList = pDialog->findChild<QTreeWidget*>("recoveryList");
            for (int i = 0; i < pList->topLevelItemCount(); ++i)
                m_offeredNames.append(pList->topLevelItem(i)->text(0));
            // With SCRIVEL_SCREENSHOT_DIR set, the offer is also saved as an image there.
            const QString screenshots = qEnvironmentVariable("SCRIVEL_SCREENSHOT_DIR");
            if (!screenshots.isEmpty())
                pDialog->grab().save(QDir(screenshots).filePath("restore-offer.png"));
            pDialog->findChild<QPushButton*>(bRestore ? "restoreButton" : "discardButton")->click();
            return true;
        });
}

void CRecoveryAppTest::unsavedWorkOfAnEditorThatIsGoneIsOfferedAndRestored()
{
    // A saved file is edited and a new untitled document is typed into, so the crash leaves two
    // documents with unsaved work.
    WriteFileBytes(m_pHome->Work() / "notes.txt", "saved line\n");
    QCOMPARE(Start({Work("notes.txt")}), CScrivelApp::EStart::Run);
    CScrivelDoc* pFirst = Frame()->ActiveDocument();
    QTest::keyClicks(Frame()->ActiveView(), "unsaved words ");
    Frame()->Action(ID_FILE_NEW)->trigger();
    QTest::keyClicks(Frame()->ActiveView(), "a new document");
    CScrivelDoc* pNew = Frame()->ActiveDocument();
    // Waits until the recovery writer has made a file for each document; crashing earlier would
    // leave nothing to offer.
    QTRY_VERIFY(!m_pApp->Recovery()->FileOf(pNew).empty());
    QTRY_VERIFY(!m_pApp->Recovery()->FileOf(pFirst).empty());
    Crash();
    // The crash has not touched the working file: the typed words exist only in recovery files.
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "notes.txt"), "saved line\n"s);

    // The next start offers both; Restore puts them back as unsaved changes.
    AnswerOffer(true);
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QTRY_COMPARE(m_offeredNames.size(), 2);
    // The saved file's row shows its name followed by " (", the untitled one just its title.
    QVERIFY(m_offeredNames[0].startsWith("notes.txt ("));
    QCOMPARE(m_offeredNames[1], QString("Scrivel1"));
    // Three documents: the two restored plus the one a start without arguments opens, which the
    // discard case below counts as 1.
    QTRY_COMPARE(m_pApp->DocManager()->Documents().size(), 3);
    CScrivelDoc* pNotes = m_pApp->DocManager()->FindDocument(Work("notes.txt"));
    QVERIFY(pNotes != nullptr);
    // The keys were typed at the cursor at the start of the file, so "unsaved words " comes before
    // "saved line\n".
    QCOMPARE(QString::fromStdString(pNotes->Text()), QString("unsaved words saved line\n"));
    QVERIFY(pNotes->IsModified());
    QVERIFY(!pNotes->SavesEncrypted());
    CScrivelDoc* pUntitled = m_pApp->DocManager()->Documents()[2];
    QCOMPARE(pUntitled->Title(), QString("Scrivel1 (recovered)"));
    QCOMPARE(QString::fromStdString(pUntitled->Text()), QString("a new document"));
    QVERIFY(m_ui.m_notices.empty());
    // This editor keeps them now; the gone editor's files are gone.
    int nFiles = 0;
    // Only names IsRecoveryFileName accepts are counted, so a lock or other entries do not change
    // the total; 2 means one per restored document, now owned by this editor.
    for (const auto& entry : fs::directory_iterator(RecoveryFolder()))
        nFiles += IsRecoveryFileName(entry.path().filename().string()) ? 1 : 0;
    QCOMPARE(nFiles, 2);
    QVERIFY(!m_pApp->Recovery()->FileOf(pNotes).empty());

    // Saved: the file has the restored text and its recovery file goes.
    const std::string kept = m_pApp->Recovery()->FileOf(pNotes);
    Frame()->ActivateDocumentWindow(pNotes);
    Frame()->Action(ID_FILE_SAVE)->trigger();
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "notes.txt"), "unsaved words saved line\n"s);
    QVERIFY(!fs::exists(kept));

    // Discarded at the start after: nothing is offered again.
    Crash();
    AnswerOffer(false);
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QTRY_COMPARE(m_offeredNames.size(), 3);
    // Gives the start time to act on Discard All before counting documents.
    QTest::qWait(100);
    QCOMPARE(m_pApp->DocManager()->Documents().size(), 1);
    m_pApp.reset();
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QTest::qWait(200);
    // A later start after Discard All offers nothing, so the count stays at 3.
    QCOMPARE(m_offeredNames.size(), 3);
}

void CRecoveryAppTest::encryptedDocumentAsksForItsPasswordAndIsRestoredEncrypted()
{
    // A .vlt at High, made by the editor itself.
    {
        // Scoped so the maker and its password state are gone before the app starts.
        CPasswordRunState passwords;
        CScrivelDoc maker(m_ui, m_prompts, passwords);
        QVERIFY(maker.OnNewDocument());
        maker.SetText("private\nwords"s);
        QVERIFY(maker.EncryptText(CSecretString("pw1234"s), ELevel::High));
        QVERIFY(maker.DoSave(Work("diary.vlt")));
    }
    // Opening diary.vlt from the command line asks for its password at once; the driver types the
    // right one, and Seen shows it was asked exactly once.
    m_pDriver->Answer({CDialogAnswer::Typed("pw1234")});
    QCOMPARE(Start({Work("diary.vlt")}), CScrivelApp::EStart::Run);
    CScrivelDoc* pDoc = Frame()->ActiveDocument();
    QTRY_VERIFY(!pDoc->IsEncoded());
    QCOMPARE(m_pDriver->Seen().size(), 1);
    QCOMPARE(Frame()->ActiveView()->toPlainText(), QString("private\nwords"));
    QTest::keyClicks(Frame()->ActiveView(), "more ");
    QTRY_VERIFY(!m_pApp->Recovery()->FileOf(pDoc).empty());
    Crash();
    // Read after the crash, to prove below that a cancelled Save leaves the .vlt byte for byte the
    // same.
    const std::string before = ReadFileBytes(m_pHome->Work() / "diary.vlt");

    // Restored: the text shows, and Save asks for a password and writes only the .vlt.
    AnswerOffer(true);
    QCOMPARE(Start({}), CScrivelApp::EStart::Run);
    QTRY_COMPARE(m_pApp->DocManager()->Documents().size(), 2);
    CScrivelDoc* pRestored = m_pApp->DocManager()->FindDocument(Work("diary.vlt"));
    QVERIFY(pRestored != nullptr);
    // The restored text holds no password, so Save must ask for a new one before anything is
    // written.
    QVERIFY(pRestored->NeedsPasswordForSave());
    QCOMPARE(QString::fromStdString(pRestored->Text()), QString("more private\nwords"));
    Frame()->ActivateDocumentWindow(pRestored);
    Frame()->Action(ID_FILE_SAVE)->trigger(); // cancelled: nothing written
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "diary.vlt"), before);
    m_prompts.m_newPasswordAnswers = {{CSecretString("new pw"s), ELevel::High}};
    Frame()->Action(ID_FILE_SAVE)->trigger();
    // One level recorded for the cancelled Save and one for the answered one; High was offered
    // both times.
    QCOMPARE(m_prompts.m_newPasswordLevels, (QList<ELevel>{ELevel::High, ELevel::High}));
    QVERIFY(!pRestored->IsModified());
    // A separate document with its own password state opens the file from disk, so only the new
    // password can decrypt it.
    CPasswordRunState passwords;
    CScrivelDoc check(m_ui, m_prompts, passwords);
    QVERIFY(check.OnOpenDocument(Work("diary.vlt")));
    QVERIFY(check.IsEncoded());
    QVERIFY(check.DecryptText(CSecretString("new pw"s)));
    QCOMPARE(QString::fromStdString(check.Text()), QString("more private\nwords"));
    // Every entry in the work folder must be diary.vlt: saving wrote no plain-text copy or side
    // file.
    for (const auto& entry : fs::directory_iterator(m_pHome->Work()))
        QCOMPARE(entry.path().filename().string(), "diary.vlt"s);
}

QTEST_MAIN(CRecoveryAppTest)
#include "recovery_app_test.moc"
