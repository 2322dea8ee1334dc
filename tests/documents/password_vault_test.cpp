// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_vault.h"

#include "documents/keychain_backend.h"
#include "documents/password_rules.h"
#include "tests/support/password_test_doubles.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <QtTest>
#include <qt6keychain/keychain.h>

#include <QHash>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Every call to the real store in these tests waits at most this long.
constexpr auto kStoreTimeout = 20s;
constexpr const char* kChildVariable = "SCRIVEL_VAULT_TEST_CHILD";

// A store that answers as told, a moment later (as a real one would), or never. When it answers
// Done, it keeps each entry under its key.
class CScriptedBackend : public ISecretBackend
{
public:
    enum class EMode
    {
        Answer,
        Silent,
    };

    void StartRead(const QString& strKey, ReadDone done) override
    {
        ++m_nCalls;
        if (m_eMode == EMode::Silent)
        {
            m_pendingReads.push_back(std::move(done));
            return;
        }
        ESecretResult result = m_eResult;
        if (result == ESecretResult::Done && !m_entries.contains(strKey))
            result = ESecretResult::NotFound;
        const QByteArray data =
            result == ESecretResult::Done ? m_entries.value(strKey) : QByteArray();
        QTimer::singleShot(0, &m_context,
                           [result, data, done = std::move(done)] { done(result, data); });
    }

    void StartWrite(const QString& strKey, const QByteArray& data, WriteDone done) override
    {
        ++m_nCalls;
        if (m_eMode == EMode::Silent)
        {
            m_pendingWrites.push_back(std::move(done));
            return;
        }
        if (m_eResult == ESecretResult::Done)
            m_entries[strKey] = data;
        QTimer::singleShot(0, &m_context, [this, done = std::move(done)] { done(m_eResult); });
    }

    void StartDelete(const QString& strKey, WriteDone done) override
    {
        ++m_nCalls;
        const bool bHad = m_entries.remove(strKey) > 0;
        QTimer::singleShot(0, &m_context,
                           [bHad, done = std::move(done)]
                           { done(bHad ? ESecretResult::Done : ESecretResult::NotFound); });
    }

    EMode m_eMode = EMode::Answer;
    ESecretResult m_eResult = ESecretResult::Done;
    QHash<QString, QByteArray> m_entries;
    int m_nCalls = 0;
    std::vector<ReadDone> m_pendingReads;
    std::vector<WriteDone> m_pendingWrites;
    QObject m_context;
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

CSecretString Secret(const char* psz)
{
    return CSecretString(std::string(psz));
}
} // namespace

class CPasswordVaultTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUi m_ui;
    QString m_strKey;
    // Every test is a run of its own.
    std::unique_ptr<CPasswordRunState> m_pRun;

    CPasswordVault RealVault()
    {
        return CPasswordVault(m_ui, std::make_unique<CKeychainBackend>(CPasswordVault::kService),
                              m_strKey, kStoreTimeout);
    }

private slots:
    void init()
    {
        m_pHome = std::make_unique<CTestHome>();
        m_ui = CRecordingUi();
        m_pRun = std::make_unique<CPasswordRunState>();
        // Tests run side by side on one secret store: each uses an entry of its own.
        m_strKey = QStringLiteral("remembered-password-test-") + QUuid::createUuid().toString();
    }

    void cleanup()
    {
        m_pRun.reset();
        m_pHome.reset();
    }

    void loadKeepsOnlyWhatCouldHaveBeenWritten_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<bool>("available");
        const int done = int(ESecretResult::Done);
        QTest::newRow("two bytes") << done << QByteArray("ab") << QByteArray("ab") << true;
        const QByteArray twelve = QByteArray("\x80\xE9\xFF") + "abcdefghi";
        QTest::newRow("twelve Windows-1252 bytes") << done << twelve << twelve << true;
        QTest::newRow("one byte") << done << QByteArray("a") << QByteArray() << true;
        QTest::newRow("thirteen bytes")
            << done << QByteArray("abcdefghijklm") << QByteArray() << true;
        QTest::newRow("zero byte inside")
            << done << QByteArray("ab\0cd", 5) << QByteArray() << true;
        QTest::newRow("nothing stored")
            << int(ESecretResult::NotFound) << QByteArray() << QByteArray() << true;
        QTest::newRow("store failed")
            << int(ESecretResult::Unavailable) << QByteArray() << QByteArray() << false;
    }

    void loadKeepsOnlyWhatCouldHaveBeenWritten()
    {
        QFETCH(int, result);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, loaded);
        QFETCH(bool, available);
        auto pBackend = std::make_unique<CScriptedBackend>();
        pBackend->m_eResult = static_cast<ESecretResult>(result);
        if (pBackend->m_eResult == ESecretResult::Done)
            pBackend->m_entries[m_strKey] = stored;
        CPasswordVault vault(m_ui, std::move(pBackend), m_strKey, 5s);
        vault.Load();
        QCOMPARE(QByteArray::fromStdString(vault.StartupPassword().str()), loaded);
        QCOMPARE(vault.IsStoreAvailable(), available);
        // Loading never speaks to the user; only a password that cannot be kept does.
        QVERIFY(m_ui.m_notices.empty());
    }

    void failedSaveRemembersForRunAndTellsOnce()
    {
        auto pBackend = std::make_unique<CScriptedBackend>();
        pBackend->m_eResult = ESecretResult::Unavailable;
        CScriptedBackend* pScripted = pBackend.get();
        CPasswordVault vault(m_ui, std::move(pBackend), m_strKey, 5s);
        m_pRun->SetPasswordStore(&vault);
        for (const char* pszPassword : {"first1", "second2"})
        {
            CPasswordEntry entry(*m_pRun, ELevel::High);
            (void)entry.Open();
            entry.SetRememberPassword(true);
            QVERIFY(entry.OnOk(pszPassword, pszPassword, m_ui).bAccepted);
            QCOMPARE(m_pRun->RememberedPassword().str(), std::string(pszPassword));
        }
        QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNoSecretStoreNotice});
        // A store that failed is not asked again in this run.
        QCOMPARE(pScripted->m_nCalls, 1);
    }

    void silentStoreTimesOut()
    {
        auto pBackend = std::make_unique<CScriptedBackend>();
        pBackend->m_eMode = CScriptedBackend::EMode::Silent;
        CScriptedBackend* pScripted = pBackend.get();
        {
            CPasswordVault vault(m_ui, std::move(pBackend), m_strKey, 100ms);
            vault.Load();
            QVERIFY(vault.StartupPassword().empty());
            QVERIFY(!vault.IsStoreAvailable());
            QVERIFY(!vault.Save(Secret("late12"), ELevel::High));
            QVERIFY(!vault.Save(Secret("late34"), ELevel::High));
            QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNoSecretStoreNotice});
            QCOMPARE(pScripted->m_nCalls, 1);

            // Answers that come after the vault gave up change nothing and touch nothing freed.
            for (auto& done : pScripted->m_pendingReads)
                done(ESecretResult::Done, QByteArray("toolate"));
            QVERIFY(vault.StartupPassword().empty());
        }
    }

    // The password and the level it was remembered at come back together; a password kept by
    // an earlier version has no level; forgetting removes both.
    void scriptedStoreRoundTrip()
    {
        auto pBackend = std::make_unique<CScriptedBackend>();
        pBackend->m_eResult = ESecretResult::Done;
        CScriptedBackend* pScripted = pBackend.get();
        CPasswordVault vault(m_ui, std::move(pBackend), m_strKey, 5s);
        QVERIFY(vault.Save(Secret("kept\xE9"), ELevel::Strong));
        QCOMPARE(pScripted->m_entries.value(m_strKey), QByteArray("kept\xE9"));
        vault.Load();
        QCOMPARE(vault.StartupPassword().str(), std::string("kept\xE9"));
        QCOMPARE(vault.StartupLevel(), std::optional<ELevel>(ELevel::Strong));

        pScripted->m_entries.remove(m_strKey + "-level");
        vault.Load();
        QCOMPARE(vault.StartupPassword().str(), std::string("kept\xE9"));
        QCOMPARE(vault.StartupLevel(), std::nullopt);
        // A level value this version never writes is read as a file's is: any value but 0 and
        // Strong's acts as High.
        pScripted->m_entries.insert(m_strKey + "-level", QByteArray("7"));
        vault.Load();
        QCOMPARE(vault.StartupLevel(), std::optional<ELevel>(ELevel::High));

        QVERIFY(vault.Save(Secret("again1"), ELevel::Moderate));
        QVERIFY(vault.Forget());
        QVERIFY(pScripted->m_entries.isEmpty());
        vault.Load();
        QVERIFY(vault.StartupPassword().empty());
        QCOMPARE(vault.StartupLevel(), std::nullopt);
        QVERIFY(m_ui.m_notices.empty());
    }

    // Against the desktop's secret store of the test run (scripts/test.sh starts one).
    void realStoreSurvivesRestart()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run through scripts/test.sh");
        const CSecretString first = Secret("G\xFC\xDF\x65\x80!");
        {
            CPasswordVault vault = RealVault();
            vault.Load();
            QVERIFY(vault.IsStoreAvailable());
            QVERIFY(vault.StartupPassword().empty());
            QVERIFY(vault.Save(first, ELevel::High));
        }
        {
            // A new run: a fresh vault finds it, and a second password replaces it.
            CPasswordVault vault = RealVault();
            vault.Load();
            QCOMPARE(vault.StartupPassword().str(), first.str());
            QVERIFY(vault.Save(Secret("second"), ELevel::High));
        }
        // Kept under the service "Scrivel", as bytes.
        QKeychain::ReadPasswordJob job(QStringLiteral("Scrivel"));
        job.setAutoDelete(false);
        job.setKey(m_strKey);
        QVERIFY(RunJob(job));
        QCOMPARE(job.error(), QKeychain::NoError);
        QCOMPARE(job.binaryData(), QByteArray("second"));

        // After the next restart the encryption dialog opens with it, the decryption one empty.
        CPasswordVault vault = RealVault();
        vault.Load();
        m_pRun->SetPasswordStore(&vault);
        CPasswordEntry encryption(*m_pRun, ELevel::High);
        (void)encryption.Open();
        QCOMPARE(encryption.Password().str(), std::string("second"));
        CPasswordEntry decryption(*m_pRun, ELevel::High);
        decryption.SetDecryptMode();
        (void)decryption.Open();
        QVERIFY(decryption.Password().empty());
        QVERIFY(m_ui.m_notices.empty());

        // Uninstalling forgets it: the next run finds no password, and forgetting twice is fine.
        QVERIFY(vault.Forget());
        CPasswordVault after = RealVault();
        after.Load();
        QVERIFY(after.IsStoreAvailable());
        QVERIFY(after.StartupPassword().empty());
        QVERIFY(after.Forget());
    }

    // A session whose bus cannot be reached: the store fails at once, the password is kept for
    // the run and the user is told once. Runs in a child process, since the bus connection of a
    // process is made once.
    void noSecretStore()
    {
        if (qEnvironmentVariableIsEmpty(kChildVariable))
        {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") +
                           QString::fromStdString((m_pHome->Root() / "no-bus").string()));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noSecretStore")});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.constData());
            QVERIFY2(output.contains("PASS   : CPasswordVaultTest::noSecretStore()"),
                     output.constData());
            return;
        }

        // The store answers, and answers with a failure, well before any deadline.
        {
            CKeychainBackend backend(QString::fromLatin1(CPasswordVault::kService));
            QEventLoop loop;
            bool bAnswered = false;
            ESecretResult answer = ESecretResult::Done;
            backend.StartWrite(m_strKey, QByteArray("nobus1"),
                               [&](ESecretResult result)
                               {
                                   bAnswered = true;
                                   answer = result;
                                   loop.quit();
                               });
            QTimer::singleShot(kStoreTimeout, &loop, &QEventLoop::quit);
            if (!bAnswered)
                loop.exec();
            QVERIFY(bAnswered);
            QCOMPARE(answer, ESecretResult::Unavailable);
        }

        CPasswordVault vault = RealVault();
        vault.Load();
        QVERIFY(vault.StartupPassword().empty());
        m_pRun->SetPasswordStore(&vault);
        for (const char* pszPassword : {"nobus1", "nobus2"})
        {
            CPasswordEntry entry(*m_pRun, ELevel::High);
            (void)entry.Open();
            entry.SetRememberPassword(true);
            QVERIFY(entry.OnOk(pszPassword, pszPassword, m_ui).bAccepted);
        }
        QCOMPARE(m_pRun->RememberedPassword().str(), std::string("nobus2"));
        QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNoSecretStoreNotice});
        CPasswordEntry next(*m_pRun, ELevel::High);
        (void)next.Open();
        QCOMPARE(next.Password().str(), std::string("nobus2"));
    }
};

QTEST_GUILESS_MAIN(CPasswordVaultTest)
#include "password_vault_test.moc"
