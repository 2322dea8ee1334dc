// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's document on its own: the open checks with their exact notices, saving with the
// file's encoding, line breaks and permissions kept, the encrypted-name refusal and the close
// query, and a large text loaded a piece at a time.
#include "documents/password_rules.h"
#include "documents/plain_text.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/test_env.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

// Fixture for the editor's document tests. Qt Test calls init before each test function and each
// data row, and cleanup after it, so every row gets a fresh work folder, notice recorder and
// scripted prompts. m_passwords is built once with the fixture and is not reset, so its state
// carries from one test to the next.
class CScrivelDocTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openChecks_data();
    void openChecks();
    void unreadableFileIsRefusedWithItsReasonOnly_data();
    void unreadableFileIsRefusedWithItsReasonOnly();
    void saveKeepsEncodingAndLineBreaks_data();
    void saveKeepsEncodingAndLineBreaks();
    void newLinesGetTheFilesBreaksOrLf_data();
    void newLinesGetTheFilesBreaksOrLf();
    void saveKeepsPermissionsAndLeavesNoTemporaryFile();
    void plainDocumentUnderEncryptedNameIsRefused();
    void readOnlyFileIsSavedThroughSaveAs();
    void untitledSaveAsSuggestsDefaultExtension();
    void closeQueryFollowsTheAnswer_data();
    void closeQueryFollowsTheAnswer();
    void pieceByPieceLoadGivesTheFileBack_data();
    void pieceByPieceLoadGivesTheFileBack();
    void wholeTextCommandsDuringALoadWaitForIt_data();
    void wholeTextCommandsDuringALoadWaitForIt();
    void closingDuringALoadIsSafe();

private:
    // Runs the event loop until the document's load has ended; false when it never does.
    static bool RunLoad(CDocument& doc);
    // Each document shares the fixture's recorder, prompts and password state, so a test can read
    // back every notice, message and question the document produced.
    std::unique_ptr<CScrivelDoc> NewDoc();
    QString Path(const char* name) const
    {
        // The absolute path of a file in this test's work folder. The tests pass the same string
        // to the open, to SetPathName and to comparisons, so path checks compare equal strings.
        return QString::fromStdString((m_pHome->Work() / name).string());
    }

    std::unique_ptr<CTestHome> m_pHome;
    // Collects notices and messages in separate lists, so tests can check which of the two kinds a
    // refusal used.
    CRecordingUserInteraction m_ui;
    // Holds the queued answers for the Save As and save-changes questions, and records what was
    // asked.
    CScriptedPrompts m_prompts;
    CPasswordRunState m_passwords;
};

void CScrivelDocTest::init()
{
    // Replacing the recorder and prompts here keeps a previous row's notices and leftover answers
    // from leaking into this one.
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
}

void CScrivelDocTest::cleanup()
{
    // Drops the work folder after each test, so file names such as notes.txt can be reused by
    // every row.
    m_pHome.reset();
}

std::unique_ptr<CScrivelDoc> CScrivelDocTest::NewDoc()
{
    return std::make_unique<CScrivelDoc>(m_ui, m_prompts, m_passwords);
}

void CScrivelDocTest::openChecks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bOpens");
    QTest::addColumn<QStringList>("notices");

    // The notice is compared exactly, including the four spaces between its two sentences.
    const QString notText = "Sorry, data.bin is not a text based file and can't be viewed.    "
                            "Please refer to \"Binary vs Text\" section in Help file.";
    const QString empty = "data.bin is empty and will be ignored.";
    QTest::newRow("text") << QByteArray("hello\r\n") << true << QStringList();
    // The length check counts the file's own bytes, CRs of CR LF included.
    QTest::newRow("many CR LF lines")
        << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n") << true << QStringList();
    // Zero bytes at the end of an otherwise textual file do not make it binary.
    QTest::newRow("two trailing zero bytes are allowed")
        << QByteArray("abc\0\0", 5) << true << QStringList();
    // A zero byte inside the data makes the file binary: only the not-text notice is shown, and
    // the open fails.
    QTest::newRow("binary") << QByteArray("MZ\x90\0\x03\0\0\0\x04\0", 10) << false
                            << QStringList{notText};
    // An empty file gets only the empty notice, never the binary one.
    QTest::newRow("empty") << QByteArray() << false << QStringList{empty};
    // A file holding nothing but one or two zero bytes counts as empty rather than binary.
    QTest::newRow("one zero byte") << QByteArray("\0", 1) << false << QStringList{empty};
    QTest::newRow("two zero bytes") << QByteArray("\0\0", 2) << false << QStringList{empty};
    // A leading zero byte triggers both checks, in this order: first the not-text notice, then the
    // empty notice.
    QTest::newRow("zero byte first")
        << QByteArray("\0abc", 4) << false << QStringList{notText, empty};
}

void CScrivelDocTest::openChecks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bOpens);
    QFETCH(QStringList, notices);
    // The bytes are written raw, so CR LF pairs and zero bytes reach the document exactly as
    // listed.
    WriteFileBytes(m_pHome->Work() / "data.bin", bytes.toStdString());

    auto pDoc = NewDoc();
    QCOMPARE(pDoc->OnOpenDocument(Path("data.bin")), bOpens);
    QStringList shown;
    // Converting to a QStringList lets QCOMPARE print both lists in full when they differ.
    for (const std::string& notice : m_ui.m_notices)
        shown.append(QString::fromStdString(notice));
    QCOMPARE(shown, notices);
    // These refusals speak only through notices; the message list must stay empty.
    QVERIFY(m_ui.m_messages.empty());
}

void CScrivelDocTest::unreadableFileIsRefusedWithItsReasonOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // A folder and a FIFO each appear under a plain name and under a .vlt name, so the text open
    // and the encrypted open must both refuse them.
    QTest::newRow("folder") << "folder.txt"
                            << "folder";
    QTest::newRow("folder with an encrypted name") << "folder.vlt"
                                                   << "folder";
    QTest::newRow("FIFO") << "pipe.txt"
                          << "fifo";
    QTest::newRow("FIFO with an encrypted name") << "pipe.vlt"
                                                 << "fifo";
}

void CScrivelDocTest::unreadableFileIsRefusedWithItsReasonOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const fs::path path = m_pHome->Work() / name.toStdString();
    // Creates the unreadable entry. mkfifo must succeed, or the row tests nothing.
    if (kind == "folder")
        fs::create_directory(path);
    else
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    // Should the open wait for a writer, one comes after a while, so that the test ends.
    std::thread writer;
    // Opening a FIFO for writing with O_NONBLOCK fails when no reader is waiting. If the
    // document's open has already returned, the writer does nothing. If the open is blocked
    // waiting for a writer, this releases it after 3 s, and the timing check then fails instead of
    // the test hanging.
    if (kind == "fifo")
        writer = std::thread(
            [path]
            {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
    auto pDoc = NewDoc();
    // The timer covers only the open call, not the thread's start or join.
    QElapsedTimer elapsed;
    elapsed.start();
    const bool bOpened = pDoc->OnOpenDocument(Path(name.toUtf8().constData()));
    const qint64 nMs = elapsed.elapsed();
    // Joined before any check can return early: destroying a joinable std::thread ends the
    // program.
    if (writer.joinable())
        writer.join();
    QVERIFY(!bOpened);
    // At once, whatever the file is ...
    QVERIFY2(nMs < 1000, qPrintable(QString::number(nMs)));
    // ... and with the one message that says why, naming the file.
    QCOMPARE(m_ui.m_messages.size(), size_t(1));
    // The single message must name the file it refuses.
    QVERIFY(QString::fromStdString(m_ui.m_messages[0]).contains(name));
    QVERIFY(m_ui.m_notices.empty());
}

void CScrivelDocTest::saveKeepsEncodingAndLineBreaks_data()
{
    QTest::addColumn<QByteArray>("original");
    // The rows cover bytes that are not valid UTF-8 (so an 8-bit encoding must be kept), valid
    // UTF-8 with multi-byte characters, and both kinds of line break.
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
    // The open does not set the path by itself. DoFileSave needs it to save in place rather than
    // going through Save As.
    pDoc->SetPathName(Path("notes.txt"));

    // The edit: "X" typed at the start of the text.
    QTextCursor cursor(pDoc->TextDocument());
    // The cursor starts at position 0. The saved file must therefore be "X" followed by the
    // untouched original, which proves the encoding and every line break were kept.
    cursor.insertText("X");
    QVERIFY(pDoc->IsModified());
    QVERIFY(pDoc->DoFileSave());
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "notes.txt")),
             "X" + original);
    // A successful save clears the modified flag.
    QVERIFY(!pDoc->IsModified());
}

void CScrivelDocTest::newLinesGetTheFilesBreaksOrLf_data()
{
    // No file: a new document. The lines typed are put at the end of the text.
    QTest::addColumn<bool>("bNewDocument");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("saved");
    // A new document, or a file with no line break at all, gets LF. A file whose breaks are CR LF
    // gets CR LF for the typed lines too.
    QTest::newRow("new document") << true << QByteArray() << QByteArray("one\ntwo\n");
    QTest::newRow("file without a line break")
        << false << QByteArray("abc") << QByteArray("abcone\ntwo\n");
    QTest::newRow("CR LF file") << false << QByteArray("abc\r\n")
                                << QByteArray("abc\r\none\r\ntwo\r\n");
    QTest::newRow("LF file") << false << QByteArray("abc\n") << QByteArray("abc\none\ntwo\n");
}

void CScrivelDocTest::newLinesGetTheFilesBreaksOrLf()
{
    QFETCH(bool, bNewDocument);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, saved);
    auto pDoc = NewDoc();
    if (bNewDocument)
    {
        QVERIFY(pDoc->OnNewDocument());
    }
    else
    {
        WriteFileBytes(m_pHome->Work() / "lines.txt", original.toStdString());
        QVERIFY(pDoc->OnOpenDocument(Path("lines.txt")));
    }
    QTextCursor cursor(pDoc->TextDocument());
    // The typed lines go after any existing text, so the original bytes come first in the saved
    // file.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("one\ntwo\n");
    // DoSave is given the path directly, so the new-document row saves without any Save As prompt.
    QVERIFY(pDoc->DoSave(Path("lines.txt")));
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "lines.txt")), saved);
}

void CScrivelDocTest::saveKeepsPermissionsAndLeavesNoTemporaryFile()
{
    const fs::path file = m_pHome->Work() / "private.txt";
    WriteFileBytes(file, "secret\n");
    // 0640: owner read and write, group read. The saved file must end with these same bits.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("private.txt")));
    pDoc->SetPathName(Path("private.txt"));
    pDoc->SetText("changed\n");
    QVERIFY(pDoc->DoFileSave());

    // Zero-initialised, so no field is left uninitialised if stat fails.
    struct stat st
    {
    };
    QCOMPARE(::stat(file.c_str(), &st), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(ReadFileBytes(file), "changed\n"s);
    // The folder held only private.txt before the save. A count of 1 means no temporary or backup
    // file from the save remains beside it.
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
    // The name contains .vlt but the document is not encrypted, so the save is refused with the
    // encrypt-first notice.
    QVERIFY(!pDoc->DoSave(Path("x.vlt")));
    QCOMPARE(m_ui.m_notices,
             std::vector<std::string>{
                 "Encrypt before saving.\r\nOr to save as another file type\r\nuse menu item "
                 "'File, Save As...' and add extension desired in the 'File Name' text box.  eg. "
                 "'.txt'."});
    // After a refusal nothing is written and the untitled document keeps its empty path.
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
    // Owner read only (0400), so saving in place cannot work.
    fs::permissions(file, fs::perms::owner_read);
    auto pDoc = NewDoc();
    QVERIFY(pDoc->OnOpenDocument(Path("fixed.txt")));
    pDoc->SetPathName(Path("fixed.txt"));
    pDoc->SetText("new\n");
    // The queued answer for the Save As dialog that the read-only file leads to.
    m_prompts.m_saveAsAnswers = {Path("copy.txt")};

    QVERIFY(pDoc->DoFileSave());
    // Save As is offered with the current path as its suggestion.
    QCOMPARE(m_prompts.m_saveAsSuggestions, QStringList{Path("fixed.txt")});
    // The read-only original is left unchanged; the new text goes only to the chosen copy.
    QCOMPARE(ReadFileBytes(file), "old\n"s);
    QCOMPARE(ReadFileBytes(m_pHome->Work() / "copy.txt"), "new\n"s);
    QCOMPARE(pDoc->PathName(), Path("copy.txt"));
    // Both the path and the title follow the name chosen in Save As.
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
    // A cancelled save leaves the document modified.
    QVERIFY(pDoc->IsModified());
}

void CScrivelDocTest::closeQueryFollowsTheAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("bMayClose");
    QTest::addColumn<QByteArray>("fileAfter");
    // Only Cancel forbids the close. Only Yes writes the new text to q.txt; No closes without
    // saving, so the file keeps "before\n".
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
    // The flag is set directly, so that SaveModified has a change to ask about.
    pDoc->SetModifiedFlag(true);
    m_prompts.m_saveChangesAnswers = {static_cast<IDocumentPrompts::ESaveChanges>(answer)};
    QCOMPARE(pDoc->SaveModified(), bMayClose);
    // The question is asked exactly once, with the file's title.
    QCOMPARE(m_prompts.m_saveChangesTitles, QStringList{"q.txt"});
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "q.txt")), fileAfter);
}

bool CScrivelDocTest::RunLoad(CDocument& doc)
{
    // Every pass of the event loop puts in one piece at least; the bound only stops a load that
    // would never end.
    for (int i = 0; i < 100000 && doc.IsLoading(); ++i)
        QCoreApplication::processEvents();
    // True only when the load ended within the bound.
    return !doc.IsLoading();
}

namespace
{
// Texts that cross pieces of 7 bytes in every way that matters: wide characters, CR LF pairs
// and long lines.
QByteArray LoadFixture(const char* name)
{
    // The row name selects the kind of text; any name not matched, such as "one line", takes the
    // last branch.
    const std::string kind(name);
    std::string text;
    // Forty repetitions make the file many times the piece size. With 7-byte pieces, boundaries
    // fall inside multi-byte sequences, between CR and LF, and in the middle of a line that never
    // breaks.
    for (int i = 0; i < 40; ++i)
    {
        if (kind == "UTF-8, LF")
            text += "line " + std::to_string(i) + " caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80\n";
        else if (kind == "UTF-8, CR LF")
            text += "\xF0\x9F\x98\x80 row " + std::to_string(i) + "\r\n\r\n";
        else if (kind == "Windows-1252, CR LF")
            text += "caf\xE9 \x80 " + std::to_string(i) + "\r\n";
        else
            text += "one long line without a break " + std::to_string(i) + " \xC3\xA9";
    }
    return QByteArray::fromStdString(text);
}
} // namespace

void CScrivelDocTest::pieceByPieceLoadGivesTheFileBack_data()
{
    QTest::addColumn<QByteArray>("original");
    // The row names also serve as the fixture kinds passed to LoadFixture.
    for (const char* name : {"UTF-8, LF", "UTF-8, CR LF", "Windows-1252, CR LF", "one line"})
        QTest::newRow(name) << LoadFixture(name);
}

void CScrivelDocTest::pieceByPieceLoadGivesTheFileBack()
{
    QFETCH(QByteArray, original);
    WriteFileBytes(m_pHome->Work() / "big.txt", original.toStdString());
    auto pDoc = NewDoc();
    // Seven bytes per piece, so that even a short file takes many pieces.
    pDoc->SetLoadPieceBytes(7);
    // The spies are attached before the open, so signals sent for the first piece are caught too.
    QSignalSpy progress(pDoc.get(), &CDocument::LoadProgress);
    QSignalSpy modified(pDoc.get(), &CDocument::ModifiedChanged);
    // The open returns true while the rest of the file is still to come.
    QVERIFY(pDoc->OnOpenDocument(Path("big.txt")));
    pDoc->SetPathName(Path("big.txt"));
    QVERIFY(m_ui.m_notices.empty());
    // The view is created after the open and must still see the load in progress.
    auto pView = std::make_unique<CScrivelView>(pDoc.get());

    // The rest of the file's text comes after the open, while the view takes no typing.
    QVERIFY(pDoc->IsLoading());
    QVERIFY(!pDoc->TextDocument()->isEmpty());
    // After the open only part of the text is in; the complete text is the file decoded at once.
    QVERIFY(pDoc->Text().size() < DecodePlainText(original.toStdString()).strUtf8.size());
    QVERIFY(pView->isReadOnly());
    QVERIFY(RunLoad(*pDoc));
    QVERIFY(!pView->isReadOnly());
    // The view still shows the start of the text.
    QCOMPARE(pView->textCursor().position(), 0);
    // Progress comes in several steps and never goes backwards. Every recorded value stays below
    // 100.
    QVERIFY(progress.size() > 1);
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i - 1][0].toInt() <= progress[i][0].toInt());
    QVERIFY(progress.constLast()[0].toInt() < 100);

    // A load is no edit: never modified, nothing to undo.
    QVERIFY(!pDoc->IsModified());
    // ModifiedChanged is never sent during the load.
    QVERIFY(modified.isEmpty());
    QVERIFY(!pDoc->TextDocument()->isUndoAvailable());
    QCOMPARE(pDoc->Text(), DecodePlainText(original.toStdString()).strUtf8);
    // The view shows exactly the document's text.
    QCOMPARE(pView->toPlainText(), QString::fromStdString(pDoc->Text()));

    // Saved under another name, the text is the file byte for byte; an edit after the load is
    // undone back to the loaded text and no further.
    QVERIFY(pDoc->DoSave(Path("copy.txt"), false));
    // The copy equals the original file byte for byte, CR LF pairs and 8-bit bytes included.
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "copy.txt")), original);
    QTextCursor cursor(pDoc->TextDocument());
    cursor.insertText("X");
    QVERIFY(pDoc->IsModified());
    // One undo removes the "X"; the loaded pieces are not undo steps, so nothing more is left to
    // undo.
    pDoc->TextDocument()->undo();
    QCOMPARE(pDoc->Text(), DecodePlainText(original.toStdString()).strUtf8);
    QVERIFY(!pDoc->TextDocument()->isUndoAvailable());
}

void CScrivelDocTest::wholeTextCommandsDuringALoadWaitForIt_data()
{
    QTest::addColumn<QString>("command");
    // Each row runs one command that needs the whole text while the load is only partly done.
    QTest::newRow("save") << "save";
    QTest::newRow("save as") << "save as";
    QTest::newRow("encrypt and decrypt") << "encrypt";
    QTest::newRow("find") << "find";
}

void CScrivelDocTest::wholeTextCommandsDuringALoadWaitForIt()
{
    QFETCH(QString, command);
    const QByteArray original = LoadFixture("UTF-8, CR LF");
    const std::string loaded = DecodePlainText(original.toStdString()).strUtf8;
    WriteFileBytes(m_pHome->Work() / "big.txt", original.toStdString());
    auto pDoc = NewDoc();
    // 64-byte pieces: still many pieces, but fewer passes of the event loop.
    pDoc->SetLoadPieceBytes(64);
    QVERIFY(pDoc->OnOpenDocument(Path("big.txt")));
    pDoc->SetPathName(Path("big.txt"));
    auto pView = std::make_unique<CScrivelView>(pDoc.get());
    QSignalSpy progress(pDoc.get(), &CDocument::LoadProgress);
    // Waits for at least one progress signal, up to QSignalSpy's default timeout, so the command
    // starts in the middle of the load.
    QVERIFY(progress.wait());
    QVERIFY(pDoc->IsLoading());

    if (command == "save")
    {
        // Saving in place during the load still writes the whole file.
        QVERIFY(pDoc->DoFileSave());
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "big.txt")), original);
    }
    else if (command == "save as")
    {
        m_prompts.m_saveAsAnswers = {Path("copy.txt")};
        // An empty path sends the save through Save As, which is answered with copy.txt.
        QVERIFY(pDoc->DoSave(QString()));
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(m_pHome->Work() / "copy.txt")), original);
    }
    else if (command == "encrypt")
    {
        // A fixed clock, so the encryption does not depend on the current time.
        pDoc->SetClock([] { return int64_t(1000); });
        QVERIFY(pDoc->EncryptText(CSecretString("password1"), ELevel::High));
        // The record counts every byte of the file, CRs included: the encryption waited until the
        // whole text was in.
        QCOMPARE(pDoc->GetCodeString().GetCount(), uint32_t(original.size()));
        QVERIFY(pDoc->DecryptText(CSecretString("password1")));
    }
    else
    {
        // The last row is found at once, though it had not been loaded yet.
        QVERIFY(pView->FindText("row 39", true, true));
    }
    QVERIFY(!pDoc->IsLoading());
    QCOMPARE(pDoc->Text(), loaded);
    QVERIFY(!pView->isReadOnly());
    // A wait depth of 0 means every wait cursor begun during the command was ended.
    QCOMPARE(m_ui.m_nWaitDepth, 0);
    // Nothing is put in twice once the event loop runs again.
    QCoreApplication::processEvents();
    QCOMPARE(pDoc->Text(), loaded);
}

void CScrivelDocTest::closingDuringALoadIsSafe()
{
    WriteFileBytes(m_pHome->Work() / "big.txt", LoadFixture("UTF-8, LF").toStdString());
    auto pDoc = NewDoc();
    // 16-byte pieces keep the load running long enough to close the document in the middle of it.
    pDoc->SetLoadPieceBytes(16);
    QVERIFY(pDoc->OnOpenDocument(Path("big.txt")));
    auto pView = std::make_unique<CScrivelView>(pDoc.get());
    QSignalSpy progress(pDoc.get(), &CDocument::LoadProgress);
    // Counts how often the document reports that its last view has gone.
    QSignalSpy closed(pDoc.get(), &CDocument::AllViewsClosed);
    QVERIFY(progress.wait());
    QVERIFY(pDoc->IsLoading());

    // The close query asks nothing: loading is no change.
    QVERIFY(pDoc->SaveModified());
    QVERIFY(m_prompts.m_saveChangesTitles.isEmpty());
    // Destroying the only view must send AllViewsClosed exactly once.
    pView.reset();
    QCOMPARE(closed.size(), 1);
    // The document goes as the document manager lets it go; its load goes with it.
    pDoc.release()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();

    // A document that is opened again while it loads starts over with the new file.
    WriteFileBytes(m_pHome->Work() / "small.txt", "small\n");
    auto pOther = NewDoc();
    pOther->SetLoadPieceBytes(16);
    QVERIFY(pOther->OnOpenDocument(Path("big.txt")));
    QVERIFY(pOther->IsLoading());
    // Opening small.txt while big.txt is still loading: the small file comes in whole, so the load
    // has already ended.
    QVERIFY(pOther->OnOpenDocument(Path("small.txt")));
    QVERIFY(!pOther->IsLoading());
    // A further pass of the event loop must add no leftover piece of big.txt.
    QCoreApplication::processEvents();
    QCOMPARE(pOther->Text(), "small\n"s);
}

// Creates the application object the document and view need, then runs every slot of the fixture.
QTEST_MAIN(CScrivelDocTest)
#include "scrivel_doc_test.moc"
