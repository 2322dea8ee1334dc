// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry.h"
#include "tests/support/test_env.h"
#include "widgets/link_label.h"
#include "widgets/link_opener.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

// Opens nothing for real: the desktop's answer is set by the test, programs are recorded.
class CFakeOpener : public CLinkOpener
{
public:
    struct CRecord
    {
        QList<QUrl> urls;
        QList<QStringList> programs;
    };
    CFakeOpener(std::shared_ptr<CRecord> pRecord, bool bDesktopOpens, bool bProgramStarts)
        : m_pRecord(std::move(pRecord)), m_bDesktopOpens(bDesktopOpens),
          m_bProgramStarts(bProgramStarts)
    {
    }

protected:
    bool OpenUrl(const QUrl& url) override
    {
        m_pRecord->urls << url;
        return m_bDesktopOpens;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        m_pRecord->programs << (QStringList{program} + arguments);
        return m_bProgramStarts;
    }

private:
    std::shared_ptr<CRecord> m_pRecord;
    bool m_bDesktopOpens;
    bool m_bProgramStarts;
};

// Writes the default (unnamed) string value of a key under the classes root, creating the key if
// needed. The size passed counts the closing NUL, so "htmlfile" is written as 9 bytes. A failed
// QCOMPARE returns only from this helper, so the calling test goes on but is marked failed.
static void SetClassesRootDefault(const std::string& path, const std::string& value)
{
    CRegKey key;
    QCOMPARE(RegCreateKey(kHKeyClassesRoot, path, kKeyWrite, key.Receive()), kErrorSuccess);
    QCOMPARE(RegSetValue(key.Get(), "", kRegSz,
                         reinterpret_cast<const std::uint8_t*>(value.c_str()),
                         static_cast<std::uint32_t>(value.size() + 1)),
             kErrorSuccess);
}

// How many pixels of the label, as drawn, have exactly this colour.
static int PixelsOfColour(QWidget* pWidget, const QColor& colour)
{
    // grab() renders the widget as it paints. Converting to RGB32 makes every pixel opaque, so it
    // compares equal to a plain QColor such as (0, 0, 181).
    const QImage image = pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            nCount += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return nCount;
}

// init gives each test function a fresh parent and test home, and cleanup destroys them, so no
// label outlives its test.
class CLinkLabelTest : public QObject
{
    Q_OBJECT

private:
    // A label in a dialog-like parent, at 10,10 and 300 by 40 before it sizes itself.
    CLinkLabel* MakeLink(const QString& text, const QString& target,
                         Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
    {
        // The parent owns the label, so the raw pointer needs no delete; resetting the parent in
        // cleanup frees it.
        auto* pLink = new CLinkLabel(m_pParent.get());
        pLink->setText(text);
        pLink->SetTarget(target);
        pLink->setAlignment(align);
        // The sizing test computes its expected rectangles from this 10,10 origin and the 300 by
        // 40 box.
        pLink->setGeometry(10, 10, 300, 40);
        return pLink;
    }

    std::unique_ptr<CTestHome> m_pHome;
    std::unique_ptr<QWidget> m_pParent;

private slots:
    void init()
    {
        m_pHome = std::make_unique<CTestHome>();
        m_pParent = std::make_unique<QWidget>();
        m_pParent->resize(400, 200);
    }
    void cleanup()
    {
        // The parent goes first, so every label is destroyed while the test home still exists.
        m_pParent.reset();
        m_pHome.reset();
    }

    void EmptyTextShowsTheTargetUnderlinedInLinkBlue()
    {
        CLinkLabel* pLink = MakeLink(QString(), QStringLiteral("https://scrivel.example.org/"));
        // All checks below come after Attach, which applies the text, tooltip, font, colour and
        // cursor.
        pLink->Attach();
        QCOMPARE(pLink->text(), QStringLiteral("https://scrivel.example.org/"));
        QCOMPARE(pLink->toolTip(), QStringLiteral("https://scrivel.example.org/"));
        QVERIFY(pLink->font().underline());
        QCOMPARE(pLink->TextColour(), QColor(0, 0, 181));
        QCOMPARE(pLink->cursor().shape(), Qt::PointingHandCursor);
        // The underline alone is a solid line of the link colour as wide as the text.
        QVERIFY(PixelsOfColour(pLink, QColor(0, 0, 181)) >= pLink->width() / 2);

        // A text of its own stays, and is the target when none was set.
        CLinkLabel* pNamed = MakeLink(QStringLiteral("mailto:ann@example.org"), QString());
        pNamed->Attach();
        QCOMPARE(pNamed->GetTarget(), QStringLiteral("mailto:ann@example.org"));
        QCOMPARE(pNamed->toolTip(), QStringLiteral("mailto:ann@example.org"));
    }

    // The hover colour is checked twice, once as stored and once as drawn, on both ways out of the
    // hover.
    void HoverTurnsToTheHighlightAndLeavingRestores()
    {
        CLinkLabel* pLink =
            MakeLink(QStringLiteral("Scrivel"), QStringLiteral("https://a.example/"));
        pLink->Attach();
        m_pParent->show();
        // With no hover colour set, the default is the palette's active Highlight.
        const QColor highlight = pLink->palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(pLink->GetHoverColour(), highlight);

        // Local 2,2 lies inside the label; the window and screen points are offset by the label's
        // 10,10 origin.
        QEnterEvent enter(QPointF(2, 2), QPointF(12, 12), QPointF(12, 12));
        QApplication::sendEvent(pLink, &enter);
        QVERIFY(pLink->IsMouseOver());
        QCOMPARE(pLink->TextColour(), highlight);
        // The pixel count shows that the repaint used the hover colour, not only that the value
        // was stored.
        QVERIFY(PixelsOfColour(pLink, highlight) > 0);

        // Moving out of the client area ends the hover as a leave does.
        QMouseEvent move(QEvent::MouseMove, QPointF(pLink->width() + 5, 2),
                         QPointF(pLink->width() + 15, 12), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Local x is width + 5, outside the label, so this move alone ends the hover; no Leave is
        // sent.
        QApplication::sendEvent(pLink, &move);
        QVERIFY(!pLink->IsMouseOver());
        QCOMPARE(pLink->TextColour(), QColor(0, 0, 181));

        // The label enters hover again first, so the Leave event is tested from a hovered state.
        QApplication::sendEvent(pLink, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pLink, &leave);
        QVERIFY(!pLink->IsMouseOver());
        QVERIFY(PixelsOfColour(pLink, QColor(0, 0, 181)) > 0);
    }

    void SuccessfulClickShowsTheVisitedColour()
    {
        auto pRecord = std::make_shared<CFakeOpener::CRecord>();
        CLinkLabel* pLink = MakeLink(QStringLiteral("Web"), QStringLiteral("https://a.example/"));
        // The desktop reports success and a program start would fail, so the fallback must not be
        // reached.
        pLink->SetOpener(std::make_unique<CFakeOpener>(pRecord, true, false));
        pLink->Attach();
        m_pParent->show();
        QTest::mouseClick(pLink, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(pRecord->urls, QList<QUrl>{QUrl(QStringLiteral("https://a.example/"))});
        QVERIFY(pLink->GetVisited());
        // After a successful open, the visited colour replaces the link colour, both as stored and
        // as drawn.
        QCOMPARE(pLink->TextColour(), QColor(119, 36, 193));
        QVERIFY(PixelsOfColour(pLink, QColor(119, 36, 193)) > 0);
        QVERIFY(pRecord->programs.isEmpty());
    }

    void FailedOpenFallsBackToTheRegisteredBrowserCommand()
    {
        // The browser command of ".htm" files in the settings store, with a blank in its path.
        SetClassesRootDefault(".htm", "htmlfile");
        // The .htm entry names a type whose shell\open\command holds the browser command line; the
        // quotes keep the blank inside the program path.
        SetClassesRootDefault("htmlfile\\shell\\open\\command",
                              "\"/opt/My Browser/browse\" -new-tab \"%1\"");
        auto pRecord = std::make_shared<CFakeOpener::CRecord>();
        CLinkLabel* pLink =
            MakeLink(QStringLiteral("Web"), QStringLiteral("https://a.example/?q=1 2"));
        // The desktop fails and a program start succeeds, so only the fallback can mark the link
        // visited.
        pLink->SetOpener(std::make_unique<CFakeOpener>(pRecord, false, true));
        pLink->Attach();
        // Click() is called directly, with the parent never shown.
        pLink->Click();
        QCOMPARE(pRecord->programs.size(), 1);
        // The quotes are dropped from the program, and the target, with its space, takes the place
        // of "%1" as one argument.
        QCOMPARE(pRecord->programs.front(),
                 (QStringList{QStringLiteral("/opt/My Browser/browse"), QStringLiteral("-new-tab"),
                              QStringLiteral("https://a.example/?q=1 2")}));
        QVERIFY(pLink->GetVisited());
    }

    void NothingOpensLeavesTheLinkNotVisited()
    {
        // Neither the desktop nor a ".htm" entry: the link is marked not visited, even one that
        // was visited before, and no program is started.
        auto pRecord = std::make_shared<CFakeOpener::CRecord>();
        CLinkLabel* pLink = MakeLink(QStringLiteral("Web"), QStringLiteral("https://a.example/"));
        // A program start would succeed, yet none is recorded, because with no .htm entry there is
        // no command to try.
        pLink->SetOpener(std::make_unique<CFakeOpener>(pRecord, false, true));
        pLink->Attach();
        // The link is visited beforehand, so the test shows that a failed Click clears the flag.
        pLink->SetVisited(true);
        pLink->Click();
        QVERIFY(!pLink->GetVisited());
        // The desktop was still tried, once.
        QCOMPARE(pRecord->urls.size(), 1);
        QVERIFY(pRecord->programs.isEmpty());

        // A registered command that cannot be started fails the same way.
        SetClassesRootDefault(".htm", "htmlfile");
        SetClassesRootDefault("htmlfile\\shell\\open\\command", "browse %1");
        auto pFailing = std::make_shared<CFakeOpener::CRecord>();
        // A new opener is given to the same label, so the earlier record receives nothing more.
        pLink->SetOpener(std::make_unique<CFakeOpener>(pFailing, false, false));
        pLink->Click();
        QVERIFY(!pLink->GetVisited());
        // The command was tried once, and its failure alone cleared the flag.
        QCOMPARE(pFailing->programs.size(), 1);
    }

    void SizesItselfToItsTextByAlignment_data()
    {
        QTest::addColumn<int>("align");
        QTest::newRow("left top") << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("centre top") << int(Qt::AlignHCenter | Qt::AlignTop);
        QTest::newRow("right top") << int(Qt::AlignRight | Qt::AlignTop);
        QTest::newRow("left, centred vertically") << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("centred both ways") << int(Qt::AlignCenter);
    }

    void SizesItselfToItsTextByAlignment()
    {
        QFETCH(int, align);
        CLinkLabel* pLink =
            MakeLink(QStringLiteral("scrivel.example.org"), QString(), Qt::Alignment(align));
        pLink->Attach();
        QFont underlined = pLink->font();
        underlined.setUnderline(true);
        // The text is measured underlined, as the label draws it; size(0, ...) gives the
        // single-line bounding size.
        const QSize text = QFontMetrics(underlined).size(0, QStringLiteral("scrivel.example.org"));
        // The text must fit the 300 by 40 box, or the spare space used below would be negative.
        QVERIFY(text.width() < 300 && text.height() < 40);

        // Started as 10,10 to 309,49 (inclusive edges).
        int nLeft = 10;
        int nRight = 309;
        // Centring trims half the spare width from each side. For text 120 wide the spare is 180,
        // giving left 100 and right 219. For text 119 wide the spare is 181 and half is 90, so the
        // rectangle is 120 wide, one pixel more than the text.
        if (align & Qt::AlignHCenter)
        {
            nLeft += (300 - text.width()) / 2;
            nRight -= (300 - text.width()) / 2;
        }
        else if (align & Qt::AlignRight)
        {
            // The right edge stays at 309 and the width becomes the text's; for text 120 wide,
            // left is 190.
            nLeft = 310 - text.width();
        }
        else
        {
            // The left edge stays at 10; for text 100 wide, right is 109.
            nRight = 10 + text.width() - 1;
        }
        int nTop = 10;
        int nBottom = 10 + text.height() - 1;
        if (align & Qt::AlignVCenter)
        {
            // Vertical centring works the same way: text 16 high leaves 24 spare, giving top 22
            // and bottom 37.
            nTop = 10 + (40 - text.height()) / 2;
            nBottom = 49 - (40 - text.height()) / 2;
        }
        // A QRect built from two points has inclusive corners, matching the edges computed above.
        QCOMPARE(pLink->geometry(), QRect(QPoint(nLeft, nTop), QPoint(nRight, nBottom)));
    }

    void SettersApplyOnceAttached()
    {
        CLinkLabel* pLink =
            MakeLink(QStringLiteral("Mail"), QStringLiteral("mailto:a@example.org"));
        // With sizing off at Attach, the given geometry stays; turning it on afterwards resizes
        // the label at once.
        pLink->SetSizeToText(false);
        pLink->Attach();
        QCOMPARE(pLink->geometry(), QRect(10, 10, 300, 40));
        pLink->SetSizeToText(true);
        QVERIFY(pLink->width() < 300);

        pLink->SetUnderline(false);
        QVERIFY(!pLink->font().underline());
        QVERIFY(!pLink->GetUnderline());

        // The colours are, in order, link, visited and hover, as the checks that follow show.
        pLink->SetLinkColours(QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9));
        QCOMPARE(pLink->TextColour(), QColor(1, 2, 3));
        pLink->SetVisited(true);
        QCOMPARE(pLink->TextColour(), QColor(4, 5, 6));
        QCOMPARE(pLink->GetHoverColour(), QColor(7, 8, 9));
        // An invalid hover colour falls back to the palette's Highlight.
        pLink->SetLinkColours(QColor(1, 2, 3), QColor(4, 5, 6), QColor());
        QCOMPARE(pLink->GetHoverColour(),
                 pLink->palette().color(QPalette::Active, QPalette::Highlight));

        pLink->SetCursorHandle(QCursor(Qt::CrossCursor));
        QCOMPARE(pLink->cursor().shape(), Qt::CrossCursor);
        // nullopt brings back the default pointing-hand cursor.
        pLink->SetCursorHandle(std::nullopt);
        QCOMPARE(pLink->cursor().shape(), Qt::PointingHandCursor);

        // Changing the target after Attach also updates the tooltip.
        pLink->SetTarget(QStringLiteral("https://b.example/"));
        QCOMPARE(pLink->toolTip(), QStringLiteral("https://b.example/"));
    }

    void FallbackCommandSplitsIntoProgramAndArguments_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        const QString web = QStringLiteral("https://a.example/");
        // The quoted program keeps its blank, the quotes around %1 are dropped, and the target
        // fills the place.
        QTest::newRow("quoted placeholder")
            << "\"/opt/My Browser/browse\" -nohome \"%1\"" << web
            << QStringList{"/opt/My Browser/browse", "-nohome", web};
        QTest::newRow("bare placeholder") << "browse %1" << web << QStringList{"browse", web};
        // With no %1, the target is added as the last argument.
        QTest::newRow("no placeholder")
            << "browse --new" << web << QStringList{"browse", "--new", web};
        // Everything after %1 is dropped, while "--url=", the text before it in the same word,
        // stays an argument of its own, followed by the target.
        QTest::newRow("text after the placeholder is cut")
            << "browse --url=%1 --private" << web << QStringList{"browse", "--url=", web};
        // The target is passed on as a single argument exactly as written; its blanks, ';', '~'
        // and "$( )" are neither split nor interpreted.
        QTest::newRow("target stays one argument")
            << "browse \"%1\""
            << "https://a.example/x y;rm -rf ~ $(id)"
            << QStringList{"browse", "https://a.example/x y;rm -rf ~ $(id)"};
        // With no program before %1, the result is empty, meaning there is nothing to start.
        QTest::newRow("nothing before the placeholder") << "\"%1\"" << web << QStringList{};
        QTest::newRow("empty command") << "" << web << QStringList{};
    }

    void FallbackCommandSplitsIntoProgramAndArguments()
    {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        // ComposeFallbackCommand is static, so the splitting is checked without any label or
        // opener.
        QCOMPARE(CLinkOpener::ComposeFallbackCommand(command, target), expected);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(CLinkLabelTest)
#include "link_label_test.moc"
