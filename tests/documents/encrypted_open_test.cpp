// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypted documents in one step: a .vlt opened asks for its password at once, shows its text,
// and Save writes the .vlt again at its own level with the same password; Cancel keeps the noise
// and the old road of Decrypt Text and Encrypt Text. A text restored from a recovery of an
// encrypted document is only ever written encrypted.
#include "cipher/code_string.h"
#include "cipher/strong_format.h"
#include "documents/password_rules.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "documents/text_commands.h"
#include "platform/trash.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/password_dialog_driver.h"
#include "tests/support/test_env.h"

#include <QTest>
#include <QTextCursor>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
unsigned ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

int LevelOfFile(const fs::path& path)
{
    CCodeString record;
    if (record.LoadFrom(ReadFileBytes(path)) != ECodeStringStatus::Ok)
        return -1;
    return record.GetLevel();
}
} // namespace

class CEncryptedOpenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveEncryptsAgainAtTheOwnLevel_data();
    void saveEncryptsAgainAtTheOwnLevel();
    void cancelKeepsTheNoiseAndTheOldRoad();
    void wrongStrongPasswordIsAskedAgain();
    void saveAsUnderAPlainNameWritesTheText();
    void firstSaveAtALegacyLevelKeepsTheOlderFileInTheTrash();
    void recoveredEncryptedTextNeedsAPasswordToBeSaved();

private:
    struct CEditor
    {
        std::unique_ptr<CScrivelDoc> pDoc;
        std::unique_ptr<CScrivelView> pView;
    };
    CEditor NewEditor();
    // Writes `text` as notes.vlt at `level`, encrypted with `password`.
    void WriteVlt(const QString& text, const CSecretString& password, ELevel level);
    // Opens notes.vlt as the document manager does, then asks for its password at once.
    CEditor OpenVlt(QList<CDialogAnswer> answers);
    fs::path Work(const char* name) const { return m_pHome->Work() / name; }
    QString Path(const char* name) const { return QString::fromStdString(Work(name).string()); }
    // What `password` opens notes.vlt to, or "(refused)".
    QString Decrypted(const char* name, const QString& password);

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUserInteraction m_ui;
    CScriptedPrompts m_prompts;
    // Every test is a run of its own.
    std::unique_ptr<CPasswordRunState> m_pRun;
    QObject* m_pGuard = nullptr;
    std::unique_ptr<CPasswordDialogDriver> m_pDriver;
};

void CEncryptedOpenTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CRecordingUserInteraction();
    m_prompts = CScriptedPrompts();
    m_pRun = std::make_unique<CPasswordRunState>();
    m_pGuard = new QObject;
    m_pDriver = std::make_unique<CPasswordDialogDriver>(m_pGuard);
}

void CEncryptedOpenTest::cleanup()
{
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pDriver.reset();
    m_pRun.reset();
    m_pHome.reset();
}

CEncryptedOpenTest::CEditor CEncryptedOpenTest::NewEditor()
{
    CEditor editor;
    editor.pDoc = std::make_unique<CScrivelDoc>(m_ui, m_prompts, *m_pRun);
    editor.pDoc->SetStrongKdf(strong::kMinKdf);
    editor.pView = std::make_unique<CScrivelView>(editor.pDoc.get());
    return editor;
}

void CEncryptedOpenTest::WriteVlt(const QString& text, const CSecretString& password, ELevel level)
{
    CEditor editor = NewEditor();
    QVERIFY(editor.pDoc->OnNewDocument());
    editor.pDoc->SetText(text.toStdString());
    QVERIFY(editor.pDoc->EncryptText(password, level));
    QVERIFY(editor.pDoc->DoSave(Path("notes.vlt")));
}

CEncryptedOpenTest::CEditor CEncryptedOpenTest::OpenVlt(QList<CDialogAnswer> answers)
{
    CEditor editor = NewEditor();
    if (!editor.pDoc->OnOpenDocument(Path("notes.vlt")))
        qWarning("notes.vlt did not open");
    editor.pDoc->SetPathName(Path("notes.vlt"));
    m_pDriver->Answer(std::move(answers));
    DecryptOpenedDocument(*editor.pDoc, nullptr);
    return editor;
}

QString CEncryptedOpenTest::Decrypted(const char* name, const QString& password)
{
    CEditor editor = NewEditor();
    if (!editor.pDoc->OnOpenDocument(Path(name)))
        return "(refused)";
    const QByteArray bytes = password.toUtf8();
    const bool bStrong = editor.pDoc->GetCodeString().IsStrong();
    CSecretString secret(bStrong ? bytes.toStdString() : password.toLatin1().toStdString());
    if (!editor.pDoc->DecryptText(secret))
        return "(refused)";
    return QString::fromStdString(editor.pDoc->Text());
}

void CEncryptedOpenTest::saveEncryptsAgainAtTheOwnLevel_data()
{
    QTest::addColumn<int>("level"); // ELevel
    QTest::addColumn<QString>("password");
    QTest::addColumn<unsigned>("mode");
    QTest::newRow("Moderate") << int(ELevel::Moderate) << "moderate1" << 0644u;
    QTest::newRow("High") << int(ELevel::High) << "high pass" << 0644u;
    QTest::newRow("Strong") << int(ELevel::Strong) << "strong passphrase" << 0600u;
}

void CEncryptedOpenTest::saveEncryptsAgainAtTheOwnLevel()
{
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(unsigned, mode);
    const auto eLevel = static_cast<ELevel>(level);
    WriteVlt("first line\nsecond line", CSecretString(password.toStdString()), eLevel);
    fs::permissions(Work("notes.vlt"), fs::perms(0644));
    CEditor editor = OpenVlt({CDialogAnswer::Typed(password)});

    // The dialog asked once, for decryption at the document's level, and the text shows.
    QCOMPARE(m_pDriver->Seen().size(), 1);
    QVERIFY(!m_pDriver->Seen()[0].bConfirmEnabled);
    QCOMPARE(m_pDriver->Seen()[0].bStrongSelected, eLevel == ELevel::Strong);
    QVERIFY(!editor.pDoc->IsEncoded());
    QVERIFY(editor.pDoc->SavesEncrypted());
    QCOMPARE(editor.pView->toPlainText(), QString("first line\nsecond line"));
    QVERIFY(!editor.pDoc->IsModified());

    // Edited and saved: the .vlt again, at its level, the same password opening it; the window
    // keeps its text and nothing plain is written.
    QTextCursor cursor(editor.pDoc->TextDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("\nthird line");
    editor.pDoc->OnFileSave();
    QVERIFY(!editor.pDoc->IsModified());
    QVERIFY(m_ui.m_notices.empty());
    QVERIFY(m_ui.m_messages.empty());
    QCOMPARE(editor.pDoc->PathName(), Path("notes.vlt"));
    QVERIFY(!editor.pDoc->IsEncoded());
    QCOMPARE(editor.pView->toPlainText(), QString("first line\nsecond line\nthird line"));
    QCOMPARE(LevelOfFile(Work("notes.vlt")), LevelValue(eLevel));
    QCOMPARE(ModeOf(Work("notes.vlt")), mode);
    QCOMPARE(Decrypted("notes.vlt", password), QString("first line\nsecond line\nthird line"));
    int nFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_pHome->Work()))
        ++nFiles;
    QCOMPARE(nFiles, 1);

    // A second save, still without a question.
    cursor.insertText("!");
    editor.pDoc->OnFileSave();
    QCOMPARE(m_pDriver->Seen().size(), 1);
    QCOMPARE(Decrypted("notes.vlt", password), QString("first line\nsecond line\nthird line!"));
}

void CEncryptedOpenTest::cancelKeepsTheNoiseAndTheOldRoad()
{
    WriteVlt("secret words", CSecretString("pw12"s), ELevel::High);
    const std::string before = ReadFileBytes(Work("notes.vlt"));
    CEditor editor = OpenVlt({CDialogAnswer::Cancel()});
    QVERIFY(editor.pDoc->IsEncoded());
    QVERIFY(editor.pView->ShowsNoise());
    QVERIFY(!editor.pDoc->SavesEncrypted());
    // Save of the noise writes the record as it was.
    editor.pDoc->OnFileSave();
    QCOMPARE(ReadFileBytes(Work("notes.vlt")), before);

    // Decrypt Text, then Save: refused as before, until Encrypt Text.
    m_pDriver->Answer({CDialogAnswer::Typed("pw12")});
    editor.pView->OnDecryptText();
    QCOMPARE(editor.pView->toPlainText(), QString("secret words"));
    QVERIFY(!editor.pDoc->SavesEncrypted());
    QVERIFY(!editor.pDoc->DoSave(Path("notes.vlt")));
    QCOMPARE(m_ui.m_notices.size(), size_t(1));
    QVERIFY(m_ui.m_notices[0].starts_with("Encrypt before saving."));
    m_pDriver->Answer({CDialogAnswer::Typed("other")});
    editor.pView->OnEncryptText();
    QVERIFY(editor.pDoc->DoSave(Path("notes.vlt")));
    QCOMPARE(Decrypted("notes.vlt", "other"), QString("secret words"));
}

void CEncryptedOpenTest::wrongStrongPasswordIsAskedAgain()
{
    WriteVlt("strong words", CSecretString("right passphrase"s), ELevel::Strong);
    CEditor editor = OpenVlt(
        {CDialogAnswer::Typed("wrong passphrase"), CDialogAnswer::Typed("right passphrase")});
    QCOMPARE(m_pDriver->Seen().size(), 2);
    QCOMPARE(m_ui.m_notices.size(), size_t(1));
    QCOMPARE(editor.pView->toPlainText(), QString("strong words"));
    QVERIFY(editor.pDoc->SavesEncrypted());

    // Wrong, then cancelled: the noise stays.
    CEditor other = OpenVlt({CDialogAnswer::Typed("wrong passphrase"), CDialogAnswer::Cancel()});
    QVERIFY(other.pDoc->IsEncoded());
    QVERIFY(!other.pDoc->SavesEncrypted());
}

void CEncryptedOpenTest::saveAsUnderAPlainNameWritesTheText()
{
    WriteVlt("to export", CSecretString("pw12"s), ELevel::High);
    CEditor editor = OpenVlt({CDialogAnswer::Typed("pw12")});
    // The user types a plain name in Save As: the text itself, for its owner alone.
    m_prompts.m_saveAsAnswers = {Path("export.txt")};
    editor.pDoc->OnFileSaveAs();
    QCOMPARE(ReadFileBytes(Work("export.txt")), "to export"s);
    QCOMPARE(ModeOf(Work("export.txt")), 0600u);
    QCOMPARE(editor.pDoc->PathName(), Path("export.txt"));
    QVERIFY(!editor.pDoc->SavesEncrypted());
    QCOMPARE(Decrypted("notes.vlt", "pw12"), QString("to export"));
}

void CEncryptedOpenTest::firstSaveAtALegacyLevelKeepsTheOlderFileInTheTrash()
{
    WriteVlt("the real text", CSecretString("right"s), ELevel::High);
    const std::string original = ReadFileBytes(Work("notes.vlt"));
    // A mistyped password gives wrong text at High, which is then edited and saved.
    CEditor editor = OpenVlt({CDialogAnswer::Typed("wrong")});
    QVERIFY(editor.pDoc->SavesEncrypted());
    QTextCursor(editor.pDoc->TextDocument()).insertText("x");
    editor.pDoc->OnFileSave();
    QVERIFY(!editor.pDoc->TrashedOlder().empty());
    QCOMPARE(ReadFileBytes(editor.pDoc->TrashedOlder()), original);
    // Later saves replace the file.
    const std::string trashed = editor.pDoc->TrashedOlder();
    QTextCursor(editor.pDoc->TextDocument()).insertText("y");
    editor.pDoc->OnFileSave();
    QVERIFY(editor.pDoc->TrashedOlder().empty());
}

void CEncryptedOpenTest::recoveredEncryptedTextNeedsAPasswordToBeSaved()
{
    WriteVlt("older text", CSecretString("old pw"s), ELevel::High);
    CEditor editor = NewEditor();
    CPlainTextFormat format;
    format.eLineBreak = ELineBreak::CrLf;
    editor.pDoc->RestoreRecoveredText("recovered\ntext", Path("notes.vlt"), QString(), format,
                                      ELevel::Strong);
    QVERIFY(editor.pDoc->IsModified());
    QVERIFY(editor.pDoc->NeedsPasswordForSave());
    QCOMPARE(editor.pDoc->PathName(), Path("notes.vlt"));

    // Cancelled: nothing is written.
    editor.pDoc->OnFileSave();
    QCOMPARE(m_prompts.m_newPasswordLevels, QList<ELevel>{ELevel::Strong});
    QCOMPARE(Decrypted("notes.vlt", "old pw"), QString("older text"));
    QVERIFY(editor.pDoc->IsModified());

    // With a password: the .vlt at the level chosen, never the plain text.
    m_prompts.m_newPasswordAnswers = {{CSecretString("new passphrase"s), ELevel::Strong}};
    editor.pDoc->OnFileSave();
    QVERIFY(!editor.pDoc->IsModified());
    QCOMPARE(LevelOfFile(Work("notes.vlt")), LevelValue(ELevel::Strong));
    QCOMPARE(Decrypted("notes.vlt", "new passphrase"), QString("recovered\ntext"));
    QCOMPARE(ModeOf(Work("notes.vlt")), 0600u);
    // Written in its own line breaks, once decrypted.
    CEditor check = NewEditor();
    QVERIFY(check.pDoc->OnOpenDocument(Path("notes.vlt")));
    QVERIFY(check.pDoc->DecryptText(CSecretString("new passphrase"s)));
    QCOMPARE(check.pDoc->Format().eLineBreak, ELineBreak::CrLf);
    // The next Save asks nothing more.
    QTextCursor(editor.pDoc->TextDocument()).insertText(">");
    editor.pDoc->OnFileSave();
    QCOMPARE(m_prompts.m_newPasswordLevels.size(), 2);
    QCOMPARE(Decrypted("notes.vlt", "new passphrase"), QString(">recovered\ntext"));

    // An untitled one goes through Save As; a plain name there is the user's own choice.
    CEditor untitled = NewEditor();
    untitled.pDoc->RestoreRecoveredText("words", QString(), "Scrivel4", CPlainTextFormat{},
                                        ELevel::High);
    QCOMPARE(untitled.pDoc->Title(), QString("Scrivel4"));
    m_prompts.m_saveAsAnswers = {Path("words.vlt")};
    m_prompts.m_newPasswordAnswers = {{CSecretString("pw34"s), ELevel::High}};
    untitled.pDoc->OnFileSave();
    QCOMPARE(Decrypted("words.vlt", "pw34"), QString("words"));
}

QTEST_MAIN(CEncryptedOpenTest)
#include "encrypted_open_test.moc"
