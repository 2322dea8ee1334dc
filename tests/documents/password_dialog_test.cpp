// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_dialog.h"

#include "documents/strong_password_policy.h"
#include "tests/support/password_test_doubles.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <utility>

namespace
{
// Used by the "outside Windows-1252" row of okChecks: a password holding this character has no
// legacy byte form, so OK must refuse it with the character notice and leave both boxes as typed.
const QString kCheckMark = QString(QChar(0x2713)); // no Windows-1252 byte

// Types `strText` key by key. Characters without a Latin-1 key go as key events that carry
// only their text, as an input method delivers them.
void TypeText(QWidget* pWidget, const QString& strText)
{
    // Each QChar goes out as its own key event, in order, so the line edit sees the text as if
    // typed and its length limit and change handlers run on every character.
    for (const QChar ch : strText)
    {
        // ASCII maps onto a key code that QTest::keyClick can send; anything from 0x80 up, such as
        // the ü in the Moderate password below, is sent as Key_unknown carrying only its text,
        // which the line edit still inserts.
        if (ch.unicode() < 0x80)
            QTest::keyClick(pWidget, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
}

// Joins every recorded notice with a trailing bar: one notice "x" gives "x|", two give "x|y|",
// none gives an empty string. Comparing against an expected notice plus "|" therefore proves that
// exactly one notice of that text was shown.
std::string Notices(const CRecordingUi& ui)
{
    std::string all;
    for (const std::string& notice : ui.m_notices)
        all += notice + "|";
    return all;
}
} // namespace

// Drives CPasswordDialog through real mouse clicks and key presses on a shown window, reading the
// outcome from its widgets, its Entry(), the recording UI and the fake password store; init gives
// each slot a fresh home, run state, UI and store, so nothing remembered in one slot leaks into
// the next.
class CPasswordDialogTest : public QObject
{
    Q_OBJECT

private:
    // A dialog set up for `caller`, shown and active, as a command would open it.
    // `nRecordLevel` is the document's level as its record stores it.
    std::unique_ptr<CPasswordDialog> OpenDialog(EPasswordCaller caller, int32_t nRecordLevel = 1)
    {
        // The dialog gets no parent, the slot's run state, High as its starting level and the
        // recording UI, which collects every notice, message and yes/no question instead of
        // showing them.
        auto pDialog = std::make_unique<CPasswordDialog>(nullptr, *m_pRun, ELevel::High, m_ui);
        // Set-up comes before show(), so the first layout already matches the caller. The default
        // record level 1 is the value decryptModeControls_data pairs with the High button.
        pDialog->Entry().SetUpFor(caller, LevelFromValue(nRecordLevel));
        pDialog->show();
        pDialog->activateWindow();
        // Key events and QApplication::focusWidget() checks only work on the active window; a
        // failure here only warns, and the focus comparisons that follow then report it.
        if (!QTest::qWaitForWindowActive(pDialog.get()))
            qWarning("the dialog did not become active");
        return pDialog;
    }

    // Looks a control up by its dialog id and casts it; a missing control or one of another class
    // gives null, and qFatal stops the run at once instead of letting a later call dereference it.
    template <class T> static T* Find(const CPasswordDialog& dialog, int nId)
    {
        auto* pWidget = qobject_cast<T*>(dialog.Control(nId));
        if (pWidget == nullptr)
            qFatal("control %d missing or of the wrong class", nId);
        return pWidget;
    }

    // The match is on the exact text, access-key ampersand and trailing spaces included, so
    // "&Confirm " needs its space; the first label that matches wins.
    static QLabel* FindLabel(const CPasswordDialog& dialog, const QString& strText)
    {
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
        {
            if (pLabel->text() == strText)
                return pLabel;
        }
        qFatal("label missing");
        return nullptr;
    }

    // A real mouse click rather than accept(), so the dialog's own checks on OK run exactly as
    // they do for the user.
    static void ClickOk(CPasswordDialog& dialog)
    {
        QTest::mouseClick(Find<QPushButton>(dialog, kDialogIdOk), Qt::LeftButton);
    }

    // Types into the boxes and presses OK, as the user would.
    static void TypeAndOk(CPasswordDialog& dialog, const QString& strPassword,
                          const QString& strConfirm)
    {
        QLineEdit* pPassword = Find<QLineEdit>(dialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(dialog, kIdConfirmBox);
        // Both boxes are cleared first because a remembered password may prefill them and a
        // refused attempt may leave text behind; without this the new text would be appended to
        // the old.
        pPassword->clear();
        pConfirm->clear();
        TypeText(pPassword, strPassword);
        TypeText(pConfirm, strConfirm);
        ClickOk(dialog);
    }

    static void SaveScreenshot(QWidget& widget, const char* pszName)
    {
        // QWidget::grab renders the dialog into a pixmap, so the shot needs no screen capture; a
        // failed QVERIFY here only leaves this helper, and the failure is still recorded for the
        // calling slot.
        const QPixmap shot = widget.grab();
        QVERIFY(!shot.isNull());
        const QString strDir = qEnvironmentVariable("SCRIVEL_SCREENSHOT_DIR");
        // Without SCRIVEL_SCREENSHOT_DIR the grab is still checked, but nothing is written.
        if (!strDir.isEmpty())
            QVERIFY(shot.save(QDir(strDir).filePath(QString::fromLatin1(pszName))));
    }

    std::unique_ptr<CTestHome> m_pHome;
    CRecordingUi m_ui;
    // Fake password store: m_strStartup and m_eStartupLevel play the password remembered by an
    // earlier run, while m_saved, m_savedLevels and m_nForgotten record what a dialog stores or
    // forgets.
    CFakeStore m_store;
    // Every test is a run of its own.
    std::unique_ptr<CPasswordRunState> m_pRun;

private slots:
    void init()
    {
        m_pHome = std::make_unique<CTestHome>();
        m_pRun = std::make_unique<CPasswordRunState>();
        m_ui = CRecordingUi();
        m_store = CFakeStore();
        // m_store stays the same member object across slots, only its value is replaced, so the
        // pointer handed to the run remains valid; slots then set its startup values before
        // opening a dialog.
        m_pRun->SetPasswordStore(&m_store);
    }

    void cleanup()
    {
        // The run is released before the home, the reverse of init's order; m_ui and m_store are
        // plain members that init simply overwrites.
        m_pRun.reset();
        m_pHome.reset();
    }

    void everyControlWithItsText()
    {
        // Every control of a text-encryption dialog is checked for its exact text, spacing
        // included, its starting state and its place.
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        CPasswordDialog& dialog = *pDialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Password Entry"));
        // Without the system menu hint the title bar offers no window menu.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));

        for (int nId : {kIdPasswordBox, kIdConfirmBox})
        {
            QLineEdit* pBox = Find<QLineEdit>(dialog, nId);
            QCOMPARE(pBox->echoMode(), QLineEdit::Password);
            // 12 is the box limit at the legacy levels; the dialog opens at High here.
            QCOMPARE(pBox->maxLength(), 12);
            QVERIFY(pBox->isVisible());
        }
        QPushButton* pOk = Find<QPushButton>(dialog, kDialogIdOk);
        QCOMPARE(pOk->text(), QStringLiteral("OK"));
        // Being the default button lets Enter in a box press OK, which decryptModeControls relies
        // on.
        QVERIFY(pOk->isDefault());
        QCOMPARE(Find<QPushButton>(dialog, kDialogIdCancel)->text(), QStringLiteral("Cancel"));
        QCOMPARE(Find<QGroupBox>(dialog, kIdLevelGroup)->title(), QStringLiteral("Security Level"));
        // The texts as they were, each with an access key.
        QCOMPARE(Find<QRadioButton>(dialog, kIdModerate)->text(),
                 QStringLiteral("&Moderate (faster)"));
        // The two trailing spaces are part of the expected text.
        QCOMPARE(Find<QRadioButton>(dialog, kIdHigh)->text(), QStringLiteral("&High  "));
        QRadioButton* pStrong = Find<QRadioButton>(dialog, kIdStrong);
        QCOMPARE(pStrong->text(), QStringLiteral("S&trong"));
        QVERIFY(pStrong->isEnabled());
        // Strong is offered but not chosen: a text-encryption dialog built with High opens at
        // High.
        QVERIFY(!pStrong->isChecked());
        QCheckBox* pCamouflage = Find<QCheckBox>(dialog, kIdCamouflage);
        QCheckBox* pWipe = Find<QCheckBox>(dialog, kIdWipe);
        QCOMPARE(pCamouflage->text(), QStringLiteral("&Generate Camouflaged File Name"));
        QCOMPARE(pWipe->text(), QStringLiteral("&Wipe/Delete source file"));
        // Camouflage and wipe belong to the binary callers; for text encryption they stay hidden,
        // while binaryChoicesPreselectedInNextDialog shows them for BinaryEncryptFiles.
        QVERIFY(!pCamouflage->isVisible());
        QVERIFY(!pWipe->isVisible());
        QCheckBox* pRemember = Find<QCheckBox>(dialog, kIdRemember);
        // The two leading spaces are part of the expected text.
        QCOMPARE(pRemember->text(), QStringLiteral("  &Remember password"));
        QCheckBox* pShow = Find<QCheckBox>(dialog, kIdShowPassword);
        QCOMPARE(pShow->text(), QStringLiteral("&Show password"));
        QVERIFY(pShow->isVisible());
        QVERIFY(!pShow->isChecked());
        QVERIFY(pRemember->isVisible());
        QVERIFY(!pRemember->isChecked());

        // The labels sit above their boxes, the limits below both, the icon at the top left.
        QLineEdit* pPassword = Find<QLineEdit>(dialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(dialog, kIdConfirmBox);
        QLabel* pPasswordLabel = FindLabel(dialog, QStringLiteral("&Password"));
        QLabel* pConfirmLabel = FindLabel(dialog, QStringLiteral("&Confirm "));
        // The buddy links the label's access key to its box, which is how Alt+P and Alt+C reach
        // the boxes in accessKeysReachTheirControls.
        QCOMPARE(pPasswordLabel->buddy(), static_cast<QWidget*>(pPassword));
        QCOMPARE(pConfirmLabel->buddy(), static_cast<QWidget*>(pConfirm));
        // The two spaces before 12 are part of the text; limitsLabelTellsTheRule compares the same
        // string.
        QLabel* pLimits = FindLabel(dialog, QStringLiteral("(2 characters min. /  12 max.)"));
        // Each comparison is strict, so a label and its box may not share even one pixel row;
        // together the chain fixes the order label, box, label, box, show-password, limits from
        // top to bottom.
        QVERIFY(pPasswordLabel->geometry().bottom() < pPassword->geometry().top());
        QVERIFY(pPassword->geometry().bottom() < pConfirmLabel->geometry().top());
        QVERIFY(pConfirmLabel->geometry().bottom() < pConfirm->geometry().top());
        QVERIFY(pConfirm->geometry().bottom() < pShow->geometry().top());
        QVERIFY(pShow->geometry().bottom() < pLimits->geometry().top());
        QVERIFY(pLimits->alignment() & Qt::AlignHCenter);
        // The icon has no control id and is found by its object name; a null pixmap would mean the
        // image was not loaded.
        QLabel* pIcon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
        QVERIFY(pIcon != nullptr);
        QVERIFY(!pIcon->pixmap().isNull());
        QVERIFY(pIcon->geometry().right() < pPassword->geometry().left());
        QVERIFY(pIcon->geometry().top() < pPassword->geometry().top());

        // The level buttons lie inside their group box, one below the other, Strong last.
        const QRect group = Find<QGroupBox>(dialog, kIdLevelGroup)->geometry();
        // contains compares the rectangles directly, so it relies on the group box and its buttons
        // giving their geometry in the same coordinates; the level buttons are also among the
        // dialog's direct children counted below.
        QVERIFY(group.contains(Find<QRadioButton>(dialog, kIdModerate)->geometry()));
        QVERIFY(group.contains(Find<QRadioButton>(dialog, kIdHigh)->geometry()));
        QVERIFY(group.contains(pStrong->geometry()));
        // bottom() is the last pixel row, so strict less-than leaves no shared row between High
        // and Strong.
        QVERIFY(Find<QRadioButton>(dialog, kIdHigh)->geometry().bottom() <
                pStrong->geometry().top());
    }

    // Every shown control inside the dialog, no two overlapping (the group box holds its three
    // buttons), and every text wide enough to be read whole; at Strong with the strength band.
    void controlsFitWithoutOverlap_data()
    {
        QTest::addColumn<bool>("strong");
        // Two rows: an encrypt-files dialog at its starting Moderate, and the same after Strong is
        // chosen and a password typed so that the strength band is filled.
        QTest::newRow("Moderate") << false;
        QTest::newRow("Strong") << true;
    }

    void controlsFitWithoutOverlap()
    {
        QFETCH(bool, strong);
        // BinaryEncryptFiles is the caller that shows the camouflage and wipe boxes too, so they
        // take part in the overlap check.
        auto pDialog = OpenDialog(EPasswordCaller::BinaryEncryptFiles);
        if (strong)
        {
            QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
            // With a typed password the feedback label holds text, so its width is checked as
            // well.
            TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), QStringLiteral("password1"));
        }
        // Direct children only, so the level buttons count on their own beside their group box.
        QList<QWidget*> controls = pDialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The template's 15, the show-password box and the strength bar and its feedback.
        QCOMPARE(controls.size(), 18);
        controls.removeIf([](QWidget* pControl) { return pControl->isHidden(); });
        // Below Strong two controls stay hidden, the strength bar among them; once Strong is
        // chosen all 18 show.
        QCOMPARE(controls.size(), strong ? 18 : 16);
        const QRect client = pDialog->rect();
        for (QWidget* pControl : controls)
        {
            // The failure message names the control by its object name.
            QVERIFY2(client.contains(pControl->geometry()), qPrintable(pControl->objectName()));
            // A push button's size hint has a style minimum; its text is what must fit.
            if (auto* pPush = qobject_cast<QPushButton*>(pControl))
                QVERIFY2(pPush->fontMetrics().horizontalAdvance(pPush->text()) < pPush->width(),
                         qPrintable(pControl->objectName()));
            else if (qobject_cast<QAbstractButton*>(pControl) != nullptr ||
                     (qobject_cast<QLabel*>(pControl) != nullptr &&
                      !qobject_cast<QLabel*>(pControl)->text().isEmpty()))
                QVERIFY2(pControl->sizeHint().width() <= pControl->width(),
                         qPrintable(pControl->objectName()));
            // Every pair is compared twice, once from each side; a group box is skipped on either
            // side because it encloses its level buttons by design.
            for (QWidget* pOther : controls)
            {
                if (pOther == pControl || qobject_cast<QGroupBox*>(pControl) != nullptr ||
                    qobject_cast<QGroupBox*>(pOther) != nullptr)
                    continue;
                QVERIFY2(!pControl->geometry().intersects(pOther->geometry()),
                         qPrintable(pControl->objectName() + " / " + pOther->objectName()));
            }
        }
    }

    // The size in dialog units: 183 wide, and as high as its lowest shown control and a margin
    // of 2, so no empty band is left where hidden controls would sit; the show-password row adds
    // 12.
    void sizeFromDialogUnits_data()
    {
        // Heights are in dialog units; each row adds 12 for the show-password row, and the Strong
        // rows another 40 for the strength band.
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("height");
        QTest::newRow("binary options shown")
            << int(EPasswordCaller::BinaryEncryptFiles) << false << 146 + 12;
        QTest::newRow("text: Remember last")
            << int(EPasswordCaller::EncryptText) << false << 124 + 12;
        // Decryption hides Remember and the binary options, so its height ends below the level
        // group, the smallest of the rows.
        QTest::newRow("decryption: the level group last")
            << int(EPasswordCaller::DecryptText) << false << 111 + 12;
        QTest::newRow("text at Strong: the strength band")
            << int(EPasswordCaller::EncryptText) << true << 124 + 12 + 40;
        QTest::newRow("binary options at Strong")
            << int(EPasswordCaller::BinaryEncryptFolder) << true << 146 + 12 + 40;
    }

    void sizeFromDialogUnits()
    {
        QFETCH(int, caller);
        QFETCH(bool, strong);
        QFETCH(int, height);
        // The size is fixed: the current, minimum and maximum sizes must all equal the converted
        // size.
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller));
        if (strong)
            QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        // Dialog units of the font's exact metrics, rounded once.
        const QFontMetricsF fm(pDialog->font());
        // A horizontal dialog unit is a quarter of the average character width and a vertical one
        // an eighth of the line height, each product rounded once. With an average width of 7.0
        // and a height of 16.0: 183 × 7 / 4 = 320.25 gives 320 pixels wide, and (124 + 12) × 16 /
        // 8 = 272 pixels high for text encryption.
        const QSize expected(qRound(183 * fm.averageCharWidth() / 4.0),
                             qRound(height * fm.height() / 8.0));
        QCOMPARE(pDialog->size(), expected);
        QCOMPARE(pDialog->minimumSize(), expected);
        QCOMPARE(pDialog->maximumSize(), expected);
        // The lowest pixel row of any shown control; hidden ones are left out, so an empty band
        // where they would sit is caught.
        int nBottom = 0;
        for (QWidget* pControl : pDialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            if (!pControl->isHidden())
                nBottom = std::max(nBottom, pControl->geometry().bottom());
        }
        // bottom() is one row short of the edge, so the gap allowed is three units: the margin of
        // 2 plus room for rounding. With a line height of 16.0 that is qRound(6.0) = 6 pixels.
        QVERIFY(pDialog->height() - nBottom <= qRound(3 * fm.height() / 8.0));
    }

    // The limits label tells the rule of the password being typed: Moderate and High keep their
    // text, Strong tells its own, and decrypting what may be a Strong file tells 2 to 256 bytes.
    void limitsLabelTellsTheRule_data()
    {
        // The record level matters only for DecryptText, which shows the stored level; the other
        // callers get the default.
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<int>("recordLevel");
        QTest::addColumn<int>("click"); // a level button, or 0
        QTest::addColumn<QString>("label");
        const QString legacy = QStringLiteral("(2 characters min. /  12 max.)");
        const QString strong = QStringLiteral("(8 characters min. / 256 bytes max.)");
        const QString decrypt = QStringLiteral("(2 characters min. / 256 bytes max.)");
        QTest::newRow("encrypt text, High")
            << int(EPasswordCaller::EncryptText) << 1 << 0 << legacy;
        QTest::newRow("encrypt text, Strong chosen")
            << int(EPasswordCaller::EncryptText) << 1 << int(kIdStrong) << strong;
        QTest::newRow("encrypt files, Moderate")
            << int(EPasswordCaller::BinaryEncryptFiles) << 1 << 0 << legacy;
        QTest::newRow("encrypt folder, Strong chosen")
            << int(EPasswordCaller::BinaryEncryptFolder) << 1 << int(kIdStrong) << strong;
        // Binary decryption reads the level from each file, so both decrypt callers show the
        // 2-to-256-bytes rule whatever level button is shown.
        QTest::newRow("decrypt files")
            << int(EPasswordCaller::BinaryDecryptFiles) << 1 << 0 << decrypt;
        QTest::newRow("decrypt folder")
            << int(EPasswordCaller::BinaryDecryptFolder) << 1 << 0 << decrypt;
        // Only a text whose record says Strong gets the wider decrypt rule; the next row, with
        // record level 1, keeps the legacy text.
        QTest::newRow("decrypt a Strong text")
            << int(EPasswordCaller::DecryptText) << kStrongLevel << 0 << decrypt;
        QTest::newRow("decrypt a High text")
            << int(EPasswordCaller::DecryptText) << 1 << 0 << legacy;
    }

    void limitsLabelTellsTheRule()
    {
        QFETCH(int, caller);
        QFETCH(int, recordLevel);
        QFETCH(int, click);
        QFETCH(QString, label);
        // Optionally clicks a level button, compares the label, then, when a button was clicked,
        // goes back to High to see the legacy text return.
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller), recordLevel);
        if (click != 0)
            QTest::mouseClick(Find<QRadioButton>(*pDialog, click), Qt::LeftButton);
        auto* pLimits = pDialog->findChild<QLabel*>(QStringLiteral("limitsLabel"));
        QVERIFY(pLimits != nullptr);
        QCOMPARE(pLimits->text(), label);
        // The label must be wide enough for whichever rule it shows, the longer Strong text
        // included.
        QVERIFY(pLimits->sizeHint().width() <= pLimits->width());
        // Back to High, the old text again.
        if (click != 0)
        {
            QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdHigh), Qt::LeftButton);
            QCOMPARE(pLimits->text(), QStringLiteral("(2 characters min. /  12 max.)"));
        }
    }

    // A new Strong password: the bar and the estimate's feedback follow the typing; a password
    // under 8 characters is refused, a very weak one only taken when the user insists.
    void strongShowsStrengthAndAsksBeforeAVeryWeakPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("strength"); // the bar's text
        QTest::addColumn<bool>("feedback");    // the feedback line is filled
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("accepted");
        // "password" has exactly 8 characters, so it passes the length rule and reaches the
        // strength question; whether it is taken depends only on the answer given.
        QTest::newRow("very weak, declined")
            << QStringLiteral("password") << false << QStringLiteral("Strength: very weak") << true
            << 1 << false;
        QTest::newRow("very weak, insisted")
            << QStringLiteral("password") << true << QStringLiteral("Strength: very weak") << true
            << 1 << true;
        QTest::newRow("four unrelated words")
            << QStringLiteral("gravel orbit tulip sermon") << false
            << QStringLiteral("Strength: strong") << false << 0 << true;
    }

    void strongShowsStrengthAndAsksBeforeAVeryWeakPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, answerYes);
        QFETCH(QString, strength);
        QFETCH(bool, feedback);
        QFETCH(int, questions);
        QFETCH(bool, accepted);
        // The recording UI answers every yes/no question with this value and keeps the question's
        // text in m_questions.
        m_ui.m_bAnswerYes = answerYes;
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        auto* pBar = pDialog->findChild<QProgressBar*>(QStringLiteral("strengthBar"));
        auto* pFeedback = pDialog->findChild<QLabel*>(QStringLiteral("strengthFeedback"));
        QVERIFY(pBar != nullptr && pFeedback != nullptr);
        // The strength band is hidden until Strong is chosen; the click must show both the bar and
        // the feedback line.
        QVERIFY(pBar->isHidden());
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        QVERIFY(pBar->isVisible());
        QVERIFY(pFeedback->isVisible());
        // The band sits under the boxes and the limits, above the level group.
        QVERIFY(pDialog->findChild<QLabel*>(QStringLiteral("limitsLabel"))->geometry().bottom() <
                pBar->geometry().top());
        QVERIFY(pFeedback->geometry().bottom() <
                Find<QGroupBox>(*pDialog, kIdLevelGroup)->geometry().top());
        // The estimate follows each keystroke, so after the last one the bar's text must match the
        // whole password.
        TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), password);
        QCOMPARE(pBar->text(), strength);
        QCOMPARE(!pFeedback->text().isEmpty(), feedback);
        TypeText(Find<QLineEdit>(*pDialog, kIdConfirmBox), password);
        ClickOk(*pDialog);
        // A very weak password raises exactly one question, naming its rating; a strong one raises
        // none.
        QCOMPARE(int(m_ui.m_questions.size()), questions);
        if (questions != 0)
            QVERIFY(m_ui.m_questions[0].find("very weak") != std::string::npos);
        // Declined, the dialog stays open; result() still reads Rejected because nothing has
        // accepted it.
        QCOMPARE(pDialog->result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(pDialog->isVisible(), !accepted);
        // Neither answer raises a notice: the weak case goes through the question alone.
        QVERIFY(m_ui.m_notices.empty());
    }

    // Tab goes down the controls as they are placed, then to OK and Cancel; of the level
    // buttons only the chosen one takes the focus, and the arrow keys choose another.
    void tabOrderFollowsTheControls_data()
    {
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<QList<int>>("expected");
        // Only the checked level button takes part in the Tab chain: High for text encryption,
        // Moderate for files. Decrypting text leaves out the disabled confirmation box and level
        // buttons and the hidden Remember box.
        QTest::newRow("encrypt text")
            << int(EPasswordCaller::EncryptText)
            << QList<int>{kIdPasswordBox, kIdConfirmBox, kIdShowPassword, kIdHigh,
                          kIdRemember,    kDialogIdOk,   kDialogIdCancel};
        QTest::newRow("encrypt files")
            << int(EPasswordCaller::BinaryEncryptFiles)
            << QList<int>{kIdPasswordBox, kIdConfirmBox, kIdShowPassword,
                          kIdModerate,    kIdRemember,   kIdCamouflage,
                          kIdWipe,        kDialogIdOk,   kDialogIdCancel};
        QTest::newRow("decrypt text")
            << int(EPasswordCaller::DecryptText)
            << QList<int>{kIdPasswordBox, kIdShowPassword, kDialogIdOk, kDialogIdCancel};
    }

    void tabOrderFollowsTheControls()
    {
        QFETCH(int, caller);
        QFETCH(QList<int>, expected);
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller));
        QWidget* pStart = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QCOMPARE(QApplication::focusWidget(), pStart);
        // What Tab reaches, pressed as the user would.
        QList<int> order{kIdPasswordBox};
        // Twelve presses are more than any chain here needs; the loop stops when focus wraps back
        // to the password box. A widget without a controlId property reads as 0, so a stray stop
        // shows up in the list.
        for (int i = 0; i < 12; ++i)
        {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == pStart)
                break;
            order << QApplication::focusWidget()->property("controlId").toInt();
        }
        QCOMPARE(order, expected);
    }

    void arrowKeysChooseTheLevelThatTabReaches()
    {
        // Down on the focused High button checks Strong and moves the entry's level with it;
        // afterwards Tab from the show-password box lands on Strong, the button now checked.
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        auto* pHigh = Find<QRadioButton>(*pDialog, kIdHigh);
        auto* pStrong = Find<QRadioButton>(*pDialog, kIdStrong);
        pHigh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pHigh, Qt::Key_Down);
        QVERIFY(pStrong->isChecked());
        QCOMPARE(pDialog->Entry().Level(), ELevel::Strong);
        // Now Strong is the one Tab reaches from the show-password box.
        auto* pShow = Find<QCheckBox>(*pDialog, kIdShowPassword);
        pShow->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pShow, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pStrong));
    }

    // Alt and the underlined letter reach each control.
    void accessKeysReachTheirControls_data()
    {
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<QChar>("key");
        QTest::addColumn<int>("focused"); // the control that has the focus afterwards
        QTest::addColumn<int>("checked"); // the control that is checked afterwards, or 0
        // Each level row uses a caller whose starting level differs from the one reached: 'm' from
        // text encryption at High, 'h' from files at Moderate, so the check proves a change.
        const int encrypt = int(EPasswordCaller::EncryptText);
        const int files = int(EPasswordCaller::BinaryEncryptFiles);
        QTest::newRow("Password") << encrypt << QChar('p') << int(kIdPasswordBox) << 0;
        QTest::newRow("Confirm") << encrypt << QChar('c') << int(kIdConfirmBox) << 0;
        // The focus ends in the password box rather than on the button, because clicking a level
        // button sends the focus back there, as clicksSetLevelAndReturnFocus shows.
        QTest::newRow("Moderate") << encrypt << QChar('m') << int(kIdPasswordBox)
                                  << int(kIdModerate);
        QTest::newRow("High") << files << QChar('h') << int(kIdPasswordBox) << int(kIdHigh);
        QTest::newRow("Strong") << encrypt << QChar('t') << int(kIdPasswordBox) << int(kIdStrong);
        QTest::newRow("Remember") << encrypt << QChar('r') << int(kIdPasswordBox)
                                  << int(kIdRemember);
        QTest::newRow("Show password")
            << encrypt << QChar('s') << int(kIdPasswordBox) << int(kIdShowPassword);
        QTest::newRow("Camouflage")
            << files << QChar('g') << int(kIdPasswordBox) << int(kIdCamouflage);
        QTest::newRow("Wipe") << files << QChar('w') << int(kIdPasswordBox) << int(kIdWipe);
    }

    void accessKeysReachTheirControls()
    {
        QFETCH(int, caller);
        QFETCH(QChar, key);
        QFETCH(int, focused);
        QFETCH(int, checked);
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller));
        // From the confirmation box, so that a move to the password box shows.
        Find<QLineEdit>(*pDialog, kIdConfirmBox)->setFocus();
        // The key goes as its Latin-1 character with Alt held to whatever widget has the focus,
        // the confirmation box here.
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1(), Qt::AltModifier);
        // A button's key clicks it (shown pressed for a moment first), and a click on one of
        // them sends the focus back to the password box.
        if (checked != 0)
            QTRY_VERIFY(qobject_cast<QAbstractButton*>(pDialog->Control(checked))->isChecked());
        // QTRY_ polls until the delayed click has landed or the default timeout runs out.
        QTRY_COMPARE(QApplication::focusWidget(), pDialog->Control(focused));
    }

    void showPasswordShowsBothBoxesUntilClosed()
    {
        // Ticking Show password unmasks both boxes at once and returns the focus to the password
        // box; unticking masks them again.
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(*pDialog, kIdConfirmBox);
        auto* pShow = Find<QCheckBox>(*pDialog, kIdShowPassword);
        QTest::mouseClick(pShow, Qt::LeftButton);
        QCOMPARE(pPassword->echoMode(), QLineEdit::Normal);
        QCOMPARE(pConfirm->echoMode(), QLineEdit::Normal);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pPassword));
        QTest::mouseClick(pShow, Qt::LeftButton);
        QCOMPARE(pPassword->echoMode(), QLineEdit::Password);
        // Shown again, the dialog starts masked whatever it was left at.
        QTest::mouseClick(pShow, Qt::LeftButton);
        // Left ticked, then rejected and shown again: the reopened dialog must be unticked and
        // masked.
        pDialog->reject();
        pDialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(pDialog.get()));
        QVERIFY(!pShow->isChecked());
        QCOMPARE(pPassword->echoMode(), QLineEdit::Password);
    }

    // OK waits for a new Strong password of 8 characters; other levels and decryption do not
    // wait. The bar is red, orange or green as the estimate says.
    void okAndTheBarFollowAStrongPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QColor>("colour");
        const QColor red(0xD3, 0x2F, 0x2F);
        const QColor orange(0xEF, 0x8A, 0x17);
        const QColor green(0x2E, 0x9D, 0x3E);
        // The first three rows are under 8 characters, so OK is off; "password" has exactly 8 and
        // enables OK although rated very weak, so OK waits for the length alone.
        QTest::newRow("empty") << QString() << false << red;
        QTest::newRow("1 character") << QStringLiteral("a") << false << red;
        QTest::newRow("7 characters") << QStringLiteral("k9#Lm2q") << false << red;
        QTest::newRow("very weak") << QStringLiteral("password") << true << red;
        QTest::newRow("weak") << QStringLiteral("Tulip1998") << true << orange;
        QTest::newRow("strong") << QStringLiteral("gravel orbit tulip sermon") << true << green;
    }

    void okAndTheBarFollowAStrongPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, okEnabled);
        QFETCH(QColor, colour);
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QWidget* pOk = pDialog->Control(kDialogIdOk);
        QVERIFY(pOk->isEnabled());
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), password);
        QCOMPARE(pOk->isEnabled(), okEnabled);
        auto* pBar = pDialog->findChild<QProgressBar*>(QStringLiteral("strengthBar"));
        // An empty box leaves the colour unchecked; the other rows compare the palette's Highlight
        // colour, which the bar fills with.
        if (!password.isEmpty())
            QCOMPARE(pBar->palette().color(QPalette::Highlight), colour);
        // High takes any password of 2 characters or more.
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdHigh), Qt::LeftButton);
        QVERIFY(pOk->isEnabled());
        // Decrypting a Strong document: any length may be its password.
        auto pDecrypt = OpenDialog(EPasswordCaller::DecryptText, kStrongLevel);
        TypeText(Find<QLineEdit>(*pDecrypt, kIdPasswordBox), QStringLiteral("ab"));
        QVERIFY(pDecrypt->Control(kDialogIdOk)->isEnabled());
    }

    void thirteenthCharacterCannotBeTyped()
    {
        // At High each box stops at 12 characters: the 13-character password and the 14-character
        // confirmation both end as "abcdefghijkl", so they match and OK accepts without a notice.
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        TypeAndOk(*pDialog, QStringLiteral("abcdefghijklm"), QStringLiteral("abcdefghijklmn"));
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QCOMPARE(pDialog->Entry().Password().str(), std::string("abcdefghijkl"));
        QVERIFY(m_ui.m_notices.empty());
        QVERIFY(m_ui.m_messages.empty());
    }

    void okChecks_data()
    {
        // Columns: whether the dialog decrypts, what is typed in each box, the notice expected,
        // whether both boxes are emptied, and which control has the focus afterwards.
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("boxesEmptied");
        QTest::addColumn<int>("focus");

        const QString invalid = QString::fromLatin1(kInvalidPasswordNotice);
        const auto S = [](const char* psz) { return QString::fromUtf8(psz); };
        // Too short a password, empty or one character, is refused with the invalid-password
        // notice, both boxes emptied and the focus in the password box.
        QTest::newRow("empty") << false << S("") << S("") << invalid << true << int(kIdPasswordBox);
        QTest::newRow("one char") << false << S("a") << S("a") << invalid << true
                                  << int(kIdPasswordBox);
        // Decrypting needs no confirmation, yet one character is still too short.
        QTest::newRow("one char, decrypting")
            << true << S("a") << S("") << invalid << true << int(kIdPasswordBox);
        // A missing confirmation keeps the typed password and sends the focus to the confirmation
        // box.
        QTest::newRow("empty confirmation")
            << false << S("secret") << S("") << S(kConfirmationMissingNotice) << false
            << int(kIdConfirmBox);
        // Passwords compare case-sensitively: "Secret" and "secret" differ, and both boxes are
        // emptied.
        QTest::newRow("case differs")
            << false << S("Secret") << S("secret") << S(kPasswordsDissimilarNotice) << true
            << int(kIdPasswordBox);
        // A character with no Windows-1252 byte is refused, and the text stays in both boxes to be
        // corrected.
        QTest::newRow("outside Windows-1252")
            << false << S("ab") + kCheckMark << S("ab") + kCheckMark << S(kPasswordCharacterNotice)
            << false << int(kIdPasswordBox);
    }

    void okChecks()
    {
        QFETCH(bool, decrypt);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, notice);
        QFETCH(bool, boxesEmptied);
        QFETCH(int, focus);
        auto pDialog =
            OpenDialog(decrypt ? EPasswordCaller::DecryptText : EPasswordCaller::EncryptText);
        TypeAndOk(*pDialog, password, confirm);

        // Every refusal leaves the dialog open for another attempt.
        QVERIFY(pDialog->isVisible());
        QCOMPARE(QString::fromStdString(Notices(m_ui)), notice + "|");
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(*pDialog, kIdConfirmBox);
        if (boxesEmptied)
        {
            QVERIFY(pPassword->text().isEmpty());
            QVERIFY(pConfirm->text().isEmpty());
        }
        else
        {
            QCOMPARE(pPassword->text(), password);
            QCOMPARE(pConfirm->text(), confirm);
        }
        QCOMPARE(QApplication::focusWidget(), pDialog->Control(focus));

        // The dialog stays usable: a valid entry now closes it.
        m_ui = CRecordingUi();
        // Six characters at High, the same in both boxes: valid, so OK now accepts.
        TypeAndOk(*pDialog, QStringLiteral("Valid1"), QStringLiteral("Valid1"));
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QVERIFY(!pDialog->isVisible());
        QCOMPARE(pDialog->Entry().Password().str(), std::string("Valid1"));
        QVERIFY(m_ui.m_notices.empty());
    }

    void encryptionAcceptedWithLevelAndWindows1252Bytes()
    {
        // Moderate takes the legacy byte form: the six typed characters become six Windows-1252
        // bytes, the euro sign becoming 0x80.
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdModerate), Qt::LeftButton);
        // "Grüße€" is six Windows-1252 bytes.
        const QString strTyped = QStringLiteral("Gr\u00FC\u00DFe\u20AC");
        TypeAndOk(*pDialog, strTyped, strTyped);
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        // The e is written \x65 because a plain e right after \xDF would be read as one more hex
        // digit of that escape.
        QCOMPARE(pDialog->Entry().Password().str(), std::string("Gr\xFC\xDF\x65\x80"));
        QCOMPARE(pDialog->Entry().Level(), ELevel::Moderate);
        // The boxes do not keep the password once the dialog has closed.
        QVERIFY(Find<QLineEdit>(*pDialog, kIdPasswordBox)->text().isEmpty());
        QVERIFY(Find<QLineEdit>(*pDialog, kIdConfirmBox)->text().isEmpty());
    }

    void clicksSetLevelAndReturnFocus()
    {
        // For BinaryEncryptFiles the dialog opens at Moderate. Each click in the table below
        // starts from the confirmation box, so a return of the focus to the password box shows;
        // only the three level buttons change the level, the check boxes leave it as it was.
        auto pDialog = OpenDialog(EPasswordCaller::BinaryEncryptFiles);
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QCOMPARE(pDialog->Entry().Level(), ELevel::Moderate);
        QVERIFY(Find<QRadioButton>(*pDialog, kIdModerate)->isChecked());
        const struct
        {
            int nId;
            ELevel eLevelAfter;
        } clicks[] = {{kIdHigh, ELevel::High},
                      {kIdCamouflage, ELevel::High},
                      {kIdStrong, ELevel::Strong},
                      {kIdWipe, ELevel::Strong},
                      {kIdModerate, ELevel::Moderate},
                      {kIdRemember, ELevel::Moderate},
                      {kIdShowPassword, ELevel::Moderate}};
        for (const auto& click : clicks)
        {
            Find<QLineEdit>(*pDialog, kIdConfirmBox)->setFocus();
            QTest::mouseClick(pDialog->Control(click.nId), Qt::LeftButton);
            QCOMPARE(pDialog->Entry().Level(), click.eLevelAfter);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pPassword));
        }
    }

    // Remember is a tick the user can take back: a second click clears it.
    void rememberBoxTogglesAndSaves()
    {
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QCheckBox* pRemember = Find<QCheckBox>(*pDialog, kIdRemember);
        // Two mouse clicks and then the space bar: the tick can be set, cleared, and set again
        // from the keyboard.
        QTest::mouseClick(pRemember, Qt::LeftButton);
        QVERIFY(pRemember->isChecked());
        QTest::mouseClick(pRemember, Qt::LeftButton);
        QVERIFY(!pRemember->isChecked());
        QTest::keyClick(pRemember, Qt::Key_Space);
        QVERIFY(pRemember->isChecked());
        // Accepted with Remember ticked, the password goes to the store with the level it was
        // given at, High here, and the run keeps it as the remembered password.
        TypeAndOk(*pDialog, QStringLiteral("keep me"), QStringLiteral("keep me"));
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_store.m_saved, std::vector<std::string>{"keep me"});
        QCOMPARE(m_store.m_savedLevels, std::vector<ELevel>{ELevel::High});
        QCOMPARE(m_pRun->RememberedPassword().str(), std::string("keep me"));
    }

    // The remembered password shows, with Remember ticked, only at the level it was remembered
    // at; unticking it there forgets it.
    void rememberedPasswordFollowsItsLevelAndCanBeForgotten()
    {
        // A password remembered at High by an earlier run.
        m_store.m_strStartup = "remem12";
        m_store.m_eStartupLevel = ELevel::High;
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(*pDialog, kIdConfirmBox);
        QCheckBox* pRemember = Find<QCheckBox>(*pDialog, kIdRemember);
        // At its own level the remembered password fills the box and Remember starts ticked.
        QCOMPARE(pPassword->text(), QStringLiteral("remem12"));
        QVERIFY(pRemember->isChecked());
        // At Strong it is not offered: both boxes are empty and Remember is unticked.
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        QVERIFY(pPassword->text().isEmpty() && pConfirm->text().isEmpty());
        QVERIFY(!pRemember->isChecked());
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdHigh), Qt::LeftButton);
        // Back at High it returns; the confirmation box shows that both boxes are filled again.
        QCOMPARE(pConfirm->text(), QStringLiteral("remem12"));
        QVERIFY(pRemember->isChecked());
        // Unticking Remember and pressing OK accepts the filled password, forgets the stored one
        // exactly once and stores nothing new.
        QTest::mouseClick(pRemember, Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(*pDialog, kDialogIdOk), Qt::LeftButton);
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QCOMPARE(pDialog->Entry().Password().str(), std::string("remem12"));
        QCOMPARE(m_store.m_nForgotten, 1);
        QVERIFY(m_store.m_saved.empty());
        QVERIFY(m_pRun->RememberedPassword().empty());
    }

    void rememberedPasswordPrefillsEncryptionNotDecryption()
    {
        m_store.m_strStartup = "st\xE9rt"; // from an earlier run, Windows-1252
        {
            auto pDialog = OpenDialog(EPasswordCaller::GroupTextEncode);
            // The stored Windows-1252 bytes show decoded in both boxes, and the accepted password
            // gives the same bytes back.
            QCOMPARE(Find<QLineEdit>(*pDialog, kIdPasswordBox)->text(),
                     QStringLiteral("st\u00E9rt"));
            QCOMPARE(Find<QLineEdit>(*pDialog, kIdConfirmBox)->text(),
                     QStringLiteral("st\u00E9rt"));
            // OK with nothing typed accepts the prefilled password.
            ClickOk(*pDialog);
            QCOMPARE(pDialog->result(), int(QDialog::Accepted));
            QCOMPARE(pDialog->Entry().Password().str(), std::string("st\xE9rt"));
        }
        // Decryption never prefills, even with a remembered password at hand; and no dialog in
        // this slot stored a password.
        auto pDecrypt = OpenDialog(EPasswordCaller::BinaryDecryptFolder);
        QVERIFY(Find<QLineEdit>(*pDecrypt, kIdPasswordBox)->text().isEmpty());
        QVERIFY(Find<QLineEdit>(*pDecrypt, kIdConfirmBox)->text().isEmpty());
        QVERIFY(m_store.m_saved.empty());
    }

    void decryptModeControls_data()
    {
        QTest::addColumn<int>("recordLevel");
        QTest::addColumn<int>("checkedId");
        // Record levels 0, 1 and 2 check the Moderate, High and Strong buttons in turn.
        QTest::newRow("moderate record") << 0 << int(kIdModerate);
        QTest::newRow("high record") << 1 << int(kIdHigh);
        QTest::newRow("strong record") << 2 << int(kIdStrong);
    }

    void decryptModeControls()
    {
        QFETCH(int, recordLevel);
        QFETCH(int, checkedId);
        // A remembered password is set so that the empty box below shows decryption ignoring it.
        m_store.m_strStartup = "remembered";
        auto pDialog = OpenDialog(EPasswordCaller::DecryptText, recordLevel);
        // The level comes from the record: every level button is disabled, the confirmation box is
        // off and Remember is hidden.
        QVERIFY(!Find<QRadioButton>(*pDialog, kIdModerate)->isEnabled());
        QVERIFY(!Find<QRadioButton>(*pDialog, kIdHigh)->isEnabled());
        QVERIFY(!Find<QRadioButton>(*pDialog, kIdStrong)->isEnabled());
        QVERIFY(Find<QRadioButton>(*pDialog, checkedId)->isChecked());
        QVERIFY(!Find<QLineEdit>(*pDialog, kIdConfirmBox)->isEnabled());
        QVERIFY(!Find<QCheckBox>(*pDialog, kIdRemember)->isVisible());
        QVERIFY(Find<QLineEdit>(*pDialog, kIdPasswordBox)->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), pDialog->Control(kIdPasswordBox));

        // Typed, then Enter: the default button takes it.
        TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), QStringLiteral("open up"));
        QTest::keyClick(Find<QLineEdit>(*pDialog, kIdPasswordBox), Qt::Key_Return);
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QCOMPARE(pDialog->Entry().Password().str(), std::string("open up"));
        // The entry reports the record's level, not one the user chose.
        QCOMPARE(pDialog->Entry().Level(), LevelFromValue(recordLevel));
    }

    // Strong, chosen by the user: any text of 2 to 256 UTF-8 bytes, handed on as those bytes.
    void strongTakesUtf8Passwords_data()
    {
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // the plain message box of a refusal
        QTest::addColumn<QString>("notice");  // the notice box of a refusal

        const QString nonLatin = QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C\u5BC6\u7801");
        // 85 characters of three bytes and one of one: 256 bytes.
        const QString max = QString(85, QChar(0x5BC6)) + QLatin1Char('a');
        // Only characters with no Windows-1252 byte: refused at the legacy levels, taken at Strong
        // as UTF-8.
        QTest::newRow("non-Latin text")
            << int(EPasswordCaller::EncryptText) << nonLatin << QString() << QString();
        // Thirteen characters would be cut at a legacy level; at Strong the box takes them all.
        QTest::newRow("Windows-1252 text, more than 12 characters")
            << int(EPasswordCaller::BinaryEncryptFiles)
            << QStringLiteral("Gr\u00FC\u00DFe, 13 chars") << QString() << QString();
        QTest::newRow("256 bytes")
            << int(EPasswordCaller::GroupTextEncode) << max << QString() << QString();
        // One byte over the limit: refused with a plain message box rather than a notice.
        QTest::newRow("257 bytes")
            << int(EPasswordCaller::EncryptText) << max + QLatin1Char('b')
            << QString::fromLatin1(kStrongPasswordTooLongMessage) << QString();
    }

    void strongTakesUtf8Passwords()
    {
        QFETCH(int, caller);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        // The byte rules alone: a weak password is taken as if the user insisted.
        m_ui.m_bAnswerYes = true;
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller));
        QRadioButton* pStrong = Find<QRadioButton>(*pDialog, kIdStrong);
        QVERIFY(pStrong->isEnabled());
        QVERIFY(!pStrong->isChecked());
        QTest::mouseClick(pStrong, Qt::LeftButton);
        QCOMPARE(pDialog->Entry().Level(), ELevel::Strong);
        // Choosing Strong returns the focus to the password box, as the level clicks in
        // clicksSetLevelAndReturnFocus do.
        QCOMPARE(QApplication::focusWidget(), pDialog->Control(kIdPasswordBox));
        TypeAndOk(*pDialog, password, password);

        const bool bAccepted = message.isEmpty() && notice.isEmpty();
        QCOMPARE(pDialog->result(), int(bAccepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(pDialog->isVisible(), !bAccepted);
        // A too-long password shows exactly one message box and no notice.
        QCOMPARE(m_ui.m_messages.size(), size_t(message.isEmpty() ? 0 : 1));
        if (!message.isEmpty())
        {
            QCOMPARE(QString::fromStdString(m_ui.m_messages[0]), message);
            // The whole text was typed (nothing cut by the box), and stays to be corrected.
            QCOMPARE(Find<QLineEdit>(*pDialog, kIdPasswordBox)->text(), password);
        }
        QCOMPARE(QString::fromStdString(Notices(m_ui)), notice.isEmpty() ? notice : notice + "|");
        if (bAccepted)
        {
            const QByteArray utf8 = password.toUtf8();
            // Accepted, the entry hands on the password's UTF-8 bytes unchanged.
            QCOMPARE(pDialog->Entry().Password().str(), utf8.toStdString());
            QCOMPARE(pDialog->Entry().Level(), ELevel::Strong);
        }
    }

    // Binary decryption reads each file's level from the file: the dialog looks as it always
    // did (High, no level to choose) and takes any password of the Strong rule, as UTF-8.
    void binaryDecryptionTakesStrongPasswords_data()
    {
        QTest::addColumn<int>("caller"); // EPasswordCaller
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // the plain message box of a refusal
        QTest::addColumn<QString>("notice");  // the notice box of a refusal

        const QString max = QString(85, QChar(0x5BC6)) + QLatin1Char('a'); // 256 bytes
        // The same rows go in for both binary decrypt callers; the pair's text only prefixes each
        // row name, giving names such as "files, Cyrillic" and "folder, 1 byte".
        for (const auto& [eCaller, pszCaller] :
             {std::pair{EPasswordCaller::BinaryDecryptFiles, "files"},
              std::pair{EPasswordCaller::BinaryDecryptFolder, "folder"}})
        {
            // QTest::addRow formats the row name and returns the new row, so the lambda's result
            // takes the column values with <<.
            const auto row = [pszCaller](const char* pszCase) -> QTestData&
            { return QTest::addRow("%s, %s", pszCaller, pszCase); };
            row("Cyrillic") << int(eCaller)
                            << QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C-2026")
                            << QString() << QString();
            row("20 ASCII characters")
                << int(eCaller) << QStringLiteral("twenty ascii chars!!") << QString() << QString();
            row("256 bytes") << int(eCaller) << max << QString() << QString();
            // One byte is below the 2-byte minimum, so it gets the invalid-password notice rather
            // than the message box.
            row("1 byte") << int(eCaller) << QStringLiteral("a") << QString()
                          << QString::fromLatin1(kInvalidPasswordNotice);
            row("257 bytes") << int(eCaller) << max + QLatin1Char('b')
                             << QString::fromLatin1(kStrongPasswordTooLongMessage) << QString();
        }
    }

    void binaryDecryptionTakesStrongPasswords()
    {
        QFETCH(int, caller);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        auto pDialog = OpenDialog(static_cast<EPasswordCaller>(caller));
        // The dialog opens at High as it always did, with no level to choose and no confirmation.
        QVERIFY(Find<QRadioButton>(*pDialog, kIdHigh)->isChecked());
        for (int nId : {kIdModerate, kIdHigh, kIdStrong})
            QVERIFY(!Find<QRadioButton>(*pDialog, nId)->isEnabled());
        QVERIFY(!Find<QLineEdit>(*pDialog, kIdConfirmBox)->isEnabled());
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        // 256, the Strong limit, even though High is the button shown.
        QCOMPARE(pPassword->maxLength(), 256);
        TypeText(pPassword, password);
        // Nothing typed was cut by the box.
        QCOMPARE(pPassword->text(), password);
        ClickOk(*pDialog);

        const bool bAccepted = message.isEmpty() && notice.isEmpty();
        QCOMPARE(pDialog->result(), int(bAccepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(pDialog->isVisible(), !bAccepted);
        QCOMPARE(QString::fromStdString(Notices(m_ui)), notice.isEmpty() ? notice : notice + "|");
        QCOMPARE(m_ui.m_messages.size(), size_t(message.isEmpty() ? 0 : 1));
        if (!message.isEmpty())
            QCOMPARE(QString::fromStdString(m_ui.m_messages[0]), message);
        if (bAccepted)
        {
            QCOMPARE(pDialog->Entry().Password().str(), password.toUtf8().toStdString());
            // PasswordLevel reports the rule the password was taken under, Strong, while Level
            // stays at the High button shown.
            QCOMPARE(pDialog->Entry().PasswordLevel(), ELevel::Strong);
            QCOMPARE(pDialog->Entry().Level(), ELevel::High);
        }
    }

    // The boxes take 256 characters at Strong and 12 at the other levels. Going back to a legacy
    // level never cuts a longer text (both boxes alike would still match): both are emptied.
    void boxLimitFollowsTheLevel()
    {
        auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
        QLineEdit* pPassword = Find<QLineEdit>(*pDialog, kIdPasswordBox);
        QLineEdit* pConfirm = Find<QLineEdit>(*pDialog, kIdConfirmBox);
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        for (QLineEdit* pBox : {pPassword, pConfirm})
            QCOMPARE(pBox->maxLength(), 256);
        // 19 characters, more than a legacy box holds.
        TypeText(pPassword, QStringLiteral("a longer passphrase"));
        TypeText(pConfirm, QStringLiteral("a longer"));
        QCOMPARE(pPassword->text(), QStringLiteral("a longer passphrase"));

        // Short texts are kept.
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdHigh), Qt::LeftButton);
        // After the click to High both boxes are empty, the longer password and the shorter
        // confirmation alike.
        QVERIFY(pPassword->text().isEmpty());
        QVERIFY(pConfirm->text().isEmpty());
        for (QLineEdit* pBox : {pPassword, pConfirm})
            QCOMPARE(pBox->maxLength(), 12);
        TypeText(pPassword, QStringLiteral("short1"));
        TypeText(pConfirm, QStringLiteral("short1"));
        // A round trip through Strong to Moderate: texts within 12 characters survive both level
        // changes.
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
        QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdModerate), Qt::LeftButton);
        QCOMPARE(pPassword->text(), QStringLiteral("short1"));
        QCOMPARE(pConfirm->text(), QStringLiteral("short1"));
        ClickOk(*pDialog);
        QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        QCOMPARE(pDialog->Entry().Level(), ELevel::Moderate);
        QCOMPARE(pDialog->Entry().Password().str(), std::string("short1"));
        QVERIFY(m_ui.m_notices.empty() && m_ui.m_messages.empty());
    }

    void binaryChoicesPreselectedInNextDialog()
    {
        {
            // The camouflage and wipe ticks outlive the dialog they were made in: each dialog is
            // destroyed at the end of its block, yet the next encrypting dialog opens with both
            // ticked.
            auto pDialog = OpenDialog(EPasswordCaller::BinaryEncryptFiles);
            QCheckBox* pCamouflage = Find<QCheckBox>(*pDialog, kIdCamouflage);
            QCheckBox* pWipe = Find<QCheckBox>(*pDialog, kIdWipe);
            QVERIFY(pCamouflage->isVisible());
            QVERIFY(pWipe->isVisible());
            QVERIFY(!pCamouflage->isChecked());
            QTest::mouseClick(pCamouflage, Qt::LeftButton);
            QTest::mouseClick(pWipe, Qt::LeftButton);
            TypeAndOk(*pDialog, QStringLiteral("files"), QStringLiteral("files"));
            // The entry reports each ticked choice as the integer 1.
            QCOMPARE(pDialog->Entry().GetCamouflage(), 1);
            QCOMPARE(pDialog->Entry().GetWipe(), 1);
        }
        {
            // A decryption in between hands the hidden choices back unchanged.
            auto pDialog = OpenDialog(EPasswordCaller::BinaryDecryptFiles);
            // The confirmation box is disabled when decrypting, so an empty confirmation is what
            // the user would leave.
            TypeAndOk(*pDialog, QStringLiteral("files"), QString());
            QCOMPARE(pDialog->result(), int(QDialog::Accepted));
        }
        auto pNext = OpenDialog(EPasswordCaller::BinaryEncryptFolder);
        QVERIFY(Find<QCheckBox>(*pNext, kIdCamouflage)->isChecked());
        QVERIFY(Find<QCheckBox>(*pNext, kIdWipe)->isChecked());
    }

    void doModalReturnsOkOrCancel()
    {
        {
            CPasswordDialog dialog(nullptr, *m_pRun, ELevel::High, m_ui);
            // exec() runs its own event loop and returns only when the dialog closes, so the
            // typing is queued with a zero-delay timer to run inside that loop; with the dialog as
            // the timer's context the call is dropped if the dialog goes first.
            QTimer::singleShot(
                0, &dialog,
                [&dialog] { TypeAndOk(dialog, QStringLiteral("modal"), QStringLiteral("modal")); });
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            QCOMPARE(dialog.Entry().Password().str(), std::string("modal"));
        }
        {
            // No SetUpFor call here: the dialog runs as constructed, with High as its level.
            CPasswordDialog dialog(nullptr, *m_pRun, ELevel::High, m_ui);
            QTimer::singleShot(
                0, &dialog,
                [&dialog]
                {
                    // Remember ticked and a password typed, then Cancel: the checks after both
                    // blocks confirm nothing was stored or remembered.
                    QTest::mouseClick(Find<QCheckBox>(dialog, kIdRemember), Qt::LeftButton);
                    TypeText(Find<QLineEdit>(dialog, kIdPasswordBox), QStringLiteral("never"));
                    QTest::mouseClick(Find<QPushButton>(dialog, kDialogIdCancel), Qt::LeftButton);
                });
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        }
        QVERIFY(m_store.m_saved.empty());
        QVERIFY(m_pRun->RememberedPassword().empty());
    }

    // Both modes as the user sees them; written to SCRIVEL_SCREENSHOT_DIR when it is set.
    void screenshots()
    {
        // A remembered password is set before the shots are taken.
        m_store.m_strStartup = "remembered";
        {
            auto pDialog = OpenDialog(EPasswordCaller::BinaryEncryptFiles);
            // Strong with camouflage ticked shows the binary options and the strength band
            // together.
            QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
            QTest::mouseClick(Find<QCheckBox>(*pDialog, kIdCamouflage), Qt::LeftButton);
            SaveScreenshot(*pDialog, "password-encrypt.png");
        }
        {
            // Decrypting a High record, with a password typed.
            auto pDialog = OpenDialog(EPasswordCaller::DecryptText, 1);
            TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), QStringLiteral("secret"));
            SaveScreenshot(*pDialog, "password-decrypt.png");
        }
        // One shot named for a weak rating and one for a strong rating, each with its bar and
        // feedback.
        for (const auto& [pszPassword, pszFile] :
             {std::pair{"password1", "password-strong-weak.png"},
              std::pair{"gravel orbit tulip sermon", "password-strong-strong.png"}})
        {
            auto pDialog = OpenDialog(EPasswordCaller::EncryptText);
            QTest::mouseClick(Find<QRadioButton>(*pDialog, kIdStrong), Qt::LeftButton);
            TypeText(Find<QLineEdit>(*pDialog, kIdPasswordBox), QString::fromLatin1(pszPassword));
            SaveScreenshot(*pDialog, pszFile);
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot with init and cleanup around
// each; the moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CPasswordDialogTest)
#include "password_dialog_test.moc"
