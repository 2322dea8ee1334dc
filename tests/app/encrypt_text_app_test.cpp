// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypt Text and Decrypt Text in the running editor: the commands of the main window, the
// notice box and the memory message as the user sees them, a .vlt identical to the one
// scrivel-cli writes, the remembered password across a restart, and the noise screenshot.
#include "cli/cli_command.h"
#include "documents/document_texts.h"
#include "documents/keychain_backend.h"
#include "documents/password_vault.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/gui_user_interaction.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "shell/toolbar_ex.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/password_dialog_driver.h"
#include "tests/support/test_env.h"
#include "widgets/notice_box.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMdiArea>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace
{
// Every call to the secret store in these tests waits at most this long.
constexpr auto kStoreTimeout = 20s;

// A secret store that holds nothing and forgets what it is given, answering at once.
class CEmptySecretBackend : public ISecretBackend
{
public:
    void StartRead(const QString&, ReadDone done) override
    {
        done(ESecretResult::NotFound, QByteArray());
    }
    void StartWrite(const QString&, const QByteArray&, WriteDone done) override
    {
        done(ESecretResult::Done);
    }
};

// Runs one keychain job to its end or to the deadline; true when it ended.
bool RunJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool bFinished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop,
                     [&]
                     {
                         bFinished = true;
                         loop.quit();
                     });
    QTimer::singleShot(kStoreTimeout, &loop, &QEventLoop::quit);
    job.start();
    if (!bFinished)
        loop.exec();
    return bFinished;
}
} // namespace

class CEncryptTextAppTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsOfTheActiveView();
    void editorAndCommandLineWriteTheSameDocument_data();
    void editorAndCommandLineWriteTheSameDocument();
    void rememberedPasswordAfterRestart();
    void decryptedTextTakesTheTypingInItsOwnWindow();
    void noticeBoxAndMemoryMessage();
    void noiseScreenshot();

private:
    CScrivelApp::EStart Start(const QStringList& arguments,
                              std::unique_ptr<ISecretBackend> pBackend = nullptr);
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    QString Work(const std::string& name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }
    void Trigger(int nId) { Frame()->Action(nId)->trigger(); }

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
    QString m_strSecretKey;
    std::unique_ptr<CPasswordVault> m_pVault;
    std::unique_ptr<CScrivelApp> m_pApp;
    QObject* m_pGuard = nullptr;
    std::unique_ptr<CPasswordDialogDriver> m_pDriver;
};

void CEncryptTextAppTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    // Tests share one secret store: each uses an entry of its own.
    m_strSecretKey = "remembered-password-test-" + QUuid::createUuid().toString();
    m_pGuard = new QObject;
    m_pDriver = std::make_unique<CPasswordDialogDriver>(m_pGuard);
}

void CEncryptTextAppTest::cleanup()
{
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pDriver.reset();
    m_pApp.reset();
    m_pVault.reset();
    m_pHome.reset();
}

CScrivelApp::EStart CEncryptTextAppTest::Start(const QStringList& arguments,
                                               std::unique_ptr<ISecretBackend> pBackend)
{
    m_pApp.reset();
    if (!pBackend)
        pBackend = std::make_unique<CEmptySecretBackend>();
    m_pVault =
        std::make_unique<CPasswordVault>(m_ui, std::move(pBackend), m_strSecretKey, kStoreTimeout);
    m_pApp = std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()} +
                                           arguments);
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    m_pApp->SetPasswordVault(m_pVault.get());
    return m_pApp->InitInstance();
}

void CEncryptTextAppTest::commandsOfTheActiveView()
{
    QCOMPARE(Start({"/dde"}), CScrivelApp::EStart::Run);
    // Without a document window there is no view to take the commands.
    for (const int nId : {ID_ENCRYPT_TEXT, ID_DECRYPT_TEXT})
        QVERIFY(!Frame()->Action(nId)->isEnabled());

    Trigger(ID_FILE_NEW);
    for (const int nId : {ID_ENCRYPT_TEXT, ID_DECRYPT_TEXT})
        QVERIFY(Frame()->Action(nId)->isEnabled());
    Trigger(ID_ENCRYPT_TEXT);
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kDocumentEmptyNotice});

    CScrivelView* pView = Frame()->ActiveView();
    QTest::keyClicks(pView, "typed in the editor");
    m_pDriver->Answer({CDialogAnswer::Typed("menu12"), CDialogAnswer::Typed("menu12")});
    Trigger(ID_ENCRYPT_TEXT);
    CScrivelDoc* pDoc = Frame()->ActiveDocument();
    QVERIFY(pDoc->IsEncoded());
    QVERIFY(pView->ShowsNoise());
    QCOMPARE(pView->ShownText().size(), qsizetype(19));

    // Untitled: the warning, Save As (here under a text name), then the password.
    m_prompts.m_saveAsAnswers = {Work("menu.txt")};
    Trigger(ID_DECRYPT_TEXT);
    QCOMPARE(m_ui.m_notices, (std::vector<std::string>{kDocumentEmptyNotice, kNotYetSavedNotice}));
    QCOMPARE(m_pDriver->Seen().size(), 2);
    QVERIFY(!pDoc->IsEncoded());
    QCOMPARE(pView->toPlainText(), QString("typed in the editor"));
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "menu.vlt").size(), size_t(8 + 2 * 19));
    QVERIFY(!fs::exists(m_pHome->Work() / "menu.txt"));
    QCOMPARE(pDoc->PathName(), Work("menu.txt"));
    QVERIFY(m_ui.m_messages.empty());
}

void CEncryptTextAppTest::editorAndCommandLineWriteTheSameDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("bModerate");
    QTest::newRow("UTF-8, CR LF, High")
        << QByteArray("Gr\xC3\xBC\xC3\x9Fli \xE2\x82\xAC\r\nzweite Zeile\r\n")
        << QString::fromUtf8("Gr\xC3\xBC\xC3\x9Fli2") << false;
    QTest::newRow("Windows-1252 with 0xB7, LF, Moderate")
        << QByteArray("caf\xE9 \xB7 \x80\nline\n") << QString::fromUtf8("p\xC3\xA4ss") << true;
}

void CEncryptTextAppTest::editorAndCommandLineWriteTheSameDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, password);
    QFETCH(bool, bModerate);
    // The noise and its clock stay on screen; the file holds only level, count and words.
    fs::create_directories(m_pHome->Work() / "editor");
    fs::create_directories(m_pHome->Work() / "cli");
    WriteFileBytes(m_pHome->Work() / "editor" / "a.txt", text.toStdString());
    WriteFileBytes(m_pHome->Work() / "cli" / "a.txt", text.toStdString());
    WriteFileBytes(m_pHome->Work() / "password", password.toStdString() + "\n");

    QCOMPARE(Start({Work("editor/a.txt")}), CScrivelApp::EStart::Run);
    m_pDriver->Answer({CDialogAnswer::Typed(password, bModerate)});
    Trigger(ID_ENCRYPT_TEXT);
    Trigger(ID_FILE_SAVE);
    QCOMPARE(Frame()->ActiveDocument()->PathName(), Work("editor/a.vlt"));

    std::ostringstream out;
    std::ostringstream err;
    CCliStreams io{STDIN_FILENO, out, err};
    const int nExit =
        RunCli({"encrypt-text", "--level", bModerate ? "moderate" : "high", "--password-file",
                Work("password").toStdString(), Work("cli/a.txt").toStdString()},
               io);
    QVERIFY2(nExit == kExitOk, err.str().c_str());

    const std::string fromEditor = ReadFileBytes(m_pHome->Work() / "editor" / "a.vlt");
    QCOMPARE(fromEditor.size(), 8 + 2 * size_t(text.size()));
    QCOMPARE(fromEditor, ReadFileBytes(m_pHome->Work() / "cli" / "a.vlt"));
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
}

// Against the secret store of the test run (scripts/test.sh starts one).
void CEncryptTextAppTest::rememberedPasswordAfterRestart()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus: run through scripts/test.sh");
    const QString remembered = QString::fromUtf8("m\xC3\xA9moire");
    auto storeBackend = [] { return std::make_unique<CKeychainBackend>(CPasswordVault::kService); };

    // First run: the password is confirmed with Remember selected.
    QCOMPARE(Start({}, storeBackend()), CScrivelApp::EStart::Run);
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QVERIFY(m_pVault->IsStoreAvailable());
    QTest::keyClicks(Frame()->ActiveView(), "first run");
    m_pDriver->Answer({CDialogAnswer::Typed(remembered, false, true)});
    Trigger(ID_ENCRYPT_TEXT);
    QVERIFY(Frame()->ActiveDocument()->IsEncoded());
    m_pApp.reset();
    m_pVault.reset();

    // Second run: start-up loads it; the encryption dialog opens with both boxes filled and is
    // confirmed as it opened; the decryption dialog opens empty.
    QCOMPARE(Start({}, storeBackend()), CScrivelApp::EStart::Run);
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClicks(Frame()->ActiveView(), "second run");
    m_pDriver->Answer({CDialogAnswer::AsOpened(), CDialogAnswer::Typed(remembered)});
    Trigger(ID_ENCRYPT_TEXT);
    Frame()->ActiveDocument()->SetPathName(Work("second.vlt"));
    Trigger(ID_DECRYPT_TEXT);
    QCOMPARE(m_pDriver->Seen().size(), 3);
    const CDialogSeen& encryption = m_pDriver->Seen()[1];
    QCOMPARE(encryption.strPassword, remembered);
    QCOMPARE(encryption.strConfirm, remembered);
    const CDialogSeen& decryption = m_pDriver->Seen()[2];
    QVERIFY(decryption.strPassword.isEmpty());
    QCOMPARE(m_pDriver->Refused(), 0);
    // Encrypted with the remembered password: the typed one brings the text back.
    QCOMPARE(Frame()->ActiveView()->toPlainText(), QString("second run"));
    QVERIFY(m_ui.m_notices.empty());

    for (const QString& key : {m_strSecretKey, m_strSecretKey + "-level"})
    {
        QKeychain::DeletePasswordJob erase(QString::fromLatin1(CPasswordVault::kService));
        erase.setAutoDelete(false);
        erase.setKey(key);
        QVERIFY(RunJob(erase));
    }
}

// After Decrypt Text the keys go into the decrypted text, and its window stays in front even
// with another document open: the noise view that had the focus must not pass it on.
void CEncryptTextAppTest::decryptedTextTakesTheTypingInItsOwnWindow()
{
    WriteFileBytes(m_pHome->Work() / "other.txt", "other\n");
    {
        CPasswordRunState passwords;
        CScrivelDoc encrypted(m_ui, m_prompts, passwords);
        encrypted.SetText(std::string("secret\n"));
        QVERIFY(encrypted.EncryptText(CSecretString(std::string("pw1234")), ELevel::High));
        QVERIFY(encrypted.DoSave(Work("secret.vlt")));
    }
    // The password asked for at opening is declined: the noise stays, for Decrypt Text.
    m_pDriver->Answer({CDialogAnswer::Cancel()});
    QCOMPARE(Start({Work("other.txt"), Work("secret.vlt")}), CScrivelApp::EStart::Run);
    QTRY_COMPARE(m_pDriver->Seen().size(), 1);
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    CScrivelDoc* pSecret = Frame()->ActiveDocument();
    CScrivelView* pView = Frame()->ActiveView();
    QCOMPARE(pSecret->Title(), QString("secret.vlt"));
    QVERIFY(pSecret->IsEncoded());
    m_pDriver->Answer({CDialogAnswer::Typed("pw1234")});
    Trigger(ID_DECRYPT_TEXT);
    QVERIFY(!pSecret->IsEncoded());
    // The main window is active again once the dialog has gone, as a window manager makes it.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QCOMPARE(Frame()->ActiveDocument(), pSecret);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pView));
    QTest::keyClicks(QApplication::focusWidget(), "typed ");
    QCOMPARE(QString::fromStdString(pSecret->Text()), QString("typed secret\n"));
}

void CEncryptTextAppTest::noticeBoxAndMemoryMessage()
{
    CGuiUserInteraction ui;
    QString strSeenText;
    QString strSeenTitle;
    bool bReadOnly = false;
    bool bFrameless = false;
    bool bOkIsDefault = false;
    QSize size;
    QFont font;
    QTimer* pPoller = new QTimer(m_pGuard);
    connect(pPoller, &QTimer::timeout, pPoller,
            [&]
            {
                auto* pBox = qobject_cast<CNoticeBox*>(QApplication::activeModalWidget());
                if (!pBox || !pBox->isVisible())
                    return;
                auto* pText = pBox->findChild<QPlainTextEdit*>("text1013");
                auto* pOk = pBox->findChild<QPushButton*>();
                if (!pText || !pOk)
                    return;
                strSeenTitle = pBox->windowTitle();
                strSeenText = pText->toPlainText();
                bReadOnly = pText->isReadOnly();
                bFrameless = pText->frameShape() == QFrame::NoFrame;
                bOkIsDefault = pOk->isDefault() && pOk->text() == "OK";
                size = pBox->size();
                font = pBox->font();
                QTest::mouseClick(pOk, Qt::LeftButton);
            });
    pPoller->start(10);
    // Returns when OK has been pressed.
    ui.ShowNotice("\r\nSorry, x.txt is empty.\r\nSecond line.");
    QCOMPARE(strSeenTitle, QString("Scrivel Notice"));
    QCOMPARE(strSeenText, QString("\nSorry, x.txt is empty.\nSecond line."));
    QVERIFY(bReadOnly && bFrameless && bOkIsDefault);
    // 237 x 100 dialog units of the box's font.
    const QFontMetricsF fm(font);
    QCOMPARE(size, QSize(int(std::lround(237 * fm.averageCharWidth() / 4.0)),
                         int(std::lround(100 * fm.height() / 8.0))));
    delete pPoller;

    QString strMessage;
    pPoller = new QTimer(m_pGuard);
    connect(pPoller, &QTimer::timeout, pPoller,
            [&]
            {
                auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!pBox || !pBox->isVisible())
                    return;
                strMessage = pBox->text();
                QTest::mouseClick(pBox->button(QMessageBox::Ok), Qt::LeftButton);
            });
    pPoller->start(10);
    ui.ShowMessage(kMemoryShortageText);
    QCOMPARE(strMessage, QString(kMemoryShortageText));
}

// The editor with an encrypted document's noise, written to SCRIVEL_SCREENSHOT_DIR when set.
void CEncryptTextAppTest::noiseScreenshot()
{
    WriteFileBytes(m_pHome->Work() / "letter.txt",
                   "Dear Ann,\r\n\r\nthe key is under the third flower pot from the left, and "
                   "the alarm code is 4711.\r\nPlease water the plants on Sunday.\r\n\r\nBen\r\n");
    QCOMPARE(Start({Work("letter.txt")}), CScrivelApp::EStart::Run);
    Frame()->resize(760, 420);
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    m_pDriver->Answer({CDialogAnswer::Typed("flowers")});
    Trigger(ID_ENCRYPT_TEXT);
    QVERIFY(Frame()->ActiveDocument()->IsEncoded());
    Trigger(ID_FILE_SAVE);
    Frame()->ChildFrames().first()->close();
    QTRY_VERIFY(m_pApp->DocManager()->Documents().isEmpty());
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Work("letter.vlt")));
    QCOMPARE(Frame()->ChildFrames().size(), 1);
    // A window of its own, so that its title shows the file's name.
    Frame()->ChildFrames().first()->setGeometry(10, 10, 520, 220);
    QCoreApplication::processEvents();
    const QString noise =
        QString::fromStdString(Frame()->ChildFrames().first()->Document()->Text());
    QCOMPARE(noise.size(), qsizetype(138));
    QVERIFY(!noise.contains(QChar(0)));

    const QPixmap shot = Frame()->grab();
    QVERIFY(!shot.isNull());
    const QString strDir = qEnvironmentVariable("SCRIVEL_SCREENSHOT_DIR");
    if (!strDir.isEmpty())
        QVERIFY(shot.save(QDir(strDir).filePath("noise.png")));
}

QTEST_MAIN(CEncryptTextAppTest)
#include "encrypt_text_app_test.moc"
