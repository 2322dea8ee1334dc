// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypt Text and Decrypt Text on a document and its edit view, through the real password
// dialog: the whole road from a text file to its .vlt and back, the noise, every refusal with its
// notice, the "not yet saved" path, wrong passwords, and how an encoded document is saved.
#include "cipher/code_string.h"
#include "cipher/keystream.h"
#include "cipher/strong_format.h"
#include "cipher/vlt_file.h"
#include "documents/crypt_messages.h"
#include "documents/document_texts.h"
#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "tests/support/document_test_doubles.h"
#include "tests/support/password_dialog_driver.h"
#include "tests/support/test_env.h"

#include <QHash>
#include <QPrinter>
#include <QTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
constexpr int64_t kFixedSeconds = 1'000'000'007;

// Checks the characters the view shows for noise bytes: a printable Latin-1 byte is that
// character; a control code, which has no glyph of its own, is a visible character other than a
// space, the same one wherever the byte comes, and no other control code shows it.
class CNoiseShown
{
public:
    bool Matches(QChar shown, int nByte)
    {
        const bool bPrintable = (nByte >= 0x20 && nByte < 0x7F) || nByte >= 0xA0;
        if (bPrintable)
            return shown == QChar(nByte);
        if (!shown.isPrint() || shown.isSpace())
            return false;
        const int nOther = m_controls.key(shown, -1);
        if ((nOther >= 0 && nOther != nByte) || m_controls.value(nByte, shown) != shown)
            return false;
        m_controls.insert(nByte, shown);
        return true;
    }
    int ControlsSeen() const { return static_cast<int>(m_controls.size()); }

private:
    QHash<int, QChar> m_controls;
};

// The noise generator's draws mod 255 for `n` positions, from the seconds it is seeded with.
QList<int> NoiseDraws(int64_t seconds, size_t n)
{
    CMinStdGenerator generator;
    generator.Seed(static_cast<int32_t>(seconds));
    QList<int> draws;
    for (size_t i = 0; i < n; ++i)
        draws.append(generator.Draw(kDrawLow, kDrawHigh) % 255);
    return draws;
}

CDialogAnswer Typed(const QString& strPassword, bool bModerate = false)
{
    return CDialogAnswer::Typed(strPassword, bModerate);
}

// "пароль密码": no Windows-1252 byte for any of it.
const QString kNonLatinPassword =
    QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C\u5BC6\u7801");

// The permission bits of a file.
unsigned ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return 0xFFFF;
    return st.st_mode & 07777;
}
} // namespace

class CTextCryptTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roadOfEncryptText_data();
    void roadOfEncryptText();
    void noiseOfAnOpenedDocument();
    void noiseAfterEncryptionShowsNoPlainCharacter();
    void refusalsComeBeforeTheDialog_data();
    void refusalsComeBeforeTheDialog();
    void cancelLeavesTheDocumentAsItWas();
    void unsavedDocumentIsOfferedSaveAsBeforeDecryption_data();
    void unsavedDocumentIsOfferedSaveAsBeforeDecryption();
    void wrongPasswordLeavesPlainTextOfTheRightLength();
    void encodedDocumentIsAlwaysSavedAsVlt_data();
    void encodedDocumentIsAlwaysSavedAsVlt();
    void failedVltWriteKeepsTheChosenFile();
    void decryptedDocumentIsRefusedUnderItsVltName();
    void incompleteVltNeverOpens_data();
    void incompleteVltNeverOpens();
    void roadOfStrongText_data();
    void roadOfStrongText();
    void decryptedTextIsEncryptedAgainAtItsOwnLevel_data();
    void decryptedTextIsEncryptedAgainAtItsOwnLevel();
    void rememberedPasswordCanBeForgotten();
    void printedDecryptedTextIsItsOwnersAlone();
    void strongRecordThatDoesNotOpenStaysEncoded_data();
    void strongRecordThatDoesNotOpenStaysEncoded();
    void costlyStrongDocumentAsksFirstAndDecryptedTextIsSavedPrivate();

private:
    struct CEditor
    {
        std::unique_ptr<CScrivelDoc> pDoc;
        std::unique_ptr<CScrivelView> pView;
    };
    CEditor NewEditor();
    // Opens `name` of the work folder as the document manager does: the path is set on success.
    CEditor OpenEditor(const std::string& name, bool bExpectOpen = true);
    // A new document holding `text`, encrypted with `password`.
    CEditor EncodedUntitled(const QString& text, const QString& password);
    QString Path(const std::string& name) const
    {
        return QString::fromStdString((m_pHome->Work() / name).string());
    }
    std::string Bytes(const std::string& name) const
    {
        return ReadFileBytes(m_pHome->Work() / name);
    }
    // The views' text as the document holds it (toPlainText() would turn no-break spaces, one
    // of the noise characters, into spaces).
    static QString ViewText(const CEditor& editor)
    {
        return QString::fromStdString(editor.pDoc->Text());
    }

    std::unique_ptr<CTestHome> m_pHome;
    // Also counts the wait cursors shown.
    class CUi : public CRecordingUserInteraction
    {
    public:
        void BeginWaitCursor() override
        {
            CRecordingUserInteraction::BeginWaitCursor();
            ++m_nWaitCursors;
        }
        int m_nWaitCursors = 0;
    };
    CUi m_ui;
    CScriptedPrompts m_prompts;
    // Every test is a run of its own.
    std::unique_ptr<CPasswordRunState> m_pRun;
    QObject* m_pGuard = nullptr;
    std::unique_ptr<CPasswordDialogDriver> m_pDriver;
};

void CTextCryptTest::init()
{
    m_pHome = std::make_unique<CTestHome>();
    m_ui = CUi();
    m_prompts = CScriptedPrompts();
    m_pRun = std::make_unique<CPasswordRunState>();
    m_pGuard = new QObject;
    m_pDriver = std::make_unique<CPasswordDialogDriver>(m_pGuard);
}

void CTextCryptTest::cleanup()
{
    delete m_pGuard;
    m_pGuard = nullptr;
    m_pDriver.reset();
    m_pRun.reset();
    m_pHome.reset();
}

CTextCryptTest::CEditor CTextCryptTest::NewEditor()
{
    CEditor editor;
    editor.pDoc = std::make_unique<CScrivelDoc>(m_ui, m_prompts, *m_pRun);
    // Strong encryption here is about the road, not the cost of its key derivation.
    editor.pDoc->SetStrongKdf(strong::kMinKdf);
    editor.pView = std::make_unique<CScrivelView>(editor.pDoc.get());
    return editor;
}

CTextCryptTest::CEditor CTextCryptTest::OpenEditor(const std::string& name, bool bExpectOpen)
{
    CEditor editor = NewEditor();
    const bool bOpened = editor.pDoc->OnOpenDocument(Path(name));
    if (bOpened != bExpectOpen)
        qWarning("%s: open gave %d", name.c_str(), int(bOpened));
    if (bOpened)
        editor.pDoc->SetPathName(Path(name));
    return editor;
}

CTextCryptTest::CEditor CTextCryptTest::EncodedUntitled(const QString& text,
                                                        const QString& password)
{
    CEditor editor = NewEditor();
    (void)editor.pDoc->OnNewDocument();
    editor.pDoc->SetTitle("Scrivel1");
    editor.pView->setPlainText(text);
    m_pDriver->Answer({Typed(password)});
    editor.pView->OnEncryptText();
    if (!editor.pDoc->IsEncoded())
        qWarning("the document was not encrypted");
    return editor;
}

void CTextCryptTest::roadOfEncryptText_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("bModerate");
    QTest::addColumn<QByteArray>("decrypted");

    const QByteArray utf8CrLf = "Gr\xC3\xBC\xC3\x9Fli \xE2\x82\xAC 5 \xC2\xB7 \xF0\x9F\x94\x91\r\n"
                                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\nend";
    QTest::newRow("UTF-8 with multi-byte characters, CR LF")
        << utf8CrLf << "Pa55word" << false << utf8CrLf;
    const QByteArray utf8Lf = "caf\xC3\xA9\nna\xC3\xAFve\n\n";
    QTest::newRow("UTF-8, LF, Moderate") << utf8Lf << "moderate" << true << utf8Lf;
    // 0xB7 is stored as '*' in Windows-1252 text.
    QTest::newRow("Windows-1252 with 0xB7, CR LF")
        << QByteArray("a\xB7x caf\xE9 \x80\r\nsecond\xB7\r\n")
        << QString::fromUtf8("Gr\xC3\xBC\xC3\x9Fli") << false
        << QByteArray("a*x caf\xE9 \x80\r\nsecond*\r\n");
    QTest::newRow("Windows-1252, LF, Moderate") << QByteArray("\xC0 la carte\n\xA3 5\n") << "12"
                                                << true << QByteArray("\xC0 la carte\n\xA3 5\n");
}

void CTextCryptTest::roadOfEncryptText()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, password);
    QFETCH(bool, bModerate);
    QFETCH(QByteArray, decrypted);
    const auto n = static_cast<uint32_t>(original.size());
    WriteFileBytes(m_pHome->Work() / "notes.txt", original.toStdString());

    // Encrypt Text: the dialog opens for encryption at High, and the view shows noise.
    {
        CEditor editor = OpenEditor("notes.txt");
        QVERIFY(!editor.pDoc->IsModified());
        m_pDriver->Answer({Typed(password, bModerate)});
        editor.pView->OnEncryptText();
        QCOMPARE(m_pDriver->Seen().size(), 1);
        const CDialogSeen& seen = m_pDriver->Seen()[0];
        QVERIFY(seen.bConfirmEnabled && seen.bLevelEnabled && seen.bHighSelected);
        QVERIFY(seen.bRememberVisible);
        QVERIFY(seen.strPassword.isEmpty());

        QVERIFY(editor.pDoc->IsEncoded());
        QCOMPARE(editor.pDoc->GetCodeString().GetCount(), n);
        QCOMPARE(editor.pDoc->GetCodeString().GetLevel(), bModerate ? 0 : 1);
        const QString noise = ViewText(editor);
        QCOMPARE(noise.size(), qsizetype(n));
        QVERIFY(!noise.contains(QChar(0)) && !noise.contains('\n'));
        QVERIFY(!editor.pDoc->IsModified());
        QVERIFY(!editor.pView->document()->isUndoAvailable());
        // The work ran under the wait cursor, which is gone again.
        QCOMPARE(m_ui.m_nWaitCursors, 1);
        QCOMPARE(m_ui.m_nWaitDepth, 0);

        // Save writes notes.vlt beside the text file and leaves the text file as it was.
        editor.pDoc->OnFileSave();
        QCOMPARE(editor.pDoc->PathName(), Path("notes.vlt"));
        QCOMPARE(Bytes("notes.txt"), original.toStdString());
        const std::string vlt = Bytes("notes.vlt");
        QCOMPARE(vlt.size(), 8 + 2 * size_t(n));
        QCOMPARE(vlt.substr(0, 8), std::string(bModerate ? "\0\0\0\0"s : "\1\0\0\0"s) +
                                       std::string(reinterpret_cast<const char*>(&n), 4));
    }
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());

    // Reopened: noise of the record's length, no zero character; decryption asks for the
    // password only and shows the record's level.
    CEditor editor = OpenEditor("notes.vlt");
    QVERIFY(editor.pDoc->IsEncoded());
    const QString noise = ViewText(editor);
    QCOMPARE(noise.size(), qsizetype(n));
    QVERIFY(!noise.contains(QChar(0)));
    QVERIFY(!editor.pDoc->IsModified());

    m_pDriver->Answer({Typed(password)});
    editor.pView->OnDecryptText();
    QCOMPARE(m_pDriver->Seen().size(), 2);
    const CDialogSeen& seen = m_pDriver->Seen()[1];
    QVERIFY(!seen.bConfirmEnabled && !seen.bLevelEnabled && !seen.bRememberVisible);
    QCOMPARE(seen.bHighSelected, !bModerate);
    QVERIFY(seen.strPassword.isEmpty());
    QVERIFY(!editor.pDoc->IsEncoded());
    QVERIFY(!editor.pDoc->IsModified());
    QCOMPARE(m_ui.m_nWaitCursors, 2);
    QCOMPARE(m_ui.m_nWaitDepth, 0);

    // The text is back: saved as a text file it is the original, byte for byte, in its own
    // encoding and line breaks.
    QVERIFY(editor.pDoc->DoSave(Path("back.txt")));
    QCOMPARE(QByteArray::fromStdString(Bytes("back.txt")), decrypted);
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
}

void CTextCryptTest::noiseOfAnOpenedDocument()
{
    // A record long enough that some noise draws are 0 mod 255.
    const std::string text(3000, 'x');
    CCodeString record(1);
    std::string buffer = text + '\0';
    QCOMPARE(record.Encrypt("pw", {buffer.data(), text.size()}, ETextEncoding::Utf8,
                            [] { return int64_t(5); }),
             ECodeStringStatus::Ok);
    QVERIFY(WriteVltFile((m_pHome->Work() / "long.vlt").string(), record).Ok());

    CEditor first = NewEditor();
    first.pDoc->SetClock([] { return kFixedSeconds; });
    QVERIFY(first.pDoc->OnOpenDocument(Path("long.vlt")));
    const QString noise = ViewText(first);
    const QList<int> draws = NoiseDraws(kFixedSeconds, text.size());
    QCOMPARE(noise.size(), draws.size());
    int nZeroDraws = 0;
    CNoiseShown shown;
    for (qsizetype i = 0; i < draws.size(); ++i)
    {
        // A draw of 0 shows as 0xFF, the one byte a draw never gives.
        nZeroDraws += draws[i] == 0 ? 1 : 0;
        QVERIFY2(draws[i] == 0 ? noise[i] == QChar(0xFF) : shown.Matches(noise[i], draws[i]),
                 qPrintable(QString("position %1: U+%2 for draw %3")
                                .arg(i)
                                .arg(noise[i].unicode(), 4, 16, QChar('0'))
                                .arg(draws[i])));
    }
    QVERIFY(nZeroDraws > 0);
    // All 64 control codes came up.
    QCOMPARE(shown.ControlsSeen(), 64);

    // Opened again in another second, the noise is different.
    CEditor second = NewEditor();
    second.pDoc->SetClock([] { return kFixedSeconds + 1; });
    QVERIFY(second.pDoc->OnOpenDocument(Path("long.vlt")));
    QCOMPARE(ViewText(second).size(), noise.size());
    QVERIFY(ViewText(second) != noise);
}

void CTextCryptTest::noiseAfterEncryptionShowsNoPlainCharacter()
{
    // Every printable ASCII character, many times over, with line breaks.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += (i % 60 == 59) ? '\n' : static_cast<char>(' ' + i % 95);
    CEditor editor = NewEditor();
    (void)editor.pDoc->OnNewDocument();
    editor.pDoc->SetText(text);
    editor.pDoc->SetClock([] { return kFixedSeconds; });
    m_pDriver->Answer({Typed("noise1")});
    editor.pView->OnEncryptText();
    QVERIFY(editor.pDoc->IsEncoded());

    // A new document is written with LF: one noise character for each line break.
    const std::string bytes = text;
    const QString noise = ViewText(editor);
    const QList<int> draws = NoiseDraws(kFixedSeconds, bytes.size());
    QCOMPARE(noise.size(), draws.size());
    int nZeroDraws = 0;
    CNoiseShown shown;
    for (qsizetype i = 0; i < draws.size(); ++i)
    {
        const auto plain = static_cast<unsigned char>(bytes[size_t(i)]);
        // Where the cipher keeps the plain character (draw 0) the view shows 0xFF instead.
        const bool bHidden = draws[i] == 0 || draws[i] == plain;
        nZeroDraws += draws[i] == 0 ? 1 : 0;
        QVERIFY2(bHidden ? noise[i] == QChar(0xFF) : shown.Matches(noise[i], draws[i]),
                 qPrintable(QString::number(i)));
    }
    QVERIFY(nZeroDraws > 0);
}

void CTextCryptTest::refusalsComeBeforeTheDialog_data()
{
    QTest::addColumn<QString>("text");     // the view's text before the command
    QTest::addColumn<bool>("bEncoded");    // encrypted first
    QTest::addColumn<bool>("bClearNoise"); // the noise then deleted
    QTest::addColumn<bool>("bEncrypt");    // the command: Encrypt Text, else Decrypt Text
    QTest::addColumn<QString>("notice");

    QTest::newRow("encrypt an empty document")
        << "" << false << false << true << kDocumentEmptyNotice;
    QTest::newRow("encrypt an encoded document whose noise was deleted")
        << "words" << true << true << true << kDocumentEmptyNotice;
    QTest::newRow("encrypt twice") << "words" << true << false << true << kAlreadyEncodedNotice;
    QTest::newRow("decrypt a plain document")
        << "words" << false << false << false << kNotEncodedNotice;
    QTest::newRow("decrypt an empty document")
        << "" << false << false << false << kNotEncodedNotice;
}

void CTextCryptTest::refusalsComeBeforeTheDialog()
{
    QFETCH(QString, text);
    QFETCH(bool, bEncoded);
    QFETCH(bool, bClearNoise);
    QFETCH(bool, bEncrypt);
    QFETCH(QString, notice);
    CEditor editor = bEncoded ? EncodedUntitled(text, "first1") : NewEditor();
    if (!bEncoded)
        editor.pView->setPlainText(text);
    // The noise view takes no edits; the noise can still be deleted from the document's text.
    if (bClearNoise)
        editor.pDoc->TextDocument()->clear();
    const int nDialogs = static_cast<int>(m_pDriver->Seen().size());
    const uint32_t nCount = editor.pDoc->GetCodeString().GetCount();
    const QString before = ViewText(editor);

    if (bEncrypt)
        editor.pView->OnEncryptText();
    else
        editor.pView->OnDecryptText();
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{notice.toStdString()});
    QCOMPARE(m_pDriver->Seen().size(), nDialogs);
    QCOMPARE(editor.pDoc->IsEncoded(), bEncoded);
    QCOMPARE(editor.pDoc->GetCodeString().GetCount(), nCount);
    QCOMPARE(ViewText(editor), before);
}

void CTextCryptTest::cancelLeavesTheDocumentAsItWas()
{
    CEditor editor = NewEditor();
    editor.pView->setPlainText("keep me");
    m_pDriver->Answer({CDialogAnswer::Cancel()});
    editor.pView->OnEncryptText();
    QCOMPARE(m_pDriver->Seen().size(), 1);
    QVERIFY(!editor.pDoc->IsEncoded());
    QCOMPARE(ViewText(editor), QString("keep me"));

    m_pDriver->Answer({Typed("secret"), CDialogAnswer::Cancel()});
    editor.pView->OnEncryptText();
    const QString noise = ViewText(editor);
    editor.pDoc->SetPathName(Path("saved.vlt"));
    editor.pView->OnDecryptText();
    QCOMPARE(m_pDriver->Seen().size(), 3);
    // Only the one encryption that went ahead showed the wait cursor.
    QCOMPARE(m_ui.m_nWaitCursors, 1);
    QVERIFY(editor.pDoc->IsEncoded());
    QCOMPARE(editor.pDoc->GetCodeString().GetCount(), 7u);
    QCOMPARE(ViewText(editor), noise);
    QVERIFY(m_ui.m_notices.empty());
}

void CTextCryptTest::unsavedDocumentIsOfferedSaveAsBeforeDecryption_data()
{
    QTest::addColumn<QString>("saveAs");  // the answer in the Save As dialog; empty: Cancel
    QTest::addColumn<QString>("written"); // the file then on disk
    QTest::addColumn<QString>("path");    // the document's path afterwards
    QTest::newRow("Save As cancelled") << ""
                                       << ""
                                       << "";
    QTest::newRow("saved under a .vlt name") << "kept.vlt"
                                             << "kept.vlt"
                                             << "kept.vlt";
    QTest::newRow("saved under a text name") << "kept.txt"
                                             << "kept.vlt"
                                             << "kept.txt";
}

void CTextCryptTest::unsavedDocumentIsOfferedSaveAsBeforeDecryption()
{
    QFETCH(QString, saveAs);
    QFETCH(QString, written);
    QFETCH(QString, path);
    CEditor editor = EncodedUntitled("line one\nline two", "unsaved");
    if (!saveAs.isEmpty())
        m_prompts.m_saveAsAnswers = {Path(saveAs.toStdString())};
    m_pDriver->Answer({Typed("unsaved")});
    editor.pView->OnDecryptText();

    // The notice, then Save As, then the password dialog whatever the answer.
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNotYetSavedNotice});
    QCOMPARE(m_prompts.m_saveAsSuggestions, QStringList{"Scrivel1.vlt"});
    QCOMPARE(m_pDriver->Seen().size(), 2);
    QVERIFY(!editor.pDoc->IsEncoded());
    QCOMPARE(ViewText(editor), QString("line one\nline two"));
    QCOMPARE(editor.pDoc->PathName(), path.isEmpty() ? QString() : Path(path.toStdString()));
    if (!written.isEmpty())
        QCOMPARE(Bytes(written.toStdString()).size(), size_t(8 + 2 * 17));
    if (saveAs == "kept.txt")
        QVERIFY(!fs::exists(m_pHome->Work() / "kept.txt"));
}

void CTextCryptTest::wrongPasswordLeavesPlainTextOfTheRightLength()
{
    const QString text = "A text that only the right password brings back.\nTwo lines.";
    CEditor editor = EncodedUntitled(text, "right1");
    editor.pDoc->SetPathName(Path("wrong.vlt"));
    // What the wrong password makes of the record, worked out with the cipher alone.
    std::string stored;
    editor.pDoc->GetCodeString().StoreTo(stored);
    CCodeString copy;
    QCOMPARE(copy.LoadFrom(stored), ECodeStringStatus::Ok);
    std::string wrong(copy.GetCount() + 1, '\0');
    // Below the Strong level a wrong password is not detected: it decrypts to noise.
    QCOMPARE(copy.Decrypt("wrong2", wrong), ECodeStringStatus::Ok);
    wrong.resize(wrong.size() - 1);
    QVERIFY(!IsValidUtf8(wrong)); // so each byte is one character
    size_t nPairs = 0;
    for (size_t i = wrong.find("\r\n"); i != std::string::npos; i = wrong.find("\r\n", i + 2))
        ++nPairs;

    m_pDriver->Answer({Typed("wrong2")});
    editor.pView->OnDecryptText();
    QVERIFY(!editor.pDoc->IsEncoded());
    // One character per byte, a CR LF pair being one line break.
    QCOMPARE(ViewText(editor).size(), qsizetype(wrong.size() - nPairs));
    QVERIFY(ViewText(editor) != text);

    // The record is gone: a second attempt is refused.
    editor.pView->OnDecryptText();
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kNotEncodedNotice});
    QCOMPARE(m_pDriver->Seen().size(), 2);
}

void CTextCryptTest::encodedDocumentIsAlwaysSavedAsVlt_data()
{
    QTest::addColumn<QString>("source");   // the plain file the document was opened from
    QTest::addColumn<QString>("saveAs");   // empty: the Save command
    QTest::addColumn<QString>("vlt");      // where the record is written
    QTest::addColumn<QString>("path");     // the document's path afterwards
    QTest::addColumn<bool>("bSourceKept"); // the source file still there, unchanged
    QTest::newRow("Save of notes.txt") << "notes.txt"
                                       << ""
                                       << "notes.vlt"
                                       << "notes.vlt" << true;
    QTest::newRow("Save of report.final.txt") << "report.final.txt"
                                              << ""
                                              << "report.final.vlt"
                                              << "report.final.vlt" << true;
    QTest::newRow("Save of a name without a dot") << "memo"
                                                  << ""
                                                  << "memo.vlt"
                                                  << "memo.vlt" << true;
    QTest::newRow("Save As x.vlt") << "notes.txt"
                                   << "x.vlt"
                                   << "x.vlt"
                                   << "x.vlt" << true;
    QTest::newRow("Save As another text name") << "notes.txt"
                                               << "other.txt"
                                               << "other.vlt"
                                               << "other.txt" << true;
    // The plain text under the chosen name is replaced by the record beside it.
    QTest::newRow("Save As the source's own name") << "notes.txt"
                                                   << "notes.txt"
                                                   << "notes.vlt"
                                                   << "notes.txt" << false;
    QTest::newRow("Save As a name without a dot") << "notes.txt"
                                                  << "plain"
                                                  << "plain.vlt"
                                                  << "plain" << true;
}

void CTextCryptTest::encodedDocumentIsAlwaysSavedAsVlt()
{
    QFETCH(QString, source);
    QFETCH(QString, saveAs);
    QFETCH(QString, vlt);
    QFETCH(QString, path);
    QFETCH(bool, bSourceKept);
    const std::string original = "private words\r\n";
    WriteFileBytes(m_pHome->Work() / source.toStdString(), original);
    CEditor editor = OpenEditor(source.toStdString());
    m_pDriver->Answer({Typed("saving")});
    editor.pView->OnEncryptText();
    editor.pDoc->SetModifiedFlag(true);
    std::string record;
    editor.pDoc->GetCodeString().StoreTo(record);

    if (saveAs.isEmpty())
    {
        editor.pDoc->OnFileSave();
    }
    else
    {
        m_prompts.m_saveAsAnswers = {Path(saveAs.toStdString())};
        editor.pDoc->OnFileSaveAs();
    }
    QCOMPARE(Bytes(vlt.toStdString()), record);
    QCOMPARE(editor.pDoc->PathName(), Path(path.toStdString()));
    QVERIFY(!editor.pDoc->IsModified());
    QVERIFY(editor.pDoc->IsEncoded());
    QCOMPARE(fs::exists(m_pHome->Work() / source.toStdString()), bSourceKept);
    if (bSourceKept)
        QCOMPARE(Bytes(source.toStdString()), original);
    if (saveAs == "other.txt" || saveAs == "plain")
        QVERIFY(!fs::exists(m_pHome->Work() / saveAs.toStdString()));
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
}

void CTextCryptTest::failedVltWriteKeepsTheChosenFile()
{
    WriteFileBytes(m_pHome->Work() / "other.txt", "older plain text\n");
    fs::create_directory(m_pHome->Work() / "other.vlt");
    CEditor editor = EncodedUntitled("new words", "write1");
    editor.pDoc->SetModifiedFlag(true);
    QVERIFY(!editor.pDoc->DoSave(Path("other.txt")));
    // The record could not be written, so the chosen name keeps what it held.
    QCOMPARE(Bytes("other.txt"), "older plain text\n"s);
    QCOMPARE(m_ui.m_messages.size(), size_t(1));
    QVERIFY(QString::fromStdString(m_ui.m_messages[0]).contains("other.vlt"));
    QVERIFY(editor.pDoc->IsModified());
    QVERIFY(editor.pDoc->IsEncoded());
    QVERIFY(editor.pDoc->PathName().isEmpty());
}

void CTextCryptTest::decryptedDocumentIsRefusedUnderItsVltName()
{
    CEditor first = EncodedUntitled("to be kept", "refuse");
    QVERIFY(first.pDoc->DoSave(Path("x.vlt")));
    const std::string stored = Bytes("x.vlt");
    CEditor editor = OpenEditor("x.vlt");
    m_pDriver->Answer({Typed("refuse")});
    editor.pView->OnDecryptText();
    QCOMPARE(ViewText(editor), QString("to be kept"));
    editor.pDoc->SetModifiedFlag(true);

    editor.pDoc->OnFileSave();
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{kEncryptBeforeSavingNotice});
    QCOMPARE(Bytes("x.vlt"), stored);
    QVERIFY(editor.pDoc->IsModified());
}

void CTextCryptTest::incompleteVltNeverOpens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("notices");
    const QString damaged = "x.vlt: The encrypted text document is damaged or incomplete: it "
                            "ends before the last of its characters.";
    QTest::newRow("words missing")
        << QByteArray("\1\0\0\0\5\0\0\0\x10\x20\x30\x40", 12) << QStringList{damaged};
    QTest::newRow("header cut short") << QByteArray("\1\0\0\0\5\0", 6) << QStringList{damaged};
    QTest::newRow("empty file") << QByteArray() << QStringList{damaged};
    // Count 0: not encoded, nothing to show: an 8-byte file that is neither text nor content.
    QTest::newRow("count 0")
        << QByteArray("\1\0\0\0\0\0\0\0", 8)
        << QStringList{"Sorry, x.vlt is not a text based file and can't be viewed.    Please "
                       "refer to \"Binary vs Text\" section in Help file.",
                       "x.vlt is empty and will be ignored."};
}

void CTextCryptTest::incompleteVltNeverOpens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, notices);
    WriteFileBytes(m_pHome->Work() / "x.vlt", bytes.toStdString());
    CEditor editor = NewEditor();
    QVERIFY(!editor.pDoc->OnOpenDocument(Path("x.vlt")));
    QVERIFY(!editor.pDoc->IsEncoded());
    QVERIFY(ViewText(editor).isEmpty());
    QStringList shown;
    for (const std::string& notice : m_ui.m_notices)
        shown.append(QString::fromStdString(notice));
    QCOMPARE(shown, notices);
}

// Strong: the text is sealed with the UTF-8 password, saved as the sealed image readable by its
// owner only (also where it replaces a file that others could read), shown as noise when opened
// again, and brought back whole.
void CTextCryptTest::roadOfStrongText_data()
{
    QTest::addColumn<QString>("source");   // the plain file the document was opened from
    QTest::addColumn<QString>("saveAs");   // empty: the Save command
    QTest::addColumn<QString>("vlt");      // where the sealed image is written
    QTest::addColumn<QString>("existing"); // a file replaced there (mode 0644), or empty
    QTest::addColumn<QString>("password");
    QTest::newRow("Save beside the text file") << "notes.txt"
                                               << ""
                                               << "notes.vlt"
                                               << "" << kNonLatinPassword;
    QTest::newRow("Save replaces a readable .vlt") << "notes.txt"
                                                   << ""
                                                   << "notes.vlt"
                                                   << "notes.vlt" << QStringLiteral("Vf3#tramo9");
    QTest::newRow("Save As over a readable .vlt")
        << "notes.txt"
        << "shared.vlt"
        << "shared.vlt"
        << "shared.vlt" << QStringLiteral("thirteen char");
}

void CTextCryptTest::roadOfStrongText()
{
    QFETCH(QString, source);
    QFETCH(QString, saveAs);
    QFETCH(QString, vlt);
    QFETCH(QString, existing);
    QFETCH(QString, password);
    const std::string original = "Gr\xC3\xBC\xC3\x9F" // "Grüße 日本", then a secret
                                 "e \xE6\x97\xA5\xE6\x9C\xAC\r\nsecret words\r\n";
    const auto n = static_cast<uint32_t>(original.size());
    WriteFileBytes(m_pHome->Work() / source.toStdString(), original);
    if (!existing.isEmpty())
    {
        WriteFileBytes(m_pHome->Work() / existing.toStdString(), "older record");
        fs::permissions(m_pHome->Work() / existing.toStdString(),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
    }

    {
        CEditor editor = OpenEditor(source.toStdString());
        m_pDriver->Answer({CDialogAnswer::TypedStrong(password)});
        editor.pView->OnEncryptText();
        QCOMPARE(m_pDriver->Seen().size(), 1);
        // Strong is offered, never chosen for the user.
        QVERIFY(m_pDriver->Seen()[0].bHighSelected && !m_pDriver->Seen()[0].bStrongSelected);
        QVERIFY(editor.pDoc->IsEncoded());
        QVERIFY(editor.pDoc->GetCodeString().IsStrong());
        QCOMPARE(editor.pDoc->GetCodeString().GetLevel(), 2);
        QCOMPARE(editor.pDoc->GetCodeString().GetCount(), n);
        const QString noise = ViewText(editor);
        QCOMPARE(noise.size(), qsizetype(n));
        QVERIFY(!noise.contains("secret") && !noise.contains('\n'));

        // The sealed image opens with the password's UTF-8 bytes, and only with those.
        std::string image;
        editor.pDoc->GetCodeString().StoreTo(image);
        const QByteArray utf8 = password.toUtf8();
        for (const std::string& key : {utf8.toStdString(), std::string("wrong password")})
        {
            CCodeString copy;
            QCOMPARE(copy.LoadFrom(image), ECodeStringStatus::Ok);
            std::string plain(n + 1, '\0');
            const bool bRight = key == utf8.toStdString();
            QCOMPARE(copy.Decrypt(key, plain),
                     bRight ? ECodeStringStatus::Ok : ECodeStringStatus::WrongPassword);
            if (bRight)
                QCOMPARE(plain.substr(0, n), original);
        }

        editor.pDoc->SetModifiedFlag(true);
        if (saveAs.isEmpty())
        {
            editor.pDoc->OnFileSave();
        }
        else
        {
            m_prompts.m_saveAsAnswers = {Path(saveAs.toStdString())};
            editor.pDoc->OnFileSaveAs();
        }
        QVERIFY(!editor.pDoc->IsModified());
        QCOMPARE(Bytes(vlt.toStdString()), image);
        QCOMPARE(ModeOf(m_pHome->Work() / vlt.toStdString()), 0600u);
        QCOMPARE(Bytes(source.toStdString()), original);
    }
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());

    // Opened again: noise of the text's length and nothing of the text; the dialog shows Strong,
    // fixed, and the text comes back byte for byte.
    CEditor editor = OpenEditor(vlt.toStdString());
    QVERIFY(editor.pDoc->IsEncoded());
    QVERIFY(editor.pDoc->GetCodeString().IsStrong());
    const QString noise = ViewText(editor);
    QCOMPARE(noise.size(), qsizetype(n));
    QVERIFY(!noise.contains("secret"));
    QVERIFY(!editor.pDoc->IsModified());
    m_pDriver->Answer({Typed(password)});
    editor.pView->OnDecryptText();
    QCOMPARE(m_pDriver->Seen().size(), 2);
    const CDialogSeen& seen = m_pDriver->Seen()[1];
    QVERIFY(seen.bStrongSelected && !seen.bHighSelected && !seen.bLevelEnabled);
    QVERIFY(!editor.pDoc->IsEncoded());
    QVERIFY(editor.pDoc->DoSave(Path("back.txt")));
    QCOMPARE(Bytes("back.txt"), original);
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
}

// A wrong password or a changed record: the user is told, the document stays encoded with its
// noise, nothing is remembered, and the right password still opens an unchanged record. An
// untitled document is not sent to Save As first: nothing can be lost.
void CTextCryptTest::strongRecordThatDoesNotOpenStaysEncoded_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("bChangeRecord"); // a byte of its text changed
    QTest::addColumn<int>("status");         // ECodeStringStatus
    QTest::newRow("wrong password") << QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C")
                                    << false << int(ECodeStringStatus::WrongPassword);
    QTest::newRow("one character short")
        << QStringLiteral("caf\u00E9 cr\u00E8m") << false << int(ECodeStringStatus::WrongPassword);
    QTest::newRow("record changed")
        << kNonLatinPassword << true << int(ECodeStringStatus::Tampered);
}

void CTextCryptTest::strongRecordThatDoesNotOpenStaysEncoded()
{
    QFETCH(QString, typed);
    QFETCH(bool, bChangeRecord);
    QFETCH(int, status);
    // Remembered by an earlier encryption, which must survive the failed attempt.
    {
        CEditor earlier = NewEditor();
        earlier.pView->setPlainText("earlier");
        m_pDriver->Answer({CDialogAnswer::Typed("kept1", false, true)});
        earlier.pView->OnEncryptText();
        QCOMPARE(m_pRun->RememberedPassword().str(), std::string("kept1"));
    }
    const QString right = bChangeRecord ? typed : QStringLiteral("caf\u00E9 cr\u00E8me");
    const QString text = QStringLiteral("A text no wrong password may touch.\nTwo lines.");
    CEditor encrypted = NewEditor();
    (void)encrypted.pDoc->OnNewDocument();
    encrypted.pDoc->SetTitle("Scrivel1");
    encrypted.pView->setPlainText(text);
    m_pDriver->Answer({CDialogAnswer::TypedStrong(right)});
    encrypted.pView->OnEncryptText();
    QVERIFY(encrypted.pDoc->GetCodeString().IsStrong());
    CEditor reopened;
    if (bChangeRecord)
    {
        // Through a file, as a changed document would come: the last byte of the text's chunk.
        std::string image;
        encrypted.pDoc->GetCodeString().StoreTo(image);
        image[image.size() - 1 - strong::kTagSize] ^= 0x01;
        WriteFileBytes(m_pHome->Work() / "changed.vlt", image);
        reopened = OpenEditor("changed.vlt");
        QVERIFY(reopened.pDoc->IsEncoded());
        reopened.pDoc->SetPathName(QString());
    }
    CEditor& editor = bChangeRecord ? reopened : encrypted;
    const uint32_t nCount = editor.pDoc->GetCodeString().GetCount();
    std::string before;
    editor.pDoc->GetCodeString().StoreTo(before);
    const QString noise = ViewText(editor);
    m_ui.m_notices.clear();

    m_pDriver->Answer({Typed(typed)});
    editor.pView->OnDecryptText();
    const std::string message = CodeStringMessage(static_cast<ECodeStringStatus>(status));
    QCOMPARE(m_ui.m_notices, std::vector<std::string>{message});
    QVERIFY(m_prompts.m_saveAsSuggestions.isEmpty());
    QVERIFY(editor.pDoc->IsEncoded());
    QCOMPARE(editor.pDoc->GetCodeString().GetCount(), nCount);
    std::string after;
    editor.pDoc->GetCodeString().StoreTo(after);
    QCOMPARE(after, before);
    QCOMPARE(ViewText(editor), noise);
    QCOMPARE(m_pRun->RememberedPassword().str(), std::string("kept1"));

    // Another attempt with the right password.
    m_ui.m_notices.clear();
    m_pDriver->Answer({Typed(right)});
    editor.pView->OnDecryptText();
    if (bChangeRecord)
    {
        QCOMPARE(m_ui.m_notices, std::vector<std::string>{message});
        QVERIFY(editor.pDoc->IsEncoded());
    }
    else
    {
        QVERIFY(m_ui.m_notices.empty());
        QVERIFY(!editor.pDoc->IsEncoded());
        QCOMPARE(ViewText(editor), text);
    }
}

// A document asking for more than 4 times the usual key derivation: the user is asked before
// the password; No leaves it encrypted without a dialog, Yes decrypts it. The decrypted text is
// then saved for its owner alone, even over a file others could read.
void CTextCryptTest::costlyStrongDocumentAsksFirstAndDecryptedTextIsSavedPrivate()
{
    const std::string password = "Vf3#tramo9";
    strong::CKeys keys(password, {4, 200 * 1024});
    std::string image;
    QCOMPARE(strong::SealText(keys, "costly text", image), strong::EStatus::Ok);
    WriteFileBytes(m_pHome->Work() / "costly.vlt", image);

    CEditor editor = OpenEditor("costly.vlt");
    QVERIFY(editor.pDoc->GetCodeString().IsStrong());
    m_ui.m_bAnswerYes = false;
    editor.pView->OnDecryptText();
    QCOMPARE(m_ui.m_questions.size(), size_t(1));
    QVERIFY(m_ui.m_questions[0].find("4 passes over 200 MiB") != std::string::npos);
    QCOMPARE(m_pDriver->Seen().size(), 0);
    QVERIFY(editor.pDoc->IsEncoded());

    m_ui.m_bAnswerYes = true;
    m_pDriver->Answer({Typed(QString::fromStdString(password))});
    editor.pView->OnDecryptText();
    QCOMPARE(m_ui.m_questions.size(), size_t(2));
    QVERIFY(!editor.pDoc->IsEncoded());
    QCOMPARE(ViewText(editor), QStringLiteral("costly text"));

    WriteFileBytes(m_pHome->Work() / "plain.txt", "readable by all");
    ::chmod((m_pHome->Work() / "plain.txt").c_str(), 0644);
    QVERIFY(editor.pDoc->DoSave(Path("plain.txt")));
    QCOMPARE(Bytes("plain.txt"), std::string("costly text"));
    QCOMPARE(ModeOf(m_pHome->Work() / "plain.txt"), 0600u);
    QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
}

// A text decrypted from a level goes back to that level: Encrypt Text opens there, and the
// remembered password is offered only at the level it was remembered at, so that Enter never
// turns a Strong document into a High one under another password.
void CTextCryptTest::decryptedTextIsEncryptedAgainAtItsOwnLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("bRememberedOffered");
    QTest::newRow("Strong") << kStrongLevel << false;
    QTest::newRow("Moderate") << LevelValue(ELevel::Moderate) << false;
    QTest::newRow("High") << LevelValue(ELevel::High) << true;
}

void CTextCryptTest::decryptedTextIsEncryptedAgainAtItsOwnLevel()
{
    QFETCH(int, level);
    QFETCH(bool, bRememberedOffered);
    // A password remembered at High earlier in the run.
    {
        CPasswordEntry earlier(*m_pRun, ELevel::High);
        (void)earlier.Open();
        earlier.SetRememberPassword(true);
        QVERIFY(earlier.OnOk("remem12", "remem12", m_ui).bAccepted);
    }
    WriteFileBytes(m_pHome->Work() / "doc.txt", "the text\n");
    CEditor editor = OpenEditor("doc.txt");
    const QString password = level == kStrongLevel ? QStringLiteral("Own level 2026, long enough!")
                                                   : QStringLiteral("own2026");
    CDialogAnswer encrypt = CDialogAnswer::Typed(password, level == LevelValue(ELevel::Moderate));
    encrypt.bStrong = level == kStrongLevel;
    m_pDriver->Answer({encrypt, Typed(password), CDialogAnswer::AsOpened()});
    editor.pView->OnEncryptText();
    QCOMPARE(editor.pDoc->GetCodeString().GetLevel(), level);
    editor.pView->OnDecryptText();
    QVERIFY(!editor.pDoc->IsEncoded());
    QCOMPARE(ViewText(editor), QString("the text\n"));

    // Encrypt Text again: the dialog opens at the document's level; Enter as it opened.
    editor.pView->OnEncryptText();
    QCOMPARE(m_pDriver->Seen().size(), 3);
    const CDialogSeen& again = m_pDriver->Seen()[2];
    QCOMPARE(again.bStrongSelected, level == kStrongLevel);
    QCOMPARE(again.bHighSelected, level == LevelValue(ELevel::High));
    QCOMPARE(again.strPassword, bRememberedOffered ? QString("remem12") : QString());
    QCOMPARE(again.bRememberChecked, bRememberedOffered);
    if (bRememberedOffered)
    {
        QVERIFY(editor.pDoc->IsEncoded());
        QCOMPARE(editor.pDoc->GetCodeString().GetLevel(), LevelValue(ELevel::High));
        return;
    }
    // Nothing offered: Enter is refused (at Strong, OK is not even available while the password
    // is short), and the document stays as it was, at no level lower.
    QCOMPARE(m_pDriver->Refused(), 1);
    QVERIFY(!editor.pDoc->IsEncoded());
    const std::vector<std::string> told = level == kStrongLevel
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{kInvalidPasswordNotice};
    QCOMPARE(m_ui.m_notices, told);
}

// Remember opens ticked while the remembered password is on offer; unticked, it is forgotten
// for the run and in the store, and the next dialog opens empty.
void CTextCryptTest::rememberedPasswordCanBeForgotten()
{
    CEditor editor = NewEditor();
    QTest::keyClicks(editor.pView.get(), "some text");
    CDialogAnswer remember = Typed("keepme1");
    remember.bRemember = true;
    CDialogAnswer forget = CDialogAnswer::AsOpened();
    forget.bForget = true;
    m_pDriver->Answer({remember, Typed("keepme1"), forget, Typed("keepme1"), Typed("other12")});
    editor.pView->OnEncryptText();
    QCOMPARE(m_pRun->RememberedPassword().str(), std::string("keepme1"));
    editor.pDoc->SetPathName(Path("a.vlt"));
    editor.pView->OnDecryptText();
    // Offered and ticked; unticked on OK: the text is encrypted with it all the same.
    editor.pView->OnEncryptText();
    QVERIFY(m_pDriver->Seen()[2].bRememberChecked);
    QVERIFY(editor.pDoc->IsEncoded());
    QVERIFY(m_pRun->RememberedPassword().empty());
    editor.pView->OnDecryptText();
    QCOMPARE(ViewText(editor), QString("some text"));
    editor.pView->OnEncryptText();
    QCOMPARE(m_pDriver->Seen().size(), 5);
    QVERIFY(m_pDriver->Seen()[4].strPassword.isEmpty());
    QVERIFY(!m_pDriver->Seen()[4].bRememberChecked);
}

// Printed to a file, a decrypted text is its owner's alone, as its saved text is: the file is
// made 0600 before anything is in it, also over an older file that others could read, and no
// temporary file is left behind. A text never encrypted prints as the umask allows.
void CTextCryptTest::printedDecryptedTextIsItsOwnersAlone()
{
    const mode_t previousMask = ::umask(022);
    WriteFileBytes(m_pHome->Work() / "plain.txt", "an ordinary text\n");
    WriteFileBytes(m_pHome->Work() / "secret.pdf", "an older print");
    ::chmod((m_pHome->Work() / "secret.pdf").c_str(), 0644);
    auto printTo = [this](CEditor& editor, const char* name)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path(name));
        return editor.pView->OnFilePrintDirect(printer);
    };
    CEditor plain = OpenEditor("plain.txt");
    QVERIFY(printTo(plain, "plain.pdf"));
    QCOMPARE(ModeOf(m_pHome->Work() / "plain.pdf"), 0644u);

    CEditor editor = EncodedUntitled("the secret text", "pass12");
    editor.pDoc->SetPathName(Path("secret.vlt"));
    m_pDriver->Answer({Typed("pass12")});
    editor.pView->OnDecryptText();
    QVERIFY(!editor.pDoc->IsEncoded());
    QVERIFY(printTo(editor, "secret.pdf"));
    ::umask(previousMask);
    QCOMPARE(ModeOf(m_pHome->Work() / "secret.pdf"), 0600u);
    QVERIFY(Bytes("secret.pdf").starts_with("%PDF-"));
    for (const auto& entry : fs::directory_iterator(m_pHome->Work()))
        QVERIFY2(!entry.path().filename().string().starts_with("."), entry.path().c_str());
    QVERIFY(m_ui.m_messages.empty());
}

QTEST_MAIN(CTextCryptTest)
#include "text_crypt_test.moc"
