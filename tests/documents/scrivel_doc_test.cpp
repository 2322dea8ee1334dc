// The editor's document on its own: the open checks with their exact notices, saving with the
// file's encoding, line breaks and permissions kept, the encrypted-name refusal and the close
// query.
#include "tests/support/document_test_doubles.h"
#include "documents/scrivel_doc.h"
#include "tests/support/test_env.h"

#include <QTest>
#include <QTextCursor>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

class CScrivelDocTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openChecks_data();
    void openChecks();
    void openOfAFolderFails();
    void saveKeepsEncodingAndLineBreaks_data();
    void saveKeepsEncodingAndLineBreaks();
    void saveKeepsPermissionsAndLeavesNoTemporaryFile();
    void plainDocumentUnderEncryptedNameIsRefused();
    void readOnlyFileIsSavedThroughSaveAs();
    void untitledSaveAsSuggestsDefaultExtension();
    void closeQueryFollowsTheAnswer_data();
    void closeQueryFollowsTheAnswer();

private:
    std::unique_ptr<CScrivelDoc> NewDoc();
    QString Path(const char* name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
};

void CScrivelDocTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
}

void CScrivelDocTest::cleanup()
{
    m_pHome.reset();
}

std::unique_ptr<CScrivelDoc> CScrivelDocTest::NewDoc()
{
    return std::make_unique<CScrivelDoc>(m_ui, m_prompts);
}

void CScrivelDocTest::openChecks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bOpens");
    QTest::addColumn<QStringList>("notices");

    const QString notText = "Sorry, data.bin is not a text based file and can't be viewed.    "
                            "Please refer to \"Binary vs Text\" section in Help file.";
    const QString empty = "data.bin is empty and will be ignored.";
    QTest::newRow("text") << QByteArray("hello\r\n") << true << QStringList();
    // The length check counts the file's own bytes, CRs of CR LF included.
    QTest::newRow("many CR LF lines")
        << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n") << true << QStringList();
    QTest::newRow("two trailing zero bytes are allowed")
        << QByteArray("abc\0\0", 5) << true << QStringList();
    QTest::newRow("binary") << QByteArray("MZ\x90\0\x03\0\0\0\x04\0", 10) << false
                            << QStringList{notText};
    QTest::newRow("empty") << QByteArray() << false << QStringList{empty};
    QTest::newRow("one zero byte") << QByteArray("\0", 1) << false << QStringList{empty};
    QTest::newRow("two zero bytes") << QByteArray("\0\0", 2) << false << QStringList{empty};
    QTest::newRow("zero byte first")
        << QByteArray("\0abc", 4) << false << QStringList{notText, empty};
}

void CScrivelDocTest::openChecks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bOpens);
    QFETCH(QStringList, notices);
    WriteFileBytes(m_pHome->Work() / "data.bin", bytes.toStdString());

    auto pDoc = NewDoc();
    QCOMPARE(pDoc->OnOpenDocument(Path("data.bin")), bOpens);
    QStringList shown;
    for (const std::string& notice : m_ui.m_notices)
        shown.append(QString::fromStdString(notice));
    QCOMPARE(shown, notices);
    QVERIFY(m_ui.m_messages.empty());
}

void CScrivelDocTest::openOfAFolderFails()
{
    fs::create_directory(m_pHome->Work() / "folder.txt");
    auto pDoc = NewDoc();
    QVERIFY(!pDoc->OnOpenDocument(Path("folder.txt")));
    // The reading error first, then the document's own notice.
    QCOMPARE(m_ui.m_messages.size(), size_t(1));
    QVERIFY(QString::fromStdString(m_ui.m_messages[0]).contains("folder.txt"));
    QCOMPARE(m_ui.m_notices,
             std::vector<std::string>{"Sorry, folder.txt is likely greater than 64K and under "
                                      "Win 95, Scrivel Notepad fails to open it.   Try binary "
                                      "encryption or constituent files."});
}

void CScrivelDocTest::saveKeepsEncodingAndLineBreaks_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::newRow("Windows-1252, CR LF") << QByteArray("caf\xE9\r\n\x80 and \xA0\r\nend");
    QTest::newRow("UTF-8, LF") << QByteArray("caf\xC3\xA9\n\xE2\x82\xAC\nend\n");
    QTest::newRow("UTF-8, CR LF") << QByteArray("line one\r\nline two\r\n");
}

void CScrivelDocTest::saveKeepsEncodingAndLineBreaks()
{
    QFETCH(QByteArray, original);
    WriteFileBytes(m_pHome->Work() / "notes.txt", original.toStdString());
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("notes.txt")));
    pDoc->SetPathName(Path("notes.txt"));

    // The edit: "X" typed at the start of the text.
    QTextCursor cursor(pDoc->TextDocument());
    cursor.insertText("X");
    QVERIFY(pDoc->IsModified());
    QVERIFY(pDoc->DoFileSave());
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "notes.txt")),
             "X" + original);
    QVERIFY(!pDoc->IsModified());
}

void CScrivelDocTest::saveKeepsPermissionsAndLeavesNoTemporaryFile()
{
    const fs::path file = m_pHome->Work() / "private.txt";
    WriteFileBytes(file, "secret\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("private.txt")));
    pDoc->SetPathName(Path("private.txt"));
    pDoc->SetText("changed\n");
    QVERIFY(pDoc->DoFileSave());

    struct stat st
    {
    };
    QCOMPARE(::stat(file.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(ReadFileBytes(file), "changed\n"s);
    int nEntries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_pHome->Work()))
        ++nEntries;
    QCOMPARE(nEntries, 1);
}

void CScrivelDocTest::plainDocumentUnderEncryptedNameIsRefused()
{
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnNewDocument());
    pDoc->SetText("plain words");
    QVERIFY(!pDoc->DoSave(Path("x.vlt")));
    QCOMPARE(m_ui.m_notices,
             std::vector<std::string>{
                 "Encrypt before saving.\r\nOr to save as another file type\r\nuse menu item "
                 "'File, Save As...' and add extension desired in the 'File Name' text box.  eg. "
                 "'.txt'."});
    QVERIFY(!fs::exists(m_pHome->Work() / "x.vlt"));
    QVERIFY(pDoc->PathName().isEmpty());
    // The same four characters anywhere in the path count; in upper case they do not.
    QVERIFY(CScrivelDoc::IsEncryptedName("/a/b.vlt.txt"));
    QVERIFY(!CScrivelDoc::IsEncryptedName("/a/b.VLT"));
}

void CScrivelDocTest::readOnlyFileIsSavedThroughSaveAs()
{
    const fs::path file = m_pHome->Work() / "fixed.txt";
    WriteFileBytes(file, "old\n");
    fs::permissions(file, fs::perms::owner_read);
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("fixed.txt")));
    pDoc->SetPathName(Path("fixed.txt"));
    pDoc->SetText("new\n");
    m_prompts.m_saveAsAnswers = {Path("copy.txt")};

    QVERIFY(pDoc->DoFileSave());
    QCOMPARE(m_prompts.m_saveAsSuggestions, QStringList{Path("fixed.txt")});
    QCOMPARE(ReadFileBytes(file), "old\n"s);
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "copy.txt"), "new\n"s);
    QCOMPARE(pDoc->PathName(), Path("copy.txt"));
    QCOMPARE(pDoc->Title(), QString("copy.txt"));
}

void CScrivelDocTest::untitledSaveAsSuggestsDefaultExtension()
{
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnNewDocument());
    pDoc->SetTitle("Scrivel1");
    pDoc->SetText("words");
    // Cancel in the dialog: nothing is saved.
    QVERIFY(!pDoc->DoFileSave());
    QCOMPARE(m_prompts.m_saveAsSuggestions, QStringList{"Scrivel1.vlt"});
    QVERIFY(pDoc->IsModified());
}

void CScrivelDocTest::closeQueryFollowsTheAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("bMayClose");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::newRow("cancel") << int(IDocumentPrompts::ESaveChanges::Cancel) << false
                            << QByteArray("before\n");
    QTest::newRow("no") << int(IDocumentPrompts::ESaveChanges::No) << true
                        << QByteArray("before\n");
    QTest::newRow("yes") << int(IDocumentPrompts::ESaveChanges::Yes) << true
                         << QByteArray("after\n");
}

void CScrivelDocTest::closeQueryFollowsTheAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, bMayClose);
    QFETCH(QByteArray, fileAfter);
    WriteFileBytes(m_pHome->Work() / "q.txt", "before\n");
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("q.txt")));
    pDoc->SetPathName(Path("q.txt"));
    QVERIFY(pDoc->SaveModified()); // not modified: no question
    QVERIFY(m_prompts.m_saveChangesTitles.isEmpty());

    pDoc->SetText("after\n");
    pDoc->SetModifiedFlag(true);
    m_prompts.m_saveChangesAnswers = {static_cast<IDocumentPrompts::ESaveChanges>(answer)};
    QCOMPARE(pDoc->SaveModified(), bMayClose);
    QCOMPARE(m_prompts.m_saveChangesTitles, QStringList{"q.txt"});
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "q.txt")), fileAfter);
}

QTEST_MAIN(CScrivelDocTest)
#include "scrivel_doc_test.moc"
