// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on a real X server of the test's own (run_on_x_server.sh starts one), with the
// desktop's fonts: paste and drop while the clipboard has never been owned (it then hands out
// data that holds nothing, which the editing area must take as nothing to insert, never as a
// reason to crash), and the notice box fitting a long summary.
#include "documents/password_vault.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "shell/command_ids.h"
#include "shell/gui_user_interaction.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"
#include "widgets/notice_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace
{
// A secret store that holds nothing: no call leaves the process.
class CNoSecrets : public ISecretBackend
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
} // namespace

class CXServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pasteWithNothingEverCopied_data();
    void pasteWithNothingEverCopied();
    void dropOfDataThatHoldsNothing();
    void noticeBoxShowsALongSummaryWhole();

private:
    CScrivelView* StartWithText(const QString& text);

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
    std::unique_ptr<CPasswordVault> m_pVault;
    std::unique_ptr<CScrivelApp> m_pApp;
};

void CXServerTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP(qPrintable("needs a real X server with an empty clipboard (" +
                         qEnvironmentVariable("SCRIVEL_NO_X_SERVER", "no X server") + ")"));
    // A server of the test's own: nobody has copied anything on it.
    QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
}

void CXServerTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
}

void CXServerTest::cleanup()
{
    m_pApp.reset();
    m_pVault.reset();
    m_pHome.reset();
}

CScrivelView* CXServerTest::StartWithText(const QString& text)
{
    m_pVault = std::make_unique<CPasswordVault>(m_ui, std::make_unique<CNoSecrets>(),
                                                QStringLiteral("unused"), 5s);
    m_pApp = std::make_unique<CScrivelApp>(QStringList{QCoreApplication::applicationFilePath()});
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    m_pApp->SetPasswordVault(m_pVault.get());
    if (m_pApp->InitInstance() != CScrivelApp::EStart::Run)
        return nullptr;
    CMainFrame* pFrame = m_pApp->MainFrame();
    if (!QTest::qWaitForWindowExposed(pFrame))
        return nullptr;
    CScrivelView* pView = pFrame->ActiveView();
    pFrame->activateWindow();
    pView->setFocus();
    QTest::keyClicks(pView, text);
    return pView;
}

void CXServerTest::pasteWithNothingEverCopied_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("bCommand");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Edit > Paste") << 0 << 0 << true;
}

void CXServerTest::pasteWithNothingEverCopied()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, bCommand);
    CScrivelView* pView = StartWithText("unsaved work");
    QVERIFY(pView);
    // Nothing to paste: the command is off, and the keys reach the editing area itself.
    QVERIFY(!m_pApp->MainFrame()->Action(ID_EDIT_PASTE)->isEnabled());
    if (bCommand)
        pView->paste();
    else
        QTest::keyClick(pView, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
    // Still running, the text as it was, and typing goes on.
    QCOMPARE(pView->toPlainText(), QString("unsaved work"));
    QTest::keyClicks(pView, "!");
    QCOMPARE(pView->toPlainText(), QString("unsaved work!"));
    QVERIFY(pView->GetDocument()->IsModified());
}

void CXServerTest::dropOfDataThatHoldsNothing()
{
    CScrivelView* pView = StartWithText("kept");
    QVERIFY(pView);
    // The clipboard's own data, as a drop would carry it, and data with no format at all.
    const QMimeData* pClipboard = QGuiApplication::clipboard()->mimeData();
    const QMimeData empty;
    for (const QMimeData* pData : {pClipboard, &empty})
    {
        if (pData == nullptr)
            continue;
        const QPointF at = pView->viewport()->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pView->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pView->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
    }
    QCOMPARE(pView->toPlainText(), QString("kept"));
}

// A summary with every line a batch can end with is read without scrolling, with or without the
// batch's choice under it.
void CXServerTest::noticeBoxShowsALongSummaryWhole()
{
    const std::string summary =
        "2 files encrypted.\r\nEncryption complete.    Process does not remove original source "
        "files.    Using Explorer, you should manually delete or store files now.\r\n\r\n3 files "
        "could not be encrypted.\r\n2 notices were not shown.\r\n\r\nThe batch was stopped "
        "before its end: the files after that point were left as they were.";
    for (const bool bChoice : {false, true})
    {
        CGuiUserInteraction ui;
        int nScrollRange = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll,
                [&]
                {
                    auto* pBox = qobject_cast<CNoticeBox*>(QApplication::activeModalWidget());
                    if (pBox == nullptr || !pBox->isVisible())
                        return;
                    QTest::qWait(200);
                    nScrollRange =
                        pBox->findChild<QPlainTextEdit*>()->verticalScrollBar()->maximum();
                    pBox->findChild<QPushButton*>()->click();
                });
        poll.start(50);
        if (bChoice)
            (void)ui.ShowNoticeOffering(summary, "Do not show again during this batch");
        else
            ui.ShowNotice(summary);
        QCOMPARE(nScrollRange, 0);
    }
}

QTEST_MAIN(CXServerTest)
#include "x_server_test.moc"
