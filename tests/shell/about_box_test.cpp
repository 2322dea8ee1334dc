// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/about_banner.h"
#include "shell/about_box.h"
#include "tests/support/test_env.h"
#include "widgets/link_label.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <sys/utsname.h>

#include <memory>

// Records the limit message instead of showing it.
class CRecordingAboutBox : public CAboutBox
{
public:
    using CAboutBox::CAboutBox;
    QStringList m_messages;

protected:
    // Keeps each text the box would have shown, in order, so a test can check that accept() raised
    // no message or exactly one, and read its wording.
    void ShowLimitMessage(const QString& text) override { m_messages << text; }
};

class CAboutBoxTest : public QObject
{
    Q_OBJECT

private:
    // A fresh CTestHome for each test function: QtTest runs init() before every slot and cleanup()
    // after it, so no box sees what an earlier test left behind.
    std::unique_ptr<CTestHome> m_pHome;

private slots:
    void init() { m_pHome = std::make_unique<CTestHome>(); }
    void cleanup() { m_pHome.reset(); }

    void ShowsItsTextsBannerAndLinks()
    {
        CAboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("About Scrivel"));
        // 238 by 260 dialog units in the dialog's font (its exact metrics, rounded once).
        const QFontMetricsF fm(box.font());
        // A horizontal dialog unit is a quarter of the average character width, so an average
        // width of 7 gives 238 * 7 / 4 = 416.5, rounded once to 417.
        QCOMPARE(box.width(), qRound(238 * fm.averageCharWidth() / 4.0));
        // A vertical dialog unit is an eighth of the font height, so a height of 16 gives 260 * 16
        // / 8 = 520.
        QCOMPARE(box.height(), qRound(260 * fm.height() / 8.0));

        QStringList texts;
        // Every label's text is collected, so the fixed strings can be checked without knowing
        // which label holds them.
        for (QLabel* pLabel : box.findChildren<QLabel*>())
            texts << pLabel->text();
        for (const char* fixed : {"For further products", "Email:", "Postal Mail:"})
            QVERIFY2(texts.contains(QString::fromUtf8(fixed)), fixed);
        // The version line: this build's version, and the system and processor it runs on.
        utsname system{};
        // uname returns 0 on success; its sysname and machine fill the expected line, such as "for
        // Linux x86_64".
        QCOMPARE(uname(&system), 0);
        QVERIFY2(texts.contains(QStringLiteral("Scrivel Version " SCRIVEL_VERSION)),
                 qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("for %1 %2").arg(system.sysname, system.machine)),
                 qPrintable(texts.join('|')));
        // The version must be three dot-separated numbers, such as "1.4.2".
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(SCRIVEL_VERSION).hasMatch());

        const CAboutBox::CTexts defaults = CAboutBox::DefaultTexts();
        const struct
        {
            int nId;
            QString strText;
            int nLimit;
        } configured[] = {{CAboutBox::kIdNotice, defaults.strNotice, 40},
                          {CAboutBox::kIdAddress, defaults.strAddress, 60},
                          {CAboutBox::kIdFax, defaults.strFax, 25}};
        // Each configured text must appear unchanged in the control with its id, and must be
        // non-empty and within the same limit that TextsOverTheirLimitKeepTheBoxOpen tests.
        for (const auto& text : configured)
        {
            auto* pLabel = qobject_cast<QLabel*>(box.Control(text.nId));
            QVERIFY(pLabel != nullptr);
            QCOMPARE(pLabel->text(), text.strText);
            QVERIFY(!text.strText.isEmpty() && text.strText.size() <= text.nLimit);
        }

        auto* pBanner = box.findChild<QLabel*>(QStringLiteral("banner"));
        QVERIFY(pBanner != nullptr);
        QCOMPARE(pBanner->pixmap().size(), QSize(275, 82));
        QCOMPARE(CAboutBanner::Draw().format(), QImage::Format_RGB888);

        // Looking a link up by its id must give the same widget as its accessor.
        QCOMPARE(box.Control(CAboutBox::kIdWebLink), box.WebLink());
        QCOMPARE(box.Control(CAboutBox::kIdMailLink), box.MailLink());
        QVERIFY(box.WebLink()->GetTarget().startsWith(QStringLiteral("https://")));
        QVERIFY(box.MailLink()->GetTarget().startsWith(QStringLiteral("mailto:")));
        for (CLinkLabel* pLink : {box.WebLink(), box.MailLink()})
        {
            QCOMPARE(pLink->toolTip(), pLink->GetTarget());
            QVERIFY(pLink->font().underline());
            QCOMPARE(pLink->TextColour(), QColor(0, 0, 181));
            // Sized to its text and still centred where the template put it.
            QCOMPARE(pLink->width(), QFontMetrics(pLink->font()).size(0, pLink->text()).width());
            // A tolerance of 2 pixels allows for integer rounding when the label is resized to its
            // text around the centre.
            QVERIFY(qAbs(pLink->geometry().center().x() - box.width() / 2) <= 2);
        }
    }

    void OkClosesTheBox()
    {
        CRecordingAboutBox box;
        auto* pOk = qobject_cast<QPushButton*>(box.Control(1));
        QVERIFY(pOk != nullptr);
        // A zero-delay timer queues the click, so it runs inside exec()'s event loop; exec() only
        // returns once the click has accepted the box.
        QTimer::singleShot(0, pOk, [pOk] { pOk->click(); });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        QVERIFY(box.m_messages.isEmpty());
    }

    // The field column indexes the fields array of the test (0 notice, 1 address, 2 fax), and each
    // limit matches the one checked in ShowsItsTextsBannerAndLinks.
    void TextsOverTheirLimitKeepTheBoxOpen_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("notice") << 0 << 40;
        QTest::newRow("address") << 1 << 60;
        QTest::newRow("fax") << 2 << 25;
    }

    void TextsOverTheirLimitKeepTheBoxOpen()
    {
        QFETCH(int, field);
        QFETCH(int, limit);
        CAboutBox::CTexts texts = CAboutBox::DefaultTexts();
        QString* fields[] = {&texts.strNotice, &texts.strAddress, &texts.strFax};
        // At the limit the box closes; one more character keeps it open.
        *fields[field] = QString(limit, QLatin1Char('x'));
        {
            // The inner block destroys this box before the over-limit box is built.
            CRecordingAboutBox box(texts);
            box.show();
            box.accept();
            QCOMPARE(box.result(), int(QDialog::Accepted));
            QVERIFY(box.m_messages.isEmpty());
        }
        *fields[field] = QString(limit + 1, QLatin1Char('x'));
        CRecordingAboutBox box(texts);
        box.show();
        box.accept();
        // One character over the limit leaves the box visible and records exactly one message
        // naming the limit, such as "Please enter no more than 25 characters." for the fax.
        QVERIFY(box.isVisible());
        QCOMPARE(
            box.m_messages,
            QStringList{QStringLiteral("Please enter no more than %1 characters.").arg(limit)});
    }
};

QTEST_MAIN(CAboutBoxTest)
#include "about_box_test.moc"
