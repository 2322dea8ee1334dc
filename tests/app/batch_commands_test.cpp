// SPDX-License-Identifier: GPL-3.0-or-later
// The five batch commands in the running editor, offscreen, through their real dialogs: counts and
// summaries, eligibility, subfolders, the remembered folder, the confirmations, Group Text File
// Encode (also at the Strong level), a batch stopped midway, and a tree of 2,000 files there and
// back.
#include "batch/batch_progress.h"
#include "batch/batch_run.h"
#include "batch/batch_summary.h"
#include "batch/file_dialog_encrypt.h"
#include "batch/group_text_encoder.h"
#include "cipher/binary_cipher.h"
#include "cipher/file_cipher_context.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"
#include "documents/password_dialog.h"
#include "documents/password_rules.h"
#include "documents/password_vault.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "platform/system_calls.h"
#include "settings/registry_store.h"
#include "shell/app_batch_host.h"
#include "shell/command_ids.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/scrivel_app.h"
#include "tests/support/batch_test_support.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
// Drives each batch command of the running editor offscreen by triggering its action while a
// CDialogScript answers the modal dialogs in order, then checks what the CBatchTestUi double
// recorded (notices, status texts, wait-cursor depth, offered choices) and the files left on disk.
// init gives every test function a fresh test home, interaction double, prompt script and app, and
// cleanup tears them down with the guard object first. Files are filled with seeded random bytes
// so each run writes the same content, and Tree and Names snapshot folders for before-and-after
// comparison. A few tests call the group encoder directly or replace system calls to reach cases a
// command cannot.
constexpr const char* kNoWipeTail = "Process does not remove original source files.    Using "
                                    "Explorer, you should manually delete or store files now.";
// Summaries end with kNoWipeTail when sources were kept and kWipeTail when they were wiped; whole
// summaries are compared, so their exact spacing matters.
constexpr const char* kWipeTail = "Encryption and source file destruction complete.";
// Used by EncryptWithCore as well, so the decryption tests match it unless a row gives another
// password.
constexpr const char* kPassword = "batch12";

// The same size and seed give the same bytes on every run, so a failure repeats; only the low byte
// of each 32-bit draw is kept.
std::string Bytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Every file below `root` by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    // Keys are relative paths such as "sub/s1.txt"; being a sorted map, two snapshots compare
    // equal whatever order the directory was listed in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        // Folders and other non-regular entries, such as FIFOs, do not appear.
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFileBytes(entry.path());
    }
    return files;
}

// Only the direct entries of `dir`, folders included, sorted bytewise: upper case comes first, so
// "README.vbn" sorts before "a_.txt.vbn".
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text a .vlt holds, decrypted with `password`.
std::string DecryptVlt(const fs::path& path, const std::string& password, int32_t* pLevel = nullptr)
{
    CCodeString record;
    // A read failure and a wrong password give different marker texts, so a failed comparison
    // shows which step failed.
    if (!ReadVltFile(path.string(), record).Ok())
        return "(unreadable)";
    // The level is read before decrypting, so it is set even when the password is wrong.
    if (pLevel != nullptr)
        *pLevel = record.GetLevel();
    // Decrypt gets one byte more than the record's count; that byte is cut off again after
    // success.
    std::string out(record.GetCount() + 1, '\0');
    if (record.Decrypt(password, out) != ECodeStringStatus::Ok)
        return "(not decrypted)";
    out.resize(out.size() - 1);
    return out;
}
} // namespace

// Each private slot is a test function run between init and cleanup; a slot ending in _data
// supplies the rows of the slot of the same name without it.
class CBatchCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void encryptFiles_data();
    void encryptFiles();
    void decryptFiles_data();
    void decryptFiles();
    void encryptFolder_data();
    void encryptFolder();
    void decryptFolder_data();
    void decryptFolder();
    void decryptFolderWithAStrongOnlyPassword();
    void cancelEndsEveryCommandSilently_data();
    void cancelEndsEveryCommandSilently();
    void folderRememberedAcrossRestart();
    void groupEncodeWritesADocumentBesideEachFile();
    void groupEncodeLevelAndNothingOpened();
    void noticesOfABatchCanBeLeftUnshown_data();
    void noticesOfABatchCanBeLeftUnshown();
    void groupEncodeAtStrongWritesDocumentsThatDecrypt_data();
    void groupEncodeAtStrongWritesDocumentsThatDecrypt();
    void fileDialogFiltersShowTheirFiles();
    void groupEncodeTakesEveryTypedName();
    void groupEncodeKeepsAnOlderDocumentWithOtherBytesInTheTrash();
    void fileDialogColumnsShowWholeSizes();
    void fileDialogsStartBesideTheActiveDocument();
    void dialogsAreCentredOverTheMainWindow();
    void stopMidway_data();
    void stopMidway();
    void treeOfTwoThousandFilesThereAndBack();

private:
    CScrivelApp::EStart Start();
    CMainFrame* Frame() const { return m_pApp->MainFrame(); }
    // The action runs the whole command, dialogs and batch included, within this call, which the
    // checks made right after it rely on.
    void Trigger(int nId) { Frame()->Action(nId)->trigger(); }
    fs::path Dir() const { return m_pHome->Work(); }
    QString Q(const fs::path& path) const { return QString::fromStdString(path.string()); }
    // Encrypts `name` in Dir() with the cipher itself, for the decryption commands. High: at the
    // Moderate level many other passwords open a file as well.
    void EncryptWithCore(const std::string& name, bool bWipe = true);
    // The script's dialogs were all answered as expected.
    bool ScriptDone(QByteArray& why) const;

    // Made first in init and reset last in cleanup, after the app and vault.
    std::unique_ptr<CTestHome> m_pHome;
    // Reassigned in init, so no test sees another's records.
    CBatchTestUi m_ui;
    CScriptedPrompts m_prompts;
    std::unique_ptr<CPasswordVault> m_pVault;
    std::unique_ptr<CScrivelApp> m_pApp;
    // Parent of per-test objects such as the script and the poll timer of the tree test.
    QObject* m_pGuard = nullptr;
    std::unique_ptr<CDialogScript> m_pScript;
};

void CBatchCommandsTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CBatchTestUi();
    m_prompts = CScriptedPrompts();
    m_pGuard = new QObject;
    m_pScript = std::make_unique<CDialogScript>(m_pGuard);
    // Every test starts with a running app; a start that ends early fails here.
    QVERIFY(Start() == CScrivelApp::EStart::Run);
    // Shortcuts reach only the active window.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
}

void CBatchCommandsTest::cleanup()
{
    // The guard goes first, taking the objects parented to it, such as a timer whose handler
    // reaches into the app, before the app is gone.
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pScript.reset();
    // The app holds a pointer to the vault, so it is reset first.
    m_pApp.reset();
    m_pVault.reset();
    m_pHome.reset();
}

CScrivelApp::EStart CBatchCommandsTest::Start()
{
    // The old app is destroyed before the vault it points to is replaced, so a restart never
    // leaves an app with a dead vault.
    m_pApp.reset();
    m_pVault = std::make_unique<CPasswordVault>(m_ui, std::make_unique<CEmptySecretBackend>(),
                                                QStringLiteral("batch-test"),
                                                std::chrono::milliseconds(5000));
    // "/dde" starts without a new document, so the frame opens with no document window and the
    // cancel tests can check that none appeared.
    m_pApp = std::make_unique<CScrivelApp>(
        QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("/dde")});
    m_pApp->SetUserInteraction(&m_ui);
    m_pApp->SetDocumentPrompts(&m_prompts);
    m_pApp->SetPasswordVault(m_pVault.get());
    return m_pApp->InitInstance();
}

void CBatchCommandsTest::EncryptWithCore(const std::string& name, bool bWipe)
{
    // At High no Strong keys are needed, so a default context is enough; a failed QVERIFY returns
    // from this helper only, so the calling test records the failure and goes on.
    const CFileCipherContext ctx{};
    QVERIFY(EncryptBinaryFile((Dir() / name).string(), {ELevel::High, false, bWipe}, kPassword, ctx)
                .Ok());
}

bool CBatchCommandsTest::ScriptDone(QByteArray& why) const
{
    // `why` is filled even on success; it shows how many steps were left and which dialogs were
    // unexpected.
    why = QByteArray::number(static_cast<qulonglong>(m_pScript->StepsLeft())) +
          " steps left; unexpected: " + m_pScript->Unexpected().join(", ").toUtf8();
    return m_pScript->StepsLeft() == 0 && m_pScript->Unexpected().isEmpty();
}

// The do/while makes the macro one statement, so it is safe after an unbraced if.
#define VERIFY_SCRIPT()                                                                            \
    do                                                                                             \
    {                                                                                              \
        QByteArray why;                                                                            \
        QVERIFY2(ScriptDone(why), why.constData());                                                \
    } while (false)

// --- Binary Encrypt Files and Binary Decrypt Files
// ------------------------------------------------

void CBatchCommandsTest::encryptFiles_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("bWipe");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("listing");
    // Both names count as encrypted paths and are passed over: nothing is written, the summary
    // says no files were encrypted and the listing is unchanged.
    QTest::newRow("only .vbn paths")
        << QStringList{"old_.txt.vbn", "notes.vbn.txt"} << false << "\r\nNo files were encrypted."
        << QStringList{"notes.vbn.txt", "old_.txt.vbn"};
    // The extension stays inside the new name: a.txt becomes a_.txt.vbn, and README, with none,
    // becomes README.vbn.
    QTest::newRow("one file") << QStringList{"a.txt"} << false
                              << QString::fromStdString("1 file encrypted.\r\n"s + kNoWipeTail)
                              << QStringList{"a.txt", "a_.txt.vbn"};
    QTest::newRow("one file, wipe") << QStringList{"a.txt"} << true
                                    << QString::fromStdString("1 file encrypted.\r\n"s + kWipeTail)
                                    << QStringList{"a_.txt.vbn"};
    // With wipe the three sources disappear; the .vbn chosen among them stays untouched and is not
    // counted.
    QTest::newRow("three files and a .vbn, wipe")
        << QStringList{"a.txt", "old_.txt.vbn", "b.bin", "README"} << true
        << QString::fromStdString("3 files encrypted.\r\n"s + kWipeTail)
        << QStringList{"README.vbn", "a_.txt.vbn", "b_.bin.vbn", "old_.txt.vbn"};
    QTest::newRow("two files") << QStringList{"a.txt", "b.bin"} << false
                               << QString::fromStdString("2 files encrypted.\r\n"s + kNoWipeTail)
                               << QStringList{"a.txt", "a_.txt.vbn", "b.bin", "b_.bin.vbn"};
}

void CBatchCommandsTest::encryptFiles()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, bWipe);
    QFETCH(QString, summary);
    QFETCH(QStringList, listing);
    std::map<std::string, std::string> originals;
    for (int i = 0; i < selected.size(); ++i)
    {
        const std::string name = selected[i].toStdString();
        // Sizes grow by 777 per file (1000, 1777, 2554, ...) with the index as seed, so no two
        // files have the same bytes.
        originals[name] = Bytes(1000 + 777 * static_cast<size_t>(i), static_cast<uint32_t>(i));
        WriteFileBytes(Dir() / name, originals[name]);
    }

    CFileDialogSeen fileDialog;
    CPasswordSeen password;
    // The file dialog is answered with the selection, then the password dialog with the password
    // and the row's wipe choice; each Seen record keeps how its dialog looked.
    m_pScript->Run({ChooseFiles(Q(Dir()), selected, &fileDialog),
                    EnterPassword(kPassword, bWipe, false, &password)});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();

    QCOMPARE(fileDialog.strTitle, QString("Multi-Select Browse For Binary Encryption"));
    QCOMPARE(fileDialog.strAcceptButton, QString("Encrypt..."));
    QCOMPARE(fileDialog.nameFilters, QStringList{"All Files   (*.*)"});
    QVERIFY(fileDialog.bMultiSelect);
    // Binary encryption opens at the faster level, with the camouflage and wipe choices.
    QVERIFY(!password.bHighSelected);
    QVERIFY(password.bBinaryOptionsVisible);

    QCOMPARE(m_ui.m_notices, std::vector<std::string>{summary.toStdString()});
    // One "Processing..." then "Ready": the status text changes once at the start and once at the
    // end.
    QCOMPARE(m_ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));
    // The wait cursor was released as often as it was set, and no interaction call came from
    // outside the UI thread.
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    QCOMPARE(m_ui.m_nOffUiThread, 0);
    QStringList names;
    for (const std::string& name : Names(Dir()))
        names.append(QString::fromStdString(name));
    QCOMPARE(names, listing);
    // What was encrypted decrypts to its source; what was passed over is as it was.
    for (const auto& [name, bytes] : originals)
    {
        // A passed-over file must be byte-for-byte as written.
        if (IsBinaryEncryptedPath(name))
        {
            QCOMPARE(ReadFileBytes(Dir() / name), bytes);
            continue;
        }
        const CNameParts parts = SplitPath(name);
        const fs::path vbn = Dir() / PlainEncryptedPath(parts);
        // The source is removed first, so the comparison reads the bytes that decryption wrote
        // back and not a leftover.
        fs::remove(Dir() / name);
        QVERIFY(DecryptBinaryFile(vbn.string(), kPassword, CFileCipherContext{}).Ok());
        QCOMPARE(ReadFileBytes(Dir() / name), bytes);
    }
}

void CBatchCommandsTest::decryptFiles_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<int>("nFailureNotices");
    // A plain file chosen for decryption is ignored, not counted as a failure.
    QTest::newRow("no .vbn selected") << QStringList{"plain.txt"} << kPassword
                                      << "\r\nNo files were decrypted." << QStringList{} << 0;
    QTest::newRow("one of a mix") << QStringList{"plain.txt", "a_.txt.vbn"} << kPassword
                                  << "1 file decrypted.\r\n\r\nProcess complete."
                                  << QStringList{"a.txt"} << 0;
    QTest::newRow("several") << QStringList{"a_.txt.vbn", "b_.bin.vbn", "c.vbn", "plain.txt"}
                             << kPassword << "3 files decrypted.\r\n\r\nProcess complete."
                             << QStringList{"a.txt", "b.bin", "c"} << 0;
    // A wrong password gives one failure notice per file before the summary, which counts both;
    // nothing is restored.
    QTest::newRow("wrong password")
        << QStringList{"a_.txt.vbn", "b_.bin.vbn"} << "wrong!"
        << "\r\nNo files were decrypted.\r\n\r\n2 files could not be decrypted." << QStringList{}
        << 2;
}

void CBatchCommandsTest::decryptFiles()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, password);
    QFETCH(QString, summary);
    QFETCH(QStringList, restored);
    QFETCH(int, nFailureNotices);
    std::map<std::string, std::string> originals;
    // Sizes 3001, 3002 and 3003 with seeds 1 to 3.
    uint32_t seed = 1;
    for (const char* name : {"a.txt", "b.bin", "c"})
    {
        originals[name] = Bytes(3000 + seed, seed);
        WriteFileBytes(Dir() / name, originals[name]);
        // EncryptWithCore wipes by default, so each name exists again only if the command restores
        // it.
        EncryptWithCore(name);
        ++seed;
    }
    // A file that was never encrypted must come through every row unchanged.
    WriteFileBytes(Dir() / "plain.txt", "not encrypted");

    CFileDialogSeen fileDialog;
    CPasswordSeen seen;
    m_pScript->Run({ChooseFiles(Q(Dir()), selected, &fileDialog),
                    EnterPassword(password, false, false, &seen)});
    Trigger(ID_BINARY_DECRYPT_FILES);
    VERIFY_SCRIPT();

    QCOMPARE(fileDialog.strTitle, QString("Multi-Select Binary For Browse Decryption"));
    QCOMPARE(fileDialog.strAcceptButton, QString("Decrypt..."));
    QCOMPARE(fileDialog.nameFilters, QStringList{"VBN Files   (*.vbn)"});
    // Decryption asks for the password once: the confirmation field is off and the binary options
    // are hidden.
    QVERIFY(!seen.bConfirmEnabled);
    QVERIFY(!seen.bBinaryOptionsVisible);

    // Failure notices come first and the summary last.
    QCOMPARE(static_cast<int>(m_ui.m_notices.size()), nFailureNotices + 1);
    QCOMPARE(m_ui.m_notices.back(), summary.toStdString());
    // The wait cursor stays until the summary has been read.
    QCOMPARE(m_ui.m_nWaitDepthAtNotice, 1);
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    QCOMPARE(m_ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));
    for (const auto& [name, bytes] : originals)
    {
        const bool bRestored = restored.contains(QString::fromStdString(name));
        // An unrestored name must not exist at all, which the wipe above makes sure of.
        QCOMPARE(fs::exists(Dir() / name), bRestored);
        if (bRestored)
            QCOMPARE(ReadFileBytes(Dir() / name), bytes);
    }
    QCOMPARE(ReadFileBytes(Dir() / "plain.txt"), "not encrypted"s);
}

// --- Binary Encrypt Folder and Binary Decrypt Folder ---------------------------------------------

namespace
{
// Two files at the top, one .vbn among them, two in sub/, one in sub/deeper/.
void MakeFolderTree(const fs::path& root)
{
    fs::create_directories(root / "sub" / "deeper");
    WriteFileBytes(root / "top1.txt", Bytes(500, 1));
    WriteFileBytes(root / "top2", Bytes(70000, 2));
    WriteFileBytes(root / "sub" / "s1.txt", Bytes(10, 3));
    // A zero-byte file is still encrypted by the folder commands and counted in the five.
    WriteFileBytes(root / "sub" / "s2.doc", Bytes(0, 4));
    WriteFileBytes(root / "sub" / "deeper" / "d1.txt", Bytes(4097, 5));
}
} // namespace

void CBatchCommandsTest::encryptFolder_data()
{
    QTest::addColumn<bool>("bSubfolders");
    QTest::addColumn<bool>("bWipe");
    QTest::addColumn<bool>("bOnlyVbn");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("encrypted");
    const QStringList top{"top1.txt", "top2"};
    const QStringList all{"top1.txt", "top2", "sub/s1.txt", "sub/s2.doc", "sub/deeper/d1.txt"};
    // Without subfolders only the two top files are taken.
    QTest::newRow("top only") << false << false << false
                              << QString::fromStdString("2 files encrypted.\r\n\r\n"s + kNoWipeTail)
                              << top;
    // With subfolders and wipe all five are encrypted and every source is gone.
    QTest::newRow("subfolders, wipe")
        << true << true << false
        << QString::fromStdString("5 files encrypted.\r\n\r\n"s + kWipeTail) << all;
    // A folder holding only a .vbn gives the no-files summary with its note on hidden and system
    // files.
    QTest::newRow("only .vbn files")
        << true << false << true
        << "\r\nNo files were encrypted.    Process will not encrypt hidden  or system files."
        << QStringList{};
}

void CBatchCommandsTest::encryptFolder()
{
    QFETCH(bool, bSubfolders);
    QFETCH(bool, bWipe);
    QFETCH(bool, bOnlyVbn);
    QFETCH(QString, summary);
    QFETCH(QStringList, encrypted);
    // A space in the folder name checks that the confirmation shows the path whole.
    const fs::path root = Dir() / "My Files";
    if (bOnlyVbn)
    {
        fs::create_directories(root);
        WriteFileBytes(root / "x_.txt.vbn", "already encrypted");
    }
    else
    {
        MakeFolderTree(root);
    }
    const std::map<std::string, std::string> before = Tree(root);

    CFolderBrowserSeen browser;
    CConfirmSeen confirm;
    // Three dialogs in order: folder browser, password with the wipe choice, and confirmation with
    // its subfolder box set as the row says.
    m_pScript->Run({PickFolder(Q(root), &browser), EnterPassword(kPassword, bWipe),
                    ConfirmFolder(true, bSubfolders, &confirm)});
    Trigger(ID_BINARY_ENCRYPT_FOLDER);
    VERIFY_SCRIPT();

    QCOMPARE(browser.strTitle,
             QString("Select a folder in which Scrivel can begin its encryption. "));
    QCOMPARE(confirm.strTitle, QString("Folder Encryption Confirmation"));
    QCOMPARE(confirm.strFolder, Q(root));
    QCOMPARE(confirm.strCheckBox, QString("Apply encryption to all subfolders?"));
    QVERIFY(confirm.bWipeLinePresent);
    QCOMPARE(confirm.strWipeLine,
             bWipe ? QString("Source files will be deleted and wiped.") : QString());
    QVERIFY(confirm.labels.contains("Selected Folder:"));
    QVERIFY(confirm.labels.contains("Process will not encrypt hidden or system files."));

    QCOMPARE(m_ui.m_notices, std::vector<std::string>{summary.toStdString()});
    QCOMPARE(m_ui.m_nWaitDepthAtNotice, 1);
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    QCOMPARE(m_ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));
    // Encrypted files have their .vbn (and lost their source with wipe); the others are as they
    // were, and nothing else appeared.
    const std::map<std::string, std::string> after = Tree(root);
    size_t nExpected = 0;
    for (const auto& [name, bytes] : before)
    {
        const bool bEncrypted = encrypted.contains(QString::fromStdString(name));
        const std::string vbn = PlainEncryptedPath(SplitPath(name));
        // A file has its .vbn exactly when the row lists it as encrypted.
        QVERIFY2(after.count(vbn) == (bEncrypted ? 1u : 0u), name.c_str());
        const bool bSourceLeft = !bEncrypted || !bWipe;
        QVERIFY2(after.count(name) == (bSourceLeft ? 1u : 0u), name.c_str());
        if (bSourceLeft)
            QCOMPARE(after.at(name), bytes);
        // Entries expected afterwards: top only without wipe gives 5 originals plus 2 .vbn = 7;
        // subfolders with wipe gives the 5 .vbn only.
        nExpected += (bEncrypted ? 1 : 0) + (bSourceLeft ? 1 : 0);
    }
    // The total shows that no other file appeared.
    QCOMPARE(after.size(), nExpected);
}

void CBatchCommandsTest::decryptFolder_data()
{
    QTest::addColumn<bool>("bSubfolders");
    QTest::addColumn<QStringList>("encrypted");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("restored");
    // Without subfolders only top1.txt is restored; sub/s1.txt stays encrypted.
    QTest::newRow("one file") << false << QStringList{"top1.txt", "sub/s1.txt"}
                              << "1 file decrypted.\r\n\r\nProcess complete."
                              << QStringList{"top1.txt"};
    QTest::newRow("subfolders") << true
                                << QStringList{"top1.txt", "top2", "sub/s1.txt",
                                               "sub/deeper/d1.txt"}
                                << "4 files decrypted.\r\n\r\nProcess complete."
                                << QStringList{"top1.txt", "top2", "sub/s1.txt",
                                               "sub/deeper/d1.txt"};
    // The only encrypted file is in sub/, which is not searched.
    QTest::newRow("none") << false << QStringList{"sub/s1.txt"} << "\r\nNo files were decrypted."
                          << QStringList{};
}

void CBatchCommandsTest::decryptFolder()
{
    QFETCH(bool, bSubfolders);
    QFETCH(QStringList, encrypted);
    QFETCH(QString, summary);
    QFETCH(QStringList, restored);
    const fs::path root = Dir() / "vault.d";
    MakeFolderTree(root);
    const std::map<std::string, std::string> originals = Tree(root);
    for (const QString& name : encrypted)
        EncryptWithCore("vault.d/" + name.toStdString());

    CFolderBrowserSeen browser;
    CConfirmSeen confirm;
    m_pScript->Run({PickFolder(Q(root), &browser), EnterPassword(kPassword),
                    ConfirmFolder(true, bSubfolders, &confirm)});
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();

    QCOMPARE(browser.strTitle,
             QString("Select a folder in which Scrivel can begin its decryption."));
    QCOMPARE(confirm.strTitle, QString("Folder Decryption Confirmation"));
    QCOMPARE(confirm.strFolder, Q(root));
    QCOMPARE(confirm.strCheckBox, QString("Apply decryption to all subfolders?"));
    // Decryption shows no wipe line.
    QVERIFY(!confirm.bWipeLinePresent);
    QVERIFY(confirm.labels.contains("Selected Folder:"));
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{summary.toStdString()});
    QCOMPARE(m_ui.m_nWaitDepthAtNotice, 1);
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    for (const QString& name : encrypted)
    {
        const fs::path path = root / name.toStdString();
        const bool bRestored = restored.contains(name);
        QCOMPARE(fs::exists(path), bRestored);
        if (bRestored)
            QCOMPARE(ReadFileBytes(path), originals.at(name.toStdString()));
    }
}

// A password typed in Cyrillic, as scrivel-cli takes at its default level: the Strong file it
// made decrypts; the High file is refused without output. That file was made with the very bytes
// the job hands the older levels (the UTF-8 text, having no Windows-1252 form), so its stored
// name would pass for a right password: no such password can be one of theirs.
void CBatchCommandsTest::decryptFolderWithAStrongOnlyPassword()
{
    const std::string password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-2026";
    const fs::path root = Dir() / "mixed";
    fs::create_directories(root);
    WriteFileBytes(root / "new.txt", "sealed at Strong\n");
    WriteFileBytes(root / "old.txt", "from an earlier version\n");
    // The cheapest derivation, as in the Strong group test, keeps the test fast.
    strong::CKeys keys(password, strong::kMinKdf);
    CFileCipherContext ctx{};
    ctx.m_pStrongKeys = &keys;
    // Both files are encrypted with the same password, one at Strong and one at High, and both
    // sources are wiped.
    QVERIFY(
        EncryptBinaryFile((root / "new.txt").string(), {ELevel::Strong, false, true}, password, ctx)
            .Ok());
    QVERIFY(
        EncryptBinaryFile((root / "old.txt").string(), {ELevel::High, false, true}, password, ctx)
            .Ok());

    CPasswordSeen seen;
    m_pScript->Run({PickFolder(Q(root)),
                    EnterPassword(QString::fromStdString(password), false, false, &seen),
                    ConfirmFolder(true, false)});
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();

    // The dialog looks as it always did.
    QVERIFY(seen.bHighSelected);
    QVERIFY(!seen.bConfirmEnabled);
    // One failure notice naming the High file's .vbn, then a summary counting one file decrypted
    // and one not.
    const std::vector<std::string> expected = {
        (root / "old_.txt.vbn").string() + "\r\n\r\nfailed to decrypt.",
        "1 file decrypted.\r\n\r\nProcess complete.\r\n\r\n1 file could not be decrypted.",
    };
    QCOMPARE(m_ui.m_notices, expected);
    QCOMPARE(ReadFileBytes(root / "new.txt"), "sealed at Strong\n"s);
    // The Strong file's .vbn stays beside the restored text, and no old.txt was written.
    QCOMPARE(Names(root), (std::vector<std::string>{"new.txt", "new_.txt.vbn", "old_.txt.vbn"}));
}

// --- Cancel, and the remembered folder --------------------------------------------------------

void CBatchCommandsTest::cancelEndsEveryCommandSilently_data()
{
    QTest::addColumn<int>("nCommand");
    QTest::addColumn<int>("nCancelAt"); // the dialog, counted from 0, that is cancelled
    const std::pair<const char*, int> commands[] = {
        {"group", ID_GROUP_TEXT_ENCODE},
        {"encrypt files", ID_BINARY_ENCRYPT_FILES},
        {"decrypt files", ID_BINARY_DECRYPT_FILES},
        {"encrypt folder", ID_BINARY_ENCRYPT_FOLDER},
        {"decrypt folder", ID_BINARY_DECRYPT_FOLDER},
    };
    for (const auto& [name, id] : commands)
    {
        const bool bFolder = id == ID_BINARY_ENCRYPT_FOLDER || id == ID_BINARY_DECRYPT_FOLDER;
        // Folder commands show three dialogs and the others two, so rows cancel at 0 to 2 or 0 to
        // 1: 12 rows in all.
        for (int at = 0; at < (bFolder ? 3 : 2); ++at)
            QTest::addRow("%s, dialog %d", name, at) << id << at;
    }
}

void CBatchCommandsTest::cancelEndsEveryCommandSilently()
{
    QFETCH(int, nCommand);
    QFETCH(int, nCancelAt);
    WriteFileBytes(Dir() / "a.txt", "some text\n");
    // A .vbn with its kept source, so each command would find something to act on if it went on.
    EncryptWithCore("a.txt", false);
    const std::map<std::string, std::string> before = Tree(Dir());
    const bool bFolder =
        nCommand == ID_BINARY_ENCRYPT_FOLDER || nCommand == ID_BINARY_DECRYPT_FOLDER;
    const QString selection = nCommand == ID_BINARY_DECRYPT_FILES ? "a_.txt.vbn" : "a.txt";

    std::vector<CDialogStep> steps;
    steps.push_back(
        bFolder ? PickFolder(nCancelAt == 0 ? QString() : Q(Dir()))
                : ChooseFiles(Q(Dir()), nCancelAt == 0 ? QStringList{} : QStringList{selection}));
    // An empty password cancels the second dialog and ConfirmFolder(false, ...) declines the
    // third; only dialogs up to the cancelled one are scripted, so any further dialog shows up as
    // unexpected.
    if (nCancelAt >= 1)
        steps.push_back(EnterPassword(nCancelAt == 1 ? QString() : QString(kPassword)));
    if (nCancelAt >= 2)
        steps.push_back(ConfirmFolder(false, true));
    m_pScript->Run(std::move(steps));
    Trigger(nCommand);
    VERIFY_SCRIPT();

    // A cancel shows nothing, sets no status text, leaves no wait cursor and changes no file or
    // window.
    QVERIFY(m_ui.m_notices.empty());
    QVERIFY(m_ui.m_status.empty());
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    QCOMPARE(Tree(Dir()), before);
    QVERIFY(Frame()->ChildFrames().isEmpty());
}

void CBatchCommandsTest::folderRememberedAcrossRestart()
{
    const fs::path first = Dir() / "first";
    const fs::path second = Dir() / "second folder";
    fs::create_directories(first);
    fs::create_directories(second);
    auto storedFolder = []
    {
        // Reads the remembered folder straight from the settings store, "(none)" when the value is
        // absent.
        const CRegistryStore settings("Orvanne\\Scrivel\\Settings",
                                      CRegistryStore::kHiveCurrentUser,
                                      CRegistryStore::kAccessRead);
        std::string value = "(none)";
        if (settings.ValueExists("BinPath"))
            settings.Read("BinPath", value);
        return QString::fromStdString(value);
    };
    QCOMPARE(storedFolder(), QString("(none)"));

    // Chosen, then the password dialog is cancelled: the folder is kept all the same.
    CFolderBrowserSeen seen;
    m_pScript->Run({PickFolder(Q(first), &seen), EnterPassword(QString())});
    Trigger(ID_BINARY_ENCRYPT_FOLDER);
    VERIFY_SCRIPT();
    // Before anything was remembered the browser does not open at the folder about to be chosen.
    QVERIFY(seen.strStartFolder != Q(first));
    QCOMPARE(storedFolder(), Q(first));

    // The browser cancelled changes nothing.
    m_pScript->Run({PickFolder(QString(), &seen)});
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();
    QCOMPARE(seen.strStartFolder, Q(first));
    QCOMPARE(storedFolder(), Q(first));

    // The next run opens either command's browser there.
    QVERIFY(Start() == CScrivelApp::EStart::Run);
    m_pScript->Run({PickFolder(Q(second), &seen), EnterPassword(QString())});
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();
    // The decrypt command's browser opens at the folder the encrypt command stored, and the new
    // choice replaces it.
    QCOMPARE(seen.strStartFolder, Q(first));
    QCOMPARE(storedFolder(), Q(second));
    m_pScript->Run({PickFolder(QString(), &seen)});
    Trigger(ID_BINARY_ENCRYPT_FOLDER);
    VERIFY_SCRIPT();
    QCOMPARE(seen.strStartFolder, Q(second));
    // Every batch here was cancelled, so nothing was shown.
    QVERIFY(m_ui.m_notices.empty());
}

// --- Group Text File Encode --------------------------------------------------------------------

void CBatchCommandsTest::groupEncodeWritesADocumentBesideEachFile()
{
    // A dot in the folder's name checks that only the file's own extension is replaced:
    // my.docs/README becomes my.docs/README.vlt.
    const fs::path dotted = Dir() / "my.docs";
    fs::create_directories(dotted);
    const std::map<std::string, std::string> texts = {
        {"May.txt", "Dear May,\r\nthe letter.\r\n"}, {"notes.old.txt", "old notes\n"},
        {"my.docs/README", "read me first\r\n"},     {"notes.txt", "the notes\r\n"},
        {"notes.htm", "<p>other notes</p>\r\n"},     {"open.txt", "on disk\n"},
    };
    for (const auto& [name, text] : texts)
        WriteFileBytes(Dir() / name, text);
    // An empty file is refused with its own notice and gets no document.
    WriteFileBytes(Dir() / "empty.txt", "");
    // open.txt is open with an edit not yet saved: its window's text is what is encrypted.
    CScrivelDoc* pOpen = m_pApp->DocManager()->OpenDocumentFile(Q(Dir() / "open.txt"));
    QVERIFY(pOpen);
    CScrivelView* pView = Frame()->ActiveView();
    pView->moveCursor(QTextCursor::Start);
    // The typed text goes before the file's text, giving "edited on disk\n" in the window but not
    // on disk.
    QTest::keyClicks(pView, "edited ");

    CFileDialogSeen fileDialog;
    CPasswordSeen password;
    // notes.txt comes before notes.htm, so it writes notes.vlt first and notes.htm, wanting the
    // same name, is refused.
    m_pScript->Run({ChooseFiles(Q(Dir()),
                                {"May.txt", "empty.txt", "notes.old.txt", "my.docs/README",
                                 "notes.txt", "notes.htm", "open.txt"},
                                &fileDialog),
                    EnterPassword(kPassword, false, false, &password)});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();

    QCOMPARE(fileDialog.strTitle, QString("Multi-Select Browse For Encryption"));
    QCOMPARE(fileDialog.strAcceptButton, QString("Encrypt..."));
    QCOMPARE(fileDialog.nameFilters,
             (QStringList{"Text Files   (*.txt)", "Internet Files   (*.html,*.htm)",
                          "All Files   (*.*)"}));
    QVERIFY(password.bHighSelected);
    QVERIFY(!password.bBinaryOptionsVisible);

    // The summary counts five written and two refused: empty.txt and notes.htm.
    const std::vector<std::string> expectedNotices = {
        "empty.txt is empty and will be ignored.",
        (Dir() / "notes.htm").string() + "\r\n\r\nwas not encrypted.\r\nIts encrypted document " +
            (Dir() / "notes.vlt").string() + " has just been written from " +
            (Dir() / "notes.txt").string() + " and is not overwritten.",
        "5 files encrypted.\r\nEncryption complete.    Process does not remove original source "
        "files.    Using Explorer, you should manually delete or store files now.\r\n\r\n2 "
        "files could not be encrypted.",
    };
    QCOMPARE(m_ui.m_notices, expectedNotices);
    // Each file's notice offered not to show more of them during the batch.
    QCOMPARE(m_ui.m_offered, std::vector<std::string>(2, kNoMoreNoticesChoice));
    QCOMPARE(m_ui.m_status, (std::vector<std::string>{"Processing...", "Ready"}));
    QCOMPARE(m_ui.m_nWaitDepthAtNotice, 1);
    QCOMPARE(m_ui.m_nWaitDepth, 0);

    const std::pair<const char*, std::string> documents[] = {
        {"May.vlt", texts.at("May.txt")},
        {"notes.old.vlt", texts.at("notes.old.txt")},
        {"my.docs/README.vlt", texts.at("my.docs/README")},
        {"notes.vlt", texts.at("notes.txt")},
        {"open.vlt", "edited on disk\n"},
    };
    for (const auto& [name, text] : documents)
    {
        int32_t level = -1;
        QCOMPARE(DecryptVlt(Dir() / name, kPassword, &level), text);
        // Level 1 goes with the High choice the dialog opened at; the Moderate test below gets 0.
        QCOMPARE(level, 1);
    }
    // The sources stay as they were; nothing else was written.
    for (const auto& [name, text] : texts)
        QCOMPARE(ReadFileBytes(Dir() / name), text);
    QCOMPARE(Names(dotted), (std::vector<std::string>{"README", "README.vlt"}));
    // Seven entries before (six files and my.docs) plus four documents at the top give 11.
    QCOMPARE(Names(Dir()).size(), size_t(11));
    // Every document window opened or taken by the command is closed again.
    QTRY_VERIFY(Frame()->ChildFrames().isEmpty());
    QTRY_VERIFY(m_pApp->DocManager()->Documents().isEmpty());
    // The recent-file list holds what the user opened, none of the batch's files.
    QCOMPARE(m_pApp->RecentFiles().Entries(),
             std::vector<std::string>{(Dir() / "open.txt").string()});
}

// Many refused files: after the first notice the user chooses to see no more of them; the batch
// goes on without stopping and the summary counts what was not done and not shown.
void CBatchCommandsTest::noticesOfABatchCanBeLeftUnshown_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("summary");
    // Group encode writes a.txt and refuses the four others; one refusal is shown and three are
    // counted as not shown.
    QTest::newRow("group text encode")
        << int(ID_GROUP_TEXT_ENCODE)
        << QString("1 file encrypted.\r\nEncryption complete.    Process does not remove original "
                   "source files.    Using Explorer, you should manually delete or store files "
                   "now.\r\n\r\n4 files could not be encrypted.\r\n3 notices were not shown.");
    // Binary encryption refuses the FIFO and the two links; one refusal is shown and two are not.
    QTest::newRow("binary encrypt files")
        << int(ID_BINARY_ENCRYPT_FILES)
        << QString("1 file encrypted.\r\nProcess does not remove original source files.    Using "
                   "Explorer, you should manually delete or store files now.\r\n\r\n3 files "
                   "could not be encrypted.\r\n2 notices were not shown.");
}

void CBatchCommandsTest::noticesOfABatchCanBeLeftUnshown()
{
    QFETCH(int, command);
    QFETCH(QString, summary);
    // A text, two empty files, a file that is not text and a FIFO: Group Text File Encode
    // refuses the last four as documents; binary encryption refuses the FIFO and two links.
    WriteFileBytes(Dir() / "a.txt", "alpha\n");
    WriteFileBytes(Dir() / "b.txt", "");
    WriteFileBytes(Dir() / "c.txt", "");
    WriteFileBytes(Dir() / "d.txt", std::string("MZ\x90\0\x03\0\0\0", 8));
    // mkfifo returns 0 on success; the FIFO is chosen by both commands.
    QCOMPARE(::mkfifo((Dir() / "e.txt").c_str(), 0600), 0);
    const bool bGroup = command == ID_GROUP_TEXT_ENCODE;
    QStringList chosen{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    if (!bGroup)
    {
        fs::create_symlink(Dir() / "a.txt", Dir() / "link1.txt");
        fs::create_symlink(Dir() / "a.txt", Dir() / "link2.txt");
        chosen = QStringList{"a.txt", "e.txt", "link1.txt", "link2.txt"};
    }
    // The first notice takes the choice to show no more, so the rest are only counted.
    m_ui.m_nTakeChoiceAt = 1;
    m_pScript->Run({ChooseFiles(Q(Dir()), chosen), EnterPassword(kPassword)});
    Trigger(command);
    VERIFY_SCRIPT();
    // One shown notice plus the summary.
    QCOMPARE(m_ui.m_notices.size(), size_t(2));
    QCOMPARE(m_ui.m_offered, std::vector<std::string>{kNoMoreNoticesChoice});
    QCOMPARE(QString::fromStdString(m_ui.m_notices.back()), summary);
    // No batch file enters the recent list.
    QVERIFY(m_pApp->RecentFiles().Entries().empty());
}

void CBatchCommandsTest::groupEncodeLevelAndNothingOpened()
{
    WriteFileBytes(Dir() / "a.txt", "alpha\n");
    WriteFileBytes(Dir() / "empty.txt", "");
    WriteFileBytes(Dir() / "zero.dat", std::string(16, '\0'));

    // No file could be opened: the documents' own notices, and no completion notice.
    m_pScript->Run({ChooseFiles(Q(Dir()), {"empty.txt"}), EnterPassword(kPassword)});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();
    // With nothing written, only the empty file's notice appears and no summary.
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{"empty.txt is empty and will be ignored."});
    QVERIFY(!fs::exists(Dir() / "empty.vlt"));

    // The level chosen in the dialog is the level of the document.
    m_ui.m_notices.clear();
    // The dialog opens at High for this command; the user picks Moderate.
    m_pScript->Run({ChooseFiles(Q(Dir()), {"a.txt"}), [](QWidget* pModal)
                    {
                        auto* pDialog = qobject_cast<CPasswordDialog*>(pModal);
                        if (pDialog == nullptr)
                            return false;
                        // Moderate is clicked before the password is entered, in the same dialog
                        // step.
                        QTest::mouseClick(pDialog->Control(kIdModerate), Qt::LeftButton);
                        return EnterPassword("other1")(pModal);
                    }});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();
    int32_t level = -1;
    QCOMPARE(DecryptVlt(Dir() / "a.vlt", "other1", &level), "alpha\n"s);
    // Level 0 for Moderate.
    QCOMPARE(level, 0);
    QCOMPARE(m_ui.m_notices.size(), size_t(1));
}

void CBatchCommandsTest::groupEncodeAtStrongWritesDocumentsThatDecrypt_data()
{
    QTest::addColumn<bool>("bCallerKeys");
    // The caller's cheap keys show how often the batch derives; without them the encoder makes
    // its own, at the cost new files are written with.
    QTest::newRow("keys of the caller") << true;
    QTest::newRow("keys of its own") << false;
}

void CBatchCommandsTest::groupEncodeAtStrongWritesDocumentsThatDecrypt()
{
    QFETCH(bool, bCallerKeys);
    // At the Strong level the password is UTF-8 text, here with no Windows-1252 form.
    const std::string password = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 of the batch";
    const std::map<std::string, std::string> texts = {
        {"a.txt", "Dear May,\r\nthe letter.\r\n"},
        {"b.htm", "<p>Gr\xC3\xBC\xC3\x9F"
                  "e \xC2\xB7 one</p>\n"},
        {"c.txt", "third\n"},
    };
    QStringList paths;
    for (const auto& [name, text] : texts)
    {
        WriteFileBytes(Dir() / name, text);
        paths << Q(Dir() / name);
    }

    // Host, progress and run are built by hand to call the encoder directly with or without the
    // caller's keys.
    CAppBatchHost host(m_ui, m_pApp->PasswordRunState(), *Frame(), *m_pApp->DocManager());
    CBatchProgress progress;
    progress.SetFilesKnown(static_cast<int32_t>(paths.size()));
    strong::CKeys keys(password, strong::kMinKdf);
    CGroupTextEncoder::CResult result;
    {
        // The run ends with this block, before any check below.
        CBatchRun run(host, progress);
        result = CGroupTextEncoder(host).Run(paths, CSecretString(password), ELevel::Strong, run,
                                             progress, bCallerKeys ? &keys : nullptr);
    }
    // One key derivation for the whole batch, not one per document.
    QCOMPARE(keys.Derivations(), bCallerKeys ? 1 : 0);
    QVERIFY(result.m_bProcessed);
    QVERIFY(!result.m_bAbandoned);
    QVERIFY(m_ui.m_notices.empty());
    QVERIFY(m_ui.m_messages.empty());

    for (const auto& [name, text] : texts)
    {
        const fs::path vlt = Dir() / (fs::path(name).stem().string() + ".vlt");
        // Every Strong document starts with the same four bytes, checked literally.
        QCOMPARE(ReadFileBytes(vlt).substr(0, 4), "\x02\0\0\0"s);
        // Documents are readable and writable by their owner alone.
        QCOMPARE(fs::status(vlt).permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::owner_write);
        int32_t level = -1;
        QCOMPARE(DecryptVlt(vlt, password, &level), text);
        QCOMPARE(level, kStrongLevel);
        QCOMPARE(ReadFileBytes(Dir() / name), text);
    }
    QTRY_VERIFY(Frame()->ChildFrames().isEmpty());
}

void CBatchCommandsTest::fileDialogFiltersShowTheirFiles()
{
    for (const char* name : {"a.txt", "b.htm", "c.html", "README", "d.TXT"})
        WriteFileBytes(Dir() / name, "x");
    std::map<QString, QStringList> shown;
    m_pScript->Run({[&](QWidget* pModal)
                    {
                        auto* pDialog = qobject_cast<CFileDialogEncrypt*>(pModal);
                        if (pDialog == nullptr)
                            return false;
                        pDialog->setDirectory(Q(Dir()));
                        auto* pView = pDialog->findChild<QAbstractItemView*>("listView");
                        for (const QString& filter : pDialog->FilterLabels())
                        {
                            pDialog->selectNameFilter(filter);
                            // The dialog reads the folder in the background.
                            QTest::qWait(300);
                            QStringList names;
                            QAbstractItemModel* pModel = pView->model();
                            const QModelIndex root = pView->rootIndex();
                            for (int row = 0; row < pModel->rowCount(root); ++row)
                                names.append(pModel->index(row, 0, root).data().toString());
                            names.sort();
                            shown[filter] = names;
                        }
                        pDialog->reject();
                        return true;
                    }});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();
    // d.TXT is listed under *.txt, so the filter ignores case.
    QCOMPARE(shown["Text Files   (*.txt)"], (QStringList{"a.txt", "d.TXT"}));
    QCOMPARE(shown["Internet Files   (*.html,*.htm)"], (QStringList{"b.htm", "c.html"}));
    // README is listed under *.* though its name has no dot.
    QCOMPARE(shown["All Files   (*.*)"],
             (QStringList{"README", "a.txt", "b.htm", "c.html", "d.TXT"}));
}

// A .vlt already under the name that the command would replace goes to the Trash when it holds
// other bytes, and the notice says so; the same bytes again (a re-run at High) are no news.
void CBatchCommandsTest::groupEncodeKeepsAnOlderDocumentWithOtherBytesInTheTrash()
{
    WriteFileBytes(Dir() / "plan.txt", "the new plan\n");
    WriteFileBytes(Dir() / "plan.vlt", "an older document of another text");
    // Under XDG_DATA_HOME, the Trash keeps a trashed file under files/ with its own name.
    const fs::path trashed =
        fs::path(qgetenv("XDG_DATA_HOME").toStdString()) / "Trash/files/plan.vlt";
    // The first run trashes the older document and shows its notice before the summary; the second
    // finds the bytes it would write already there and shows only the summary.
    for (int run = 0; run < 2; ++run)
    {
        m_ui.m_notices.clear();
        m_pScript->Run({ChooseFiles(Q(Dir()), {"plan.txt"}), EnterPassword(kPassword)});
        Trigger(ID_GROUP_TEXT_ENCODE);
        VERIFY_SCRIPT();
        QCOMPARE(DecryptVlt(Dir() / "plan.vlt", kPassword), "the new plan\n"s);
        // After both runs the Trash still holds the first older text.
        QCOMPARE(ReadFileBytes(trashed), "an older document of another text"s);
        QCOMPARE(m_ui.m_notices.size(), size_t(run == 0 ? 2 : 1));
        if (run == 0)
            QCOMPARE(m_ui.m_notices[0],
                     "The older file\r\n\r\n" + (Dir() / "plan.vlt").string() +
                         "\r\n\r\nhad other contents and was moved to the Trash.");
    }
}

void CBatchCommandsTest::groupEncodeTakesEveryTypedName()
{
    const std::map<std::string, std::string> texts = {{"g1.txt", "first\n"},
                                                      {"notes.old.txt", "old notes\n"},
                                                      {"README", "read me\n"},
                                                      {"other.txt", "not chosen\n"}};
    for (const auto& [name, text] : texts)
        WriteFileBytes(Dir() / name, text);
    // The names are typed into the name box of a dialog that shows its folder, filtered to
    // "*.txt": README is not in the list, and the list highlights what it can of the rest.
    m_pScript->Run({[&](QWidget* pModal)
                    {
                        auto* pDialog = qobject_cast<CFileDialogEncrypt*>(pModal);
                        if (pDialog == nullptr)
                            return false;
                        pDialog->setDirectory(Q(Dir()));
                        // The dialog reads the folder in the background.
                        QTest::qWait(300);
                        auto* pEdit = pDialog->findChild<QLineEdit*>("fileNameEdit");
                        pDialog->activateWindow();
                        if (!QTest::qWaitForWindowActive(pDialog))
                            return false;
                        pEdit->setFocus();
                        // Quoted names separated by spaces enter several files at once; README is
                        // taken though the *.txt filter hides it.
                        QTest::keyClicks(pEdit, R"("g1.txt" "notes.old.txt" "README")");
                        QTest::qWait(100);
                        auto* pBox = pDialog->findChild<QDialogButtonBox*>("buttonBox");
                        QTest::mouseClick(pBox->button(QDialogButtonBox::Open), Qt::LeftButton);
                        return true;
                    },
                    EnterPassword(kPassword)});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();
    for (const char* name : {"g1", "notes.old", "README"})
    {
        const fs::path vlt = Dir() / (std::string(name) + ".vlt");
        QVERIFY2(fs::exists(vlt), name);
    }
    QCOMPARE(DecryptVlt(Dir() / "README.vlt", kPassword), texts.at("README"));
    // other.txt was not chosen, so it has no document.
    QVERIFY(!fs::exists(Dir() / "other.vlt"));
    // Only the summary: no name was refused.
    QCOMPARE(m_ui.m_notices.size(), size_t(1));
}

void CBatchCommandsTest::fileDialogColumnsShowWholeSizes()
{
    WriteFileBytes(Dir() / "a.txt", std::string(240, 'x'));
    int nWidth = 0;
    int nNeeded = 0;
    QString shown;
    m_pScript->Run({[&](QWidget* pModal)
                    {
                        auto* pDialog = qobject_cast<CFileDialogEncrypt*>(pModal);
                        if (pDialog == nullptr)
                            return false;
                        pDialog->setViewMode(QFileDialog::Detail);
                        pDialog->setDirectory(Q(Dir()));
                        // The dialog reads the folder in the background.
                        QTest::qWait(300);
                        auto* pTree = pDialog->findChild<QTreeView*>("treeView");
                        const QModelIndex root = pTree->rootIndex();
                        if (pTree->model()->rowCount(root) > 0)
                            shown = pTree->model()->index(0, 1, root).data().toString();
                        nWidth = pTree->header()->sectionSize(1);
                        // The cast reaches the public sizeHintForColumn of QAbstractItemView,
                        // which QTreeView redeclares as protected.
                        nNeeded = static_cast<QAbstractItemView*>(pTree)->sizeHintForColumn(1);
                        pDialog->reject();
                        return true;
                    }});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();
    QCOMPARE(shown, QString("240 bytes"));
    QVERIFY(nNeeded > 0);
    // The size column is at least as wide as its widest text needs, so no size is cut short.
    QVERIFY2(nWidth >= nNeeded, qPrintable(QString("%1 < %2").arg(nWidth).arg(nNeeded)));
}

void CBatchCommandsTest::fileDialogsStartBesideTheActiveDocument()
{
    fs::create_directories(Dir() / "chosen");
    fs::create_directories(Dir() / "open");
    WriteFileBytes(Dir() / "chosen" / "a.txt", "a");
    WriteFileBytes(Dir() / "open" / "doc.txt", "the document\n");
    // Nothing open, nothing remembered: the home folder (there is no Documents folder here),
    // never the program's folder, which is the working folder.
    CFileDialogSeen seen;
    // An empty password cancels after the file dialog, which still records where it opened.
    m_pScript->Run({ChooseFiles(Q(Dir() / "chosen"), {"a.txt"}, &seen), EnterPassword("")});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();
    QCOMPARE(seen.strStartFolder, QDir::homePath());
    QVERIFY(seen.strStartFolder != QCoreApplication::applicationDirPath());

    // Then the folder last used in this kind of dialog, by encryption and decryption alike ...
    m_pScript->Run({ChooseFiles(Q(Dir()), {}, &seen)});
    Trigger(ID_BINARY_DECRYPT_FILES);
    VERIFY_SCRIPT();
    QCOMPARE(seen.strStartFolder, Q(Dir() / "chosen"));
    // ... which another kind of dialog does not share.
    m_pScript->Run({ChooseFiles(Q(Dir()), {}, &seen)});
    Trigger(ID_GROUP_TEXT_ENCODE);
    VERIFY_SCRIPT();
    QCOMPARE(seen.strStartFolder, QDir::homePath());

    // With a document of a file in front, its folder.
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Q(Dir() / "open" / "doc.txt")));
    for (const int nId : {ID_BINARY_ENCRYPT_FILES, ID_GROUP_TEXT_ENCODE})
    {
        m_pScript->Run({ChooseFiles(Q(Dir()), {}, &seen)});
        Trigger(nId);
        VERIFY_SCRIPT();
        // Both kinds of dialog now open in the folder of the document in front.
        QCOMPARE(seen.strStartFolder, Q(Dir() / "open"));
    }
}

void CBatchCommandsTest::dialogsAreCentredOverTheMainWindow()
{
    WriteFileBytes(Dir() / "a.txt", "a");
    // A main window away from the middle of the screen.
    Frame()->setGeometry(10, 20, 560, 440);
    QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    CFileDialogSeen files;
    CPasswordSeen password;
    CConfirmSeen confirm;
    m_pScript->Run({ChooseFiles(Q(Dir()), {"a.txt"}, &files),
                    EnterPassword(kPassword, false, false, &password)});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();
    m_pScript->Run(
        {PickFolder(Q(Dir())), EnterPassword(kPassword), ConfirmFolder(false, false, &confirm)});
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();
    // All three dialogs are parented to the main window.
    QCOMPARE(files.pParent, static_cast<QWidget*>(Frame()));
    QCOMPARE(password.pParent, static_cast<QWidget*>(Frame()));
    QCOMPARE(confirm.pParent, static_cast<QWidget*>(Frame()));
    // The smaller dialogs sit in the middle of the window as it was when each showed (the file
    // dialog may be too large for this screen to centre it).
    for (const auto& [at, centre] : {std::pair{password.centre, password.parentCentre},
                                     std::pair{confirm.centre, confirm.parentCentre}})
        QVERIFY2((at - centre).manhattanLength() <= 20, qPrintable(QString("%1,%2 against %3,%4")
                                                                       .arg(at.x())
                                                                       .arg(at.y())
                                                                       .arg(centre.x())
                                                                       .arg(centre.y())));
    // Both away from the middle of the screen, where a dialog without its parent would go.
    QVERIFY(password.parentCentre.x() < 400 && confirm.parentCentre.x() < 400);
}

// --- Progress, stop and size -------------------------------------------------------------------

void CBatchCommandsTest::stopMidway_data()
{
    QTest::addColumn<bool>("bEscape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Esc") << true;
}

void CBatchCommandsTest::stopMidway()
{
    QFETCH(bool, bEscape);
    constexpr int kFiles = 40;
    constexpr int kStopAt = 15; // its name cannot be stored: a notice, while the batch waits
    QStringList selected;
    std::vector<std::string> originals;
    for (int i = 0; i < kFiles; ++i)
    {
        // Files f100.dat to f139.dat, except index 15, which has a backslash after the f:
        // f\115.dat.
        const std::string name = (i == kStopAt ? "f\\"s : "f"s) + std::to_string(100 + i) + ".dat";
        // Sizes start at 20000 and grow by 4099 per file.
        originals.push_back(Bytes(20000 + static_cast<size_t>(i) * 4099, static_cast<uint32_t>(i)));
        WriteFileBytes(Dir() / name, originals.back());
        selected.append(QString::fromStdString(name));
    }

    // Two documents are open, the second one in front; the batch leaves it there.
    WriteFileBytes(Dir() / "first.txt", "first\n");
    WriteFileBytes(Dir() / "second.txt", "second\n");
    QVERIFY(m_pApp->DocManager()->OpenDocumentFile(Q(Dir() / "first.txt")));
    CScrivelDoc* pFront = m_pApp->DocManager()->OpenDocumentFile(Q(Dir() / "second.txt"));
    QVERIFY(pFront);
    QCOMPARE(Frame()->ActiveDocument(), pFront);

    QString barText;
    bool bLaterFileTouched = false;
    bool bClosed = true;
    int nDocumentsAfterShortcut = -1;
    // Called for each notice; only the failure notice of the file at index 15 is acted on, while
    // the batch waits on it.
    m_ui.m_onNotice = [&](const std::string& text)
    {
        if (text.find("failed to encrypt") == std::string::npos)
            return;
        // The batch waits while the notice is open: no later file has been touched.
        for (int i = kStopAt + 1; i < kFiles; ++i)
            bLaterFileTouched = bLaterFileTouched ||
                                fs::exists(Dir() / ("f" + std::to_string(100 + i) + "_.dat.vbn"));
        auto* pBar = Frame()->StatusBar()->findChild<QProgressBar*>("batchFiles");
        // Fifteen files were done before it, so the bar reads "15 of 40 files".
        QTRY_VERIFY_WITH_TIMEOUT(pBar && pBar->text() == "15 of 40 files", 5000);
        barText = pBar->text();
        // No other command runs, no shortcut works and the window stays open meanwhile.
        Trigger(ID_BINARY_DECRYPT_FILES);
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame()));
        QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
        nDocumentsAfterShortcut = static_cast<int>(m_pApp->DocManager()->Documents().size());
        // close() returns false while the batch runs.
        bClosed = Frame()->close();
        // The row chooses Esc or the Stop button; either stops the batch.
        if (bEscape)
            QTest::keyClick(Frame(), Qt::Key_Escape);
        else
            QTest::mouseClick(Frame()->StatusBar()->findChild<QPushButton*>("batchStop"),
                              Qt::LeftButton);
    };
    // With wipe, so finished files lose their sources.
    m_pScript->Run({ChooseFiles(Q(Dir()), selected), EnterPassword(kPassword, true)});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();

    QVERIFY(!bLaterFileTouched);
    QCOMPARE(barText, QString("15 of 40 files"));
    // Ctrl+N made no new document: still the two that were open.
    QCOMPARE(nDocumentsAfterShortcut, 2);
    QVERIFY(!bClosed);
    QVERIFY(Frame()->isVisible());
    // The failure notice and the summary.
    QCOMPARE(m_ui.m_notices.size(), size_t(2));
    // The summary says that the batch was stopped, counts the file of the notice, and says
    // nothing is complete.
    QCOMPARE(m_ui.m_notices.back(), "15 files encrypted.\r\n\r\n1 file could not be encrypted."
                                    "\r\n\r\nThe batch was stopped before its end: the files "
                                    "after that point were left as they were."s);
    QCOMPARE(Frame()->ActiveDocument(), pFront);
    QCOMPARE(m_ui.m_nOffUiThread, 0);
    // The files before the stop are complete .vbn files of their sources, which were wiped; the
    // file of the notice and every later one are untouched.
    for (int i = 0; i < kFiles; ++i)
    {
        const std::string stem = (i == kStopAt ? "f\\"s : "f"s) + std::to_string(100 + i);
        const fs::path source = Dir() / (stem + ".dat");
        const fs::path vbn = Dir() / (stem + "_.dat.vbn");
        // Every file before the stop was encrypted completely and its source wiped.
        if (i < kStopAt)
        {
            QVERIFY2(!fs::exists(source), stem.c_str());
            QVERIFY(DecryptBinaryFile(vbn.string(), kPassword, CFileCipherContext{}).Ok());
            QCOMPARE(ReadFileBytes(source), originals[static_cast<size_t>(i)]);
        }
        else
        {
            QVERIFY2(!fs::exists(vbn), stem.c_str());
            QCOMPARE(ReadFileBytes(source), originals[static_cast<size_t>(i)]);
        }
    }
    // The progress is gone with the batch; the commands and shortcuts work again.
    QVERIFY(Frame()->StatusBar()->findChild<QProgressBar*>("batchFiles") == nullptr);
    // An empty selection ends the run at its first dialog; that the dialog opened at all shows the
    // commands work again.
    m_pScript->Run({ChooseFiles(Q(Dir()), QStringList{})});
    Trigger(ID_BINARY_ENCRYPT_FILES);
    VERIFY_SCRIPT();
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N now adds a third document.
    QCOMPARE(m_pApp->DocManager()->Documents().size(), qsizetype(3));
}

void CBatchCommandsTest::treeOfTwoThousandFilesThereAndBack()
{
    // Each file is made durable (fsync) before the next; on a disk that costs far more than the
    // cipher, so the tree lives on a memory file system when there is one.
    QTemporaryDir shm(QStringLiteral("/dev/shm/scrivel-batch-XXXXXX"));
    // Without /dev/shm the tree goes in the test's work folder.
    const fs::path root =
        shm.isValid() ? fs::path(shm.path().toStdString()) / "tree" : Dir() / "tree";
    std::mt19937 rng(7);
    // 20 folders of 5 subfolders of 20 files: 2000 files under 3000 bytes each, from a fixed seed.
    for (int a = 0; a < 20; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            const fs::path folder = root / ("d" + std::to_string(a)) / ("s" + std::to_string(b));
            fs::create_directories(folder);
            for (int c = 0; c < 20; ++c)
                WriteFileBytes(folder / ("f" + std::to_string(c) + ".txt"),
                               Bytes(rng() % 3000, rng()));
        }
    }
    const std::map<std::string, std::string> originals = Tree(root);
    QCOMPARE(originals.size(), size_t(2000));

    // While the batch runs, the window keeps handling events: this poller sees the progress.
    int nKnownSeen = 0;
    int nSamples = 0;
    // Parented to the guard, so cleanup deletes it before the app its handler reads.
    auto* pWatch = new QTimer(m_pGuard);
    connect(pWatch, &QTimer::timeout, pWatch,
            [&]
            {
                if (auto* pBar = Frame()->StatusBar()->findChild<QProgressBar*>("batchFiles"))
                {
                    ++nSamples;
                    // The highest maximum seen is the number of files the bar knew.
                    nKnownSeen = std::max(nKnownSeen, pBar->maximum());
                }
            });
    pWatch->start(25);

    {
        // Each sync takes a moment more, so that the encryption lasts several of the bar's
        // refreshes however fast the build: the poller must see the count of files known.
        CSystemCalls slowSyncs = RealSystemCalls();
        slowSyncs.Fsync = [](int fd)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return ::fsync(fd);
        };
        // The override lasts while `slower` exists, so decryption below runs at full speed.
        const CSystemCallsOverride slower(slowSyncs);
        m_pScript->Run(
            {PickFolder(Q(root)), EnterPassword(kPassword, true), ConfirmFolder(true, true)},
            120000);
        Trigger(ID_BINARY_ENCRYPT_FOLDER);
        VERIFY_SCRIPT();
    }
    QCOMPARE(m_ui.m_notices,
             std::vector<std::string>{"2000 files encrypted.\r\n\r\n"s + kWipeTail});
    // With wipe each .txt is replaced by its .vbn, so the count stays 2000.
    QCOMPARE(Tree(root).size(), size_t(2000));
    QVERIFY(!fs::exists(root / "d0" / "s0" / "f0.txt"));

    m_pScript->Run({PickFolder(Q(root)), EnterPassword(kPassword), ConfirmFolder(true, true)},
                   120000);
    Trigger(ID_BINARY_DECRYPT_FOLDER);
    VERIFY_SCRIPT();
    QCOMPARE(m_ui.m_notices.back(), "2000 files decrypted.\r\n\r\nProcess complete."s);
    QCOMPARE(m_ui.m_notices.size(), size_t(2));

    const std::map<std::string, std::string> after = Tree(root);
    // Decryption writes each file back and keeps its .vbn: 4000 entries.
    QCOMPARE(after.size(), size_t(4000));
    for (const auto& [name, bytes] : originals)
    {
        const auto it = after.find(name);
        QVERIFY2(it != after.end(), name.c_str());
        QVERIFY2(it->second == bytes, name.c_str());
    }
    QVERIFY2(nSamples > 0, "the window handled no events while the batch ran");
    // The bar's maximum reached the whole count of files at some sample.
    QCOMPARE(nKnownSeen, 2000);
}

// Creates the QApplication the widget tests need and runs every test slot.
QTEST_MAIN(CBatchCommandsTest)
#include "batch_commands_test.moc"
