// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_env.h"
#include "widgets/dialog_template.h"
#include "widgets/link_label.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// One control of every kind, spread over a wide dialog so that a conversion that rounds the
// character width before multiplying lands on other pixels.
constexpr CDialogControl kControls[] = {
    {101, EDialogControl::PasswordEdit, "", 34, 14, 90, 12, "secretBox"},
    {kDialogIdOk, EDialogControl::DefaultButton, "OK", 330, 7, 50, 14},
    {kDialogIdCancel, EDialogControl::Button, "Cancel", 330, 25, 50, 14},
    {102, EDialogControl::Label, "<b>/tmp/a&b</b>", 34, 30, 120, 8},
    {103, EDialogControl::CentredLabel, "centred", 160, 30, 120, 8},
    {104, EDialogControl::WrappedLabel, "wrapped", 290, 45, 90, 18},
    {105, EDialogControl::Icon, "", 7, 7, 21, 20},
    {106, EDialogControl::FittedIcon, "", 7, 34, 24, 30},
    {107, EDialogControl::FittedDocumentIcon, "", 7, 66, 24, 30},
    {108, EDialogControl::Picture, "", 7, 100, 21, 20},
    {109, EDialogControl::Link, "", 34, 45, 120, 9},
    {110, EDialogControl::FolderBox, "/home/user", 34, 60, 150, 26},
    {111, EDialogControl::MessageLine, "a line", 34, 90, 200, 12},
    {112, EDialogControl::NoticeText, "a notice", 34, 105, 194, 40},
    {113, EDialogControl::GroupBox, "Group", 240, 70, 100, 47},
    {114, EDialogControl::Radio, "Radio", 246, 80, 90, 10},
    {115, EDialogControl::CheckBox, "Check", 246, 95, 90, 10},
};
// A 390 by 160 dialog-unit template titled "Template Test" holding every control above; each
// control gives id, kind, text, x, y, width, height and an optional object name.
constexpr CDialogTemplate kTemplate = {"Template Test", 390, 160, kControls};

// Rounds to the nearest integer, halves away from zero; every expected pixel value is computed
// through it once, after multiplying.
int Round(double value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

class CDialogTemplateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTestHome> m_pHome;

private slots:
    // Each test function gets a new temporary home, removed once it ends.
    void init() { m_pHome = std::make_unique<CTestHome>(); }
    void cleanup() { m_pHome.reset(); }

    // Sizes and places come from the dialog font's exact metrics, rounded once: x in quarters
    // of the average character width, y in eighths of the height. Several sizes of the font, at
    // least one of them with a fractional character width, so that rounding the width first
    // would show.
    void placesInDialogUnitsOfItsFont()
    {
        int nFractional = 0;
        // Worked example: at a width of 6.5 pixels dX is 1.625, so the 390-unit dialog is
        // lround(633.75) = 634 pixels wide; rounding the width to 7 first would give 683.
        for (const int nPoints : {7, 8, 9, 10, 11, 13})
        {
            QDialog dialog;
            QFont font = dialog.font();
            font.setPointSize(nPoints);
            dialog.setFont(font);
            BuildDialogTemplate(dialog, kTemplate);

            const QFontMetricsF fm(font);
            const double dX = fm.averageCharWidth() / 4.0;
            const double dY = fm.height() / 8.0;
            // Counts the sizes whose average character width is fractional; without one the
            // comparison could not tell the two orders of rounding apart.
            nFractional += fm.averageCharWidth() != std::floor(fm.averageCharWidth()) ? 1 : 0;
            const QSize size(Round(kTemplate.cx * dX), Round(kTemplate.cy * dY));
            QCOMPARE(dialog.size(), size);
            // Minimum, maximum and current size all equal the computed size, so the dialog cannot
            // be resized.
            QCOMPARE(dialog.minimumSize(), size);
            QCOMPARE(dialog.maximumSize(), size);
            for (const CDialogControl& control : kControls)
            {
                QWidget* pControl = DialogControl(dialog, control.nId);
                QVERIFY(pControl != nullptr);
                QCOMPARE(pControl->geometry(),
                         QRect(Round(control.x * dX), Round(control.y * dY), Round(control.cx * dX),
                               Round(control.cy * dY)));
            }
        }
        QVERIFY(nFractional > 0);
    }

    // Each kind is the widget its dialogs rely on, with the template's text, id and name.
    void buildsEveryKind()
    {
        QDialog dialog;
        BuildDialogTemplate(dialog, kTemplate);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Template Test"));
        QVERIFY(!dialog.windowIcon().isNull());
        // Only direct children are counted, so each template entry must be exactly one widget,
        // while the inner parts of composite widgets are left out.
        QCOMPARE(dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                 qsizetype(std::size(kControls)));
        QCOMPARE(DialogControl(dialog, 101)->objectName(), QStringLiteral("secretBox"));
        // An id not in the template yields a null pointer.
        QVERIFY(DialogControl(dialog, 999) == nullptr);

        auto label = [&](int nId) { return qobject_cast<QLabel*>(DialogControl(dialog, nId)); };
        auto pixmapSize = [&](int nId) { return label(nId)->pixmap().size(); };
        // Each entry pairs a control id with the text shown on failure and the check itself.
        const struct
        {
            int nId;
            const char* pszCheck;
            std::function<bool()> check;
        } checks[] = {
            {101, "password box hides its text",
             [&]
             {
                 return qobject_cast<QLineEdit*>(DialogControl(dialog, 101))->echoMode() ==
                        QLineEdit::Password;
             }},
            {kDialogIdOk, "OK is the default button",
             [&]
             {
                 auto* pOk = qobject_cast<QPushButton*>(DialogControl(dialog, kDialogIdOk));
                 return pOk->text() == "OK" && pOk->isDefault();
             }},
            {kDialogIdCancel, "Cancel is not",
             [&]
             {
                 auto* pCancel = qobject_cast<QPushButton*>(DialogControl(dialog, kDialogIdCancel));
                 return pCancel->text() == "Cancel" && !pCancel->isDefault() &&
                        !pCancel->autoDefault();
             }},
            {102, "label shows markup as plain text, top left",
             [&]
             {
                 return label(102)->text() == "<b>/tmp/a&b</b>" &&
                        label(102)->textFormat() == Qt::PlainText &&
                        label(102)->alignment() == (Qt::AlignLeft | Qt::AlignTop) &&
                        !label(102)->wordWrap();
             }},
            {103, "centred label",
             [&]
             {
                 return label(103)->textFormat() == Qt::PlainText &&
                        label(103)->alignment() == (Qt::AlignHCenter | Qt::AlignTop) &&
                        !label(103)->wordWrap();
             }},
            {104, "wrapped label",
             [&]
             {
                 return label(104)->textFormat() == Qt::PlainText &&
                        label(104)->alignment() == (Qt::AlignHCenter | Qt::AlignTop) &&
                        label(104)->wordWrap();
             }},
            {105, "icon at 32 pixels", [&] { return pixmapSize(105) == QSize(32, 32); }},
            {106, "fitted icon",
             [&]
             {
                 const QSize size = DialogControl(dialog, 106)->size();
                 const int nSide = qMin(size.width(), size.height());
                 // The fitted icon's side is the smaller of its control's sides in pixels; it must
                 // differ from 32 so the check cannot pass with the plain icon's fixed size.
                 return nSide != 32 && pixmapSize(106) == QSize(nSide, nSide);
             }},
            {107, "fitted document icon",
             [&]
             {
                 // Same size as the fitted icon, but a different image.
                 return pixmapSize(107) == pixmapSize(106) &&
                        label(107)->pixmap().toImage() != label(106)->pixmap().toImage();
             }},
            {108, "picture left empty", [&] { return label(108)->pixmap().isNull(); }},
            {109, "link label",
             [&] { return qobject_cast<CLinkLabel*>(DialogControl(dialog, 109)) != nullptr; }},
            {110, "folder box scrolls sideways",
             [&]
             {
                 auto* pBox = qobject_cast<QPlainTextEdit*>(DialogControl(dialog, 110));
                 return pBox->toPlainText() == "/home/user" && pBox->isReadOnly() &&
                        pBox->lineWrapMode() == QPlainTextEdit::NoWrap;
             }},
            {111, "message line",
             [&]
             {
                 auto* pLine = qobject_cast<QLineEdit*>(DialogControl(dialog, 111));
                 return pLine->text() == "a line" && pLine->isReadOnly() && !pLine->hasFrame() &&
                        pLine->focusPolicy() == Qt::NoFocus;
             }},
            {112, "notice text",
             [&]
             {
                 auto* pText = qobject_cast<QPlainTextEdit*>(DialogControl(dialog, 112));
                 return pText->toPlainText() == "a notice" && pText->isReadOnly() &&
                        pText->frameShape() == QFrame::NoFrame &&
                        pText->lineWrapMode() == QPlainTextEdit::WidgetWidth;
             }},
            {113, "group box",
             [&]
             { return qobject_cast<QGroupBox*>(DialogControl(dialog, 113))->title() == "Group"; }},
            {114, "radio button",
             [&] {
                 return qobject_cast<QRadioButton*>(DialogControl(dialog, 114))->text() == "Radio";
             }},
            {115, "check box",
             [&]
             { return qobject_cast<QCheckBox*>(DialogControl(dialog, 115))->text() == "Check"; }},
        };
        for (const auto& check : checks)
        {
            // The control's existence is checked first, so a missing id fails with its description
            // before its check runs.
            QVERIFY2(DialogControl(dialog, check.nId) != nullptr, check.pszCheck);
            QVERIFY2(check.check(), check.pszCheck);
        }
    }

    // The controls that take the focus follow one another in template order.
    void tabOrderFollowsTheTemplate()
    {
        QDialog dialog;
        BuildDialogTemplate(dialog, kTemplate);
        QList<int> expected;
        for (const CDialogControl& control : kControls)
        {
            // The expected order is built from each control's own focus policy, then pinned to a
            // literal list, so a change in which kinds take Tab focus also fails.
            if (DialogControl(dialog, control.nId)->focusPolicy() & Qt::TabFocus)
                expected << control.nId;
        }
        QCOMPARE(expected, (QList<int>{101, kDialogIdOk, kDialogIdCancel, 110, 112, 114, 115}));
        QList<int> chain;
        // Walks the focus chain from the first focusable control, keeping only the dialog's direct
        // children that take Tab focus, until as many ids as expected are collected.
        for (QWidget* pWidget = DialogControl(dialog, expected.front());
             chain.size() < expected.size(); pWidget = pWidget->nextInFocusChain())
        {
            if (pWidget->parentWidget() == &dialog && (pWidget->focusPolicy() & Qt::TabFocus))
                chain << pWidget->property("controlId").toInt();
        }
        QCOMPARE(chain, expected);
    }

    void okAcceptsAndCancelRejects_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << kDialogIdOk << int(QDialog::Accepted);
        QTest::newRow("Cancel") << kDialogIdCancel << int(QDialog::Rejected);
    }

    void okAcceptsAndCancelRejects()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        QDialog dialog;
        BuildDialogTemplate(dialog, kTemplate);
        // Accepted and rejected results rely on ConnectOkCancel having wired the two buttons.
        ConnectOkCancel(dialog);
        auto* pButton = qobject_cast<QPushButton*>(DialogControl(dialog, button));
        // Queued with a zero timer, so the click runs inside the event loop exec starts.
        QTimer::singleShot(0, pButton, [pButton] { pButton->click(); });
        QCOMPARE(dialog.exec(), result);
    }
};

QTEST_MAIN(CDialogTemplateTest)
#include "dialog_template_test.moc"
