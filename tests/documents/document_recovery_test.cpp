// SPDX-License-Identifier: GPL-3.0-or-later
// Crash recovery of open documents, with a secret store in memory: when a recovery file is
// written and when it goes, the key made on first need only, a store that cannot be reached,
// the noise of encrypted documents never kept, nothing plain on disk, and the offer at start:
// files of editors that are gone opened, refused ones told and removed, and the user's choice
// carried out.
#include "documents/document_recovery.h"
#include "documents/password_rules.h"
#include "documents/recovery_key_store.h"
#include "documents/recovery_texts.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/memory_secret_backend.h"
#include "tests/support/test_env.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace
{
constexpr const char* kKeyName = "recovery-key-test";

// Files in `folder` (recursively) written since `since` that hold `needle`.
QStringList FilesHolding(const fs::path& folder, const QByteArray& needle,
                         fs::file_time_type since = fs::file_time_type::min())
{
    QStringList found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        if (!it->is_regular_file(ec) || it->file_size(ec) > (64u << 20) ||
            it->last_write_time(ec) < since)
            continue;
        QFile file(QString::fromStdString(it->path().string()));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(file.fileName());
    }
    return found;
}

int RecoveryFileCount(const std::string& folder)
{
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        n += IsRecoveryFileName(entry.path().filename().string()) ? 1 : 0;
    return n;
}
} // namespace

class CDocumentRecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unsavedTextIsKeptUntilItsChangesEnd_data();
    void unsavedTextIsKeptUntilItsChangesEnd();
    void steadyTypingIsKeptWithinTheLongestDelay();
    void keyIsMadeOnFirstNeedOnly();
    void withoutAStoreNothingIsWrittenAndTheUserIsToldOnce();
    void encryptedTextKeepsItsLevelAndNoiseIsNeverKept();
    void oddRecordLevelIsKeptAsHigh();
    void nothingPlainIsLeftOnDisk();
    void orphansAreOpenedAndRefusedOnesToldAndRemoved();
    void withoutTheKeyEveryFileIsRefusedAndWithoutTheStoreAllAreKept();
    void theUsersChoiceIsCarriedOut_data();
    void theUsersChoiceIsCarriedOut();

private:
    struct CEditor
    {
        std::unique_ptr<CScrivelDoc> pDoc;
        std::unique_ptr<CScrivelView> pView;
    };
    CEditor NewEditor(CDocumentRecovery& recovery);
    std::unique_ptr<CRecoveryKeyStore> NewKeys()
    {
        return std::make_unique<CRecoveryKeyStore>(
            m_ui, std::make_unique<CMemorySecretBackend>(m_store), kKeyName, 5s);
    }
    std::unique_ptr<CDocumentRecovery> NewRecovery(CRecoveryKeyStore& keys)
    {
        auto pRecovery = std::make_unique<CDocumentRecovery>(keys, RecoveryFolder(), m_ui);
        pRecovery->SetDelays(50ms, 400ms);
        return pRecovery;
    }
    // Opens the recovery file at `path` with the store's key.
    CRecoveredDocument OpenFile(const std::string& path);
    // An editor that is gone: a session left with these sealed files, its lock free.
    void LeaveFiles(const std::vector<std::string>& contents);
    QString Path(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
    CMemorySecretBackend::SContents m_store;
    // Every test is a run of its own.
    std::unique_ptr<CPasswordRunState> m_pRun;
};

void CDocumentRecoveryTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    m_store = CMemorySecretBackend::SContents();
    m_pRun = std::make_unique<CPasswordRunState>();
}

void CDocumentRecoveryTest::cleanup()
{
    m_pHome.reset();
}

CDocumentRecoveryTest::CEditor CDocumentRecoveryTest::NewEditor(CDocumentRecovery& recovery)
{
    CEditor editor;
    editor.pDoc = std::make_unique<CScrivelDoc>(m_ui, m_prompts, *m_pRun);
    editor.pDoc->SetStrongKdf(strong::kMinKdf);
    recovery.Watch(editor.pDoc.get());
    editor.pView = std::make_unique<CScrivelView>(editor.pDoc.get());
    return editor;
}

CRecoveredDocument CDocumentRecoveryTest::OpenFile(const std::string& path)
{
    CRecoveredDocument opened;
    const QByteArray key = m_store.secrets.value(kKeyName);
    if (key.size() != static_cast<qsizetype>(kRecoveryKeySize) ||
        OpenRecovery(reinterpret_cast<const uint8_t*>(key.constData()), ReadFileBytes(path),
                     opened) != ERecoveryStatus::Ok)
        qWarning("%s does not open", path.c_str());
    return opened;
}

void CDocumentRecoveryTest::LeaveFiles(const std::vector<std::string>& contents)
{
    // An editor in a process of its own, killed once its files are written: the kernel lets its
    // lock go, and nothing of it is cleaned up.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
    {
        CRecoverySession gone;
        bool bOk = gone.Open(RecoveryFolder());
        for (size_t i = 0; bOk && i < contents.size(); ++i)
            bOk = gone.Write(static_cast<int>(i + 1), contents[i]);
        ::_exit(bOk ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void CDocumentRecoveryTest::unsavedTextIsKeptUntilItsChangesEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("saved") << "save";
    QTest::newRow("undone back to the saved text") << "undo";
    QTest::newRow("closed without saving") << "close";
    QTest::newRow("encrypted") << "encrypt";
}

void CDocumentRecoveryTest::unsavedTextIsKeptUntilItsChangesEnd()
{
    QFETCH(QString, end);
    WriteFileBytes(m_pHome->Work() / "notes.txt", "first\r\n");
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnOpenDocument(Path("notes.txt")));
    editor.pDoc->SetPathName(Path("notes.txt"));
    // Opening is no change: nothing is kept.
    QTest::qWait(200);
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 0);

    editor.pView->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor.pView.get(), "typed ");
    QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    const std::string file = pRecovery->FileOf(editor.pDoc.get());
    const CRecoveredDocument kept = OpenFile(file);
    QCOMPARE(QString::fromUtf8(kept.Text()), QString("typed first\n"));
    QCOMPARE(QString::fromStdString(kept.info.strPath), Path("notes.txt"));
    QCOMPARE(kept.info.strTitle, "notes.txt"s);
    QCOMPARE(kept.info.format.eLineBreak, ELineBreak::CrLf);
    QCOMPARE(kept.info.eEncryptedLevel, std::nullopt);

    if (end == "save")
        editor.pDoc->OnFileSave();
    else if (end == "undo")
        editor.pView->undo();
    else if (end == "close")
        editor.pView.reset(); // the last view: the document is closed
    else
        QVERIFY(editor.pDoc->EncryptText(CSecretString("pw12"s), ELevel::High));
    QVERIFY(!fs::exists(file));
    QTest::qWait(200);
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 0);
    QVERIFY(m_ui.m_notices.empty());
}

void CDocumentRecoveryTest::steadyTypingIsKeptWithinTheLongestDelay()
{
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    pRecovery->SetDelays(300ms, 150ms);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnNewDocument());
    // A key every 40 ms never rests for the idle delay, yet is kept.
    for (int i = 0; i < 10 && pRecovery->FileOf(editor.pDoc.get()).empty(); ++i)
    {
        QTest::keyClick(editor.pView.get(), 'a');
        QTest::qWait(40);
    }
    QVERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
}

void CDocumentRecoveryTest::keyIsMadeOnFirstNeedOnly()
{
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnNewDocument());
    QTest::qWait(100);
    QCOMPARE(m_store.nCalls, 0);
    QVERIFY(!fs::exists(RecoveryFolder()));
    QTest::keyClicks(editor.pView.get(), "x");
    QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    // Read (none there), then made: 32 bytes, kept by the store.
    QCOMPARE(m_store.nCalls, 2);
    QCOMPARE(m_store.secrets.value(kKeyName).size(), qsizetype(32));
    const QByteArray key = m_store.secrets.value(kKeyName);
    // A second document and a new editor use the same key.
    CEditor second = NewEditor(*pRecovery);
    QVERIFY(second.pDoc->OnNewDocument());
    QTest::keyClicks(second.pView.get(), "y");
    QTRY_VERIFY(!pRecovery->FileOf(second.pDoc.get()).empty());
    QCOMPARE(m_store.nCalls, 2);
    auto pOtherKeys = NewKeys();
    QCOMPARE(pOtherKeys->Load(), CRecoveryKeyStore::EState::Ready);
    QCOMPARE(m_store.secrets.value(kKeyName), key);
}

void CDocumentRecoveryTest::withoutAStoreNothingIsWrittenAndTheUserIsToldOnce()
{
    m_store.bUnavailable = true;
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor first = NewEditor(*pRecovery);
    CEditor second = NewEditor(*pRecovery);
    QVERIFY(first.pDoc->OnNewDocument());
    QVERIFY(second.pDoc->OnNewDocument());
    QTest::keyClicks(first.pView.get(), "one");
    QTRY_VERIFY(!pRecovery->IsActive());
    QTest::keyClicks(second.pView.get(), "two");
    QTest::keyClicks(first.pView.get(), "three");
    QTest::qWait(300);
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNoRecoveryStoreNotice});
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 0);
    // The store is not asked again in this run.
    QCOMPARE(m_store.nCalls, 1);
}

void CDocumentRecoveryTest::encryptedTextKeepsItsLevelAndNoiseIsNeverKept()
{
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnNewDocument());
    editor.pDoc->SetText("secret text"s);
    QVERIFY(editor.pDoc->EncryptText(CSecretString("strong passphrase"s), ELevel::Strong));
    // A change to the encoded document's record (a title, a save under another name) never
    // keeps its noise.
    editor.pDoc->SetModifiedFlag(true);
    QTest::qWait(200);
    QVERIFY(pRecovery->FileOf(editor.pDoc.get()).empty());
    QCOMPARE(m_store.nCalls, 0);
    // Decrypted and changed: the text is kept, with the level it came from.
    QVERIFY(editor.pDoc->DecryptText(CSecretString("strong passphrase"s)));
    QTest::keyClicks(editor.pView.get(), "more ");
    QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    const CRecoveredDocument kept = OpenFile(pRecovery->FileOf(editor.pDoc.get()));
    QCOMPARE(QString::fromUtf8(kept.Text()), QString("more secret text"));
    QCOMPARE(kept.info.eEncryptedLevel, std::optional<ELevel>(ELevel::Strong));
}

// A record's level value other than 0 and Strong's acts as High: the text decrypted from one is
// kept as a High document's, in a file that opens again.
void CDocumentRecoveryTest::oddRecordLevelIsKeptAsHigh()
{
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnNewDocument());
    editor.pDoc->SetText("old text"s);
    QVERIFY(editor.pDoc->EncryptText(CSecretString("pw1234"s), ELevel::High));
    editor.pDoc->GetCodeString().SetLevel(7);
    QVERIFY(editor.pDoc->DecryptText(CSecretString("pw1234"s)));
    QTest::keyClicks(editor.pView.get(), "more ");
    QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    const CRecoveredDocument kept = OpenFile(pRecovery->FileOf(editor.pDoc.get()));
    QCOMPARE(QString::fromUtf8(kept.Text()), QString("more old text"));
    QCOMPARE(kept.info.eEncryptedLevel, std::optional<ELevel>(ELevel::High));
}

void CDocumentRecoveryTest::nothingPlainIsLeftOnDisk()
{
    // A text that is nowhere else: what is typed, a name, a path.
    const QString marker =
        QStringLiteral("Marker%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    const QString name = marker + "Name.txt";
    const fs::file_time_type start = fs::file_time_type::clock::now() - 2s;
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    CEditor editor = NewEditor(*pRecovery);
    QVERIFY(editor.pDoc->OnNewDocument());
    editor.pDoc->SetTitle(name);
    QTest::keyClicks(editor.pView.get(), marker + " typed");
    editor.pView->insertPlainText(QStringLiteral(" \u00E9t\u00E9"));
    QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    // Sealed again after more typing: the earlier file is replaced, no temporary one stays.
    QTest::keyClicks(editor.pView.get(), " again");
    QTest::qWait(300);
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 1);
    for (const QByteArray& needle :
         {marker.toUtf8(),
          QByteArray(reinterpret_cast<const char*>(marker.utf16()), marker.size() * 2)})
    {
        QCOMPARE(FilesHolding(m_pHome->Root(), needle), QStringList());
        // The temporary folder, shared with other programs: what was written meanwhile.
        QCOMPARE(FilesHolding(fs::temp_directory_path(), needle, start), QStringList());
    }
    QCOMPARE(OpenFile(pRecovery->FileOf(editor.pDoc.get())).info.strTitle, name.toStdString());
}

void CDocumentRecoveryTest::orphansAreOpenedAndRefusedOnesToldAndRemoved()
{
    // A key in the store, files sealed with it and with another, a damaged one and a foreign one.
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    {
        CEditor editor = NewEditor(*pRecovery);
        QVERIFY(editor.pDoc->OnNewDocument());
        QTest::keyClicks(editor.pView.get(), "x");
        QTRY_VERIFY(!pRecovery->FileOf(editor.pDoc.get()).empty());
    }
    const QByteArray key = m_store.secrets.value(kKeyName);
    const auto* pKey = reinterpret_cast<const uint8_t*>(key.constData());
    uint8_t otherKey[kRecoveryKeySize] = {9};
    CRecoveryInfo info;
    info.strPath = Path("kept.txt").toStdString();
    info.strTitle = "kept.txt";
    std::string good, other, damaged;
    QVERIFY(SealRecovery(pKey, info, "kept text", good));
    QVERIFY(SealRecovery(otherKey, info, "other text", other));
    damaged = good;
    damaged[60] ^= 1;
    LeaveFiles({good, other, damaged, "not a recovery file\n"});
    // A running editor's file is no orphan.
    CRecoverySession running;
    QVERIFY(running.Open(RecoveryFolder()));
    QVERIFY(running.Write(1, good));

    auto pStartKeys = NewKeys();
    auto pStart = NewRecovery(*pStartKeys);
    CDocumentRecovery::SOffer offer = pStart->CollectOrphans();
    QCOMPARE(offer.documents.size(), size_t(1));
    QCOMPARE(QString::fromUtf8(offer.documents[0].document.Text()), QString("kept text"));
    QCOMPARE(m_ui.m_notices.size(), size_t(3));
    const std::vector<std::string> reasons = {RecoveryStatusText(ERecoveryStatus::OtherKey),
                                              RecoveryStatusText(ERecoveryStatus::Damaged),
                                              RecoveryStatusText(ERecoveryStatus::NotRecovery)};
    for (size_t i = 0; i < reasons.size(); ++i)
    {
        const std::string& notice = m_ui.m_notices[i];
        QVERIFY2(notice.find(reasons[i]) != std::string::npos, notice.c_str());
        QVERIFY2(notice.find("-" + std::to_string(i + 2) + ".rcv") != std::string::npos,
                 notice.c_str());
        QVERIFY(notice.ends_with("It has been removed."));
    }
    // Refused files are gone; the one offered and the running editor's stay.
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 2);
    const SRecoveryRow row = RecoveryRowOf(offer.documents[0].document);
    QVERIFY(row.strName.startsWith("kept.txt ("));
    QCOMPARE(row.strSize, QString("9 bytes"));
}

void CDocumentRecoveryTest::withoutTheKeyEveryFileIsRefusedAndWithoutTheStoreAllAreKept()
{
    uint8_t key[kRecoveryKeySize] = {1, 2, 3};
    std::string sealed;
    QVERIFY(SealRecovery(key, CRecoveryInfo{}, "words", sealed));
    LeaveFiles({sealed, sealed});

    // The store cannot be reached: one notice, and everything stays for the next start.
    m_store.bUnavailable = true;
    {
        auto pKeys = NewKeys();
        auto pRecovery = NewRecovery(*pKeys);
        QVERIFY(pRecovery->CollectOrphans().documents.empty());
    }
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kRecoveryKeptNotice});
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 2);

    // The store has no key (it was cleared): each file is refused and removed.
    m_store.bUnavailable = false;
    m_ui.m_notices.clear();
    {
        auto pKeys = NewKeys();
        auto pRecovery = NewRecovery(*pKeys);
        QVERIFY(pRecovery->CollectOrphans().documents.empty());
    }
    QCOMPARE(m_ui.m_notices.size(), size_t(2));
    QVERIFY(m_ui.m_notices[0].find(kRecoveryKeyMissingReason) != std::string::npos);
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), 0);
    QVERIFY(fs::is_empty(RecoveryFolder()));
}

void CDocumentRecoveryTest::theUsersChoiceIsCarriedOut_data()
{
    QTest::addColumn<int>("choice"); // CDocumentRecovery::EChoice
    QTest::addColumn<QList<bool>>("marks");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<int>("filesLeft"); // of the gone editor's
    using EChoice = CDocumentRecovery::EChoice;
    QTest::newRow("restore both") << int(EChoice::Restore) << QList<bool>{true, true}
                                  << QStringList{"one", "two"} << 0;
    QTest::newRow("restore the second")
        << int(EChoice::Restore) << QList<bool>{false, true} << QStringList{"two"} << 0;
    QTest::newRow("discard all") << int(EChoice::DiscardAll) << QList<bool>{true, true}
                                 << QStringList{} << 0;
    QTest::newRow("decide later") << int(EChoice::Later) << QList<bool>{true, true} << QStringList{}
                                  << 2;
}

void CDocumentRecoveryTest::theUsersChoiceIsCarriedOut()
{
    QFETCH(int, choice);
    QFETCH(QList<bool>, marks);
    QFETCH(QStringList, restored);
    QFETCH(int, filesLeft);
    auto pKeys = NewKeys();
    auto pRecovery = NewRecovery(*pKeys);
    const uint8_t* pKey = pKeys->KeyForSealing();
    QVERIFY(pKey != nullptr);
    std::string one, two;
    CRecoveryInfo info;
    info.strTitle = "Scrivel1";
    QVERIFY(SealRecovery(pKey, info, "one", one));
    info.strTitle = "Scrivel2";
    info.eEncryptedLevel = ELevel::High;
    QVERIFY(SealRecovery(pKey, info, "two", two));
    LeaveFiles({one, two});

    CDocumentRecovery::SOffer offer = pRecovery->CollectOrphans();
    QCOMPARE(offer.documents.size(), size_t(2));
    std::vector<std::unique_ptr<CScrivelDoc>> docs;
    std::vector<std::unique_ptr<CScrivelView>> views;
    pRecovery->Finish(offer, static_cast<CDocumentRecovery::EChoice>(choice),
                      std::vector<bool>(marks.begin(), marks.end()),
                      [&](const CRecoveredDocument& recovered)
                      {
                          docs.push_back(std::make_unique<CScrivelDoc>(m_ui, m_prompts, *m_pRun));
                          CScrivelDoc* pDoc = docs.back().get();
                          pRecovery->Watch(pDoc);
                          views.push_back(std::make_unique<CScrivelView>(pDoc));
                          pDoc->RestoreRecoveredText(
                              QString::fromUtf8(recovered.Text()), QString(),
                              QString::fromStdString(recovered.info.strTitle),
                              recovered.info.format, recovered.info.eEncryptedLevel);
                          return pDoc;
                      });
    QStringList texts;
    for (const auto& pDoc : docs)
    {
        texts.append(QString::fromStdString(pDoc->Text()));
        // Back as an unsaved change, kept by this editor at once.
        QVERIFY(pDoc->IsModified());
        QVERIFY(!pRecovery->FileOf(pDoc.get()).empty());
    }
    QCOMPARE(texts, restored);
    if (restored.contains("two"))
        QVERIFY(docs.back()->NeedsPasswordForSave());
    QCOMPARE(RecoveryFileCount(RecoveryFolder()), filesLeft + int(docs.size()));
    // What was kept for later is offered again; nothing else is.
    auto pAgain = NewRecovery(*pKeys);
    QCOMPARE(int(pAgain->CollectOrphans().documents.size()), filesLeft);
}

QTEST_MAIN(CDocumentRecoveryTest)
#include "document_recovery_test.moc"
