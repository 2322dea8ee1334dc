// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/help_contents.h"
#include "shell/help_viewer.h"
#include "tests/support/install_test_helpers.h"
#include "tests/support/test_env.h"

#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

// Tests for the help viewer, each of which opens it through the static ShowHelp on a program
// folder. AppDir fills that folder, inside a fresh test home, with the help file and, unless told
// otherwise, the contents file. The tests check that the contents tree matches the parsed contents
// file, that clicking a page in the tree scrolls the browser to its heading, and that links show a
// pointing hand and move within the page. They also check that every fragment of text keeps at
// least a 4.5:1 contrast on light and dark palettes, and that missing files give no error. cleanup
// deletes every top-level window, so no test sees a viewer left over from an earlier one.
class CHelpViewerTest : public QObject
{
    Q_OBJECT

private:
    // The program's folder with the help files as the editor writes them.
    QString AppDir(bool bWithContents = true) const
    {
        // The throwing copy_file fails when the target already exists, so AppDir may be called
        // only once per test home; init gives each test a new one.
        const fs::path folder = TestProgramFolder(m_pHome->Work());
        fs::create_directories(folder);
        fs::copy_file(SourceHelpFile(), folder / "Scrivel.hlp");
        if (bWithContents)
            fs::copy_file(SourceContentsFile(), folder / "Scrivel.cnt");
        // ShowHelp is always given the folder with a trailing '/'.
        return QString::fromStdString(folder.string() + "/");
    }

    static QTreeWidgetItem* FindItem(QTreeWidget* pTree, const QString& title)
    {
        const QList<QTreeWidgetItem*> found =
            pTree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        // With MatchRecursive, items at any depth are found. The first match is returned, or
        // nullptr when there is none, so callers verify the result before using it.
        return found.isEmpty() ? nullptr : found.front();
    }

    // The text at the top of the page as it shows now.
    static QString TopLine(QTextBrowser* pBrowser)
    {
        // The point (20, 12) lies just inside the top-left of the viewport, so its block is the
        // first line shown after a scroll.
        return pBrowser->cursorForPosition(QPoint(20, 12)).block().text();
    }

    std::unique_ptr<CTestHome> m_pHome;

private slots:
    void init() { m_pHome = std::make_unique<CTestHome>(); }
    void cleanup()
    {
        // This also deletes the viewers that ShowHelp left open and that the tests never close.
        for (QWidget* pWindow : QApplication::topLevelWidgets())
            delete pWindow;
        m_pHome.reset();
    }

    void ShowsTheHelpWithItsContentsTree()
    {
        CHelpViewer* pViewer = CHelpViewer::ShowHelp(AppDir());
        QVERIFY(pViewer != nullptr);
        QVERIFY(pViewer->isVisible());
        QCOMPARE(pViewer->windowTitle(), QStringLiteral("Scrivel Help"));

        // The tree holds the contents file's entries, books with their pages below them.
        const CHelpContents contents = CHelpContents::Parse(ReadFileBytes(SourceContentsFile()));
        QTreeWidget* pTree = pViewer->ContentsTree();
        int nTopLevel = 0;
        for (const CHelpContents::CEntry& entry : contents.Entries())
            nTopLevel += entry.nLevel == 1 ? 1 : 0;
        QCOMPARE(pTree->topLevelItemCount(), nTopLevel);
        QTreeWidgetItem* pCommands = FindItem(pTree, QStringLiteral("Commands"));
        QVERIFY(pCommands != nullptr && pCommands->parent() == nullptr);
        QTreeWidgetItem* pFileMenu = FindItem(pTree, QStringLiteral("File menu"));
        QVERIFY(pFileMenu != nullptr);
        QCOMPARE(pFileMenu->parent(), pCommands);

        QVERIFY(pViewer->Browser()->toPlainText().contains(QStringLiteral("Welcome to Scrivel")));
    }

    void APageOfTheTreeShowsItsTopic_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        // In each row the tree title and the page heading are the same text, so the click must
        // land exactly on that topic's heading.
        QTest::newRow("binary vs text") << "Binary vs Text"
                                        << "Binary vs Text";
        QTest::newRow("wiping") << "What wiping can and cannot promise"
                                << "What wiping can and cannot promise";
        QTest::newRow("command line") << "The command-line tool"
                                      << "The command-line tool";
    }

    void APageOfTheTreeShowsItsTopic()
    {
        QFETCH(QString, title);
        QFETCH(QString, heading);
        CHelpViewer* pViewer = CHelpViewer::ShowHelp(AppDir());
        QVERIFY(pViewer != nullptr);
        QTextBrowser* pBrowser = pViewer->Browser();
        // The page starts at the top, so a positive value after the click proves the click
        // scrolled it.
        QCOMPARE(pBrowser->verticalScrollBar()->value(), 0);
        QTreeWidgetItem* pItem = FindItem(pViewer->ContentsTree(), title);
        QVERIFY(pItem != nullptr);
        // Scrolling the item into view first makes visualItemRect give a point on the viewport
        // that the click can hit.
        pViewer->ContentsTree()->scrollToItem(pItem);
        QTest::mouseClick(pViewer->ContentsTree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pViewer->ContentsTree()->visualItemRect(pItem).center());
        QVERIFY(pBrowser->verticalScrollBar()->value() > 0);
        QCOMPARE(TopLine(pBrowser), heading);
    }

    void LinksShowThePointingHand()
    {
        CHelpViewer* pViewer = CHelpViewer::ShowHelp(AppDir());
        QVERIFY(pViewer != nullptr);
        QTextBrowser* pBrowser = pViewer->Browser();
        QVERIFY(QTest::qWaitForWindowExposed(pViewer));
        QPoint link(-1, -1);
        QPoint plain(-1, -1);
        // The scan walks the viewport in steps of 3 pixels, row by row, and stops after the row
        // where the first link was found. It keeps the first link point and the first plain point.
        for (int y = 2; y < pBrowser->viewport()->height() && link.x() < 0; y += 3)
            for (int x = 2; x < pBrowser->viewport()->width(); x += 3)
            {
                const bool bLink = !pBrowser->anchorAt(QPoint(x, y)).isEmpty();
                if (bLink && link.x() < 0)
                    link = QPoint(x, y);
                if (!bLink && plain.x() < 0)
                    plain = QPoint(x, y);
            }
        QVERIFY2(link.x() >= 0, "no link on the first page");
        QTest::mouseMove(pBrowser->viewport(), plain);
        // The hand is absent over plain text, so its appearance afterwards comes from the hover
        // itself.
        QVERIFY(pBrowser->viewport()->cursor().shape() != Qt::PointingHandCursor);
        QTest::mouseMove(pBrowser->viewport(), link);
        // QTRY waits for the move event to be handled before the cursor shape is compared.
        QTRY_COMPARE(pBrowser->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // A link inside the help moves to its topic.
        const QString anchor = pBrowser->anchorAt(link);
        // A '#' anchor points into the same document, so the click scrolls the browser instead of
        // loading another file.
        QVERIFY(anchor.startsWith(QLatin1Char('#')));
        QTest::mouseClick(pBrowser->viewport(), Qt::LeftButton, Qt::NoModifier, link);
        QTRY_VERIFY(pBrowser->verticalScrollBar()->value() > 0);
    }

    // Every piece of text of the page stands out from what is behind it, on a light desktop and
    // on a dark one (headings, examples and notes included).
    void EveryTextReadsWellOnItsBackground_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("link");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black) << QColor(0, 0, 255);
        QTest::newRow("dark") << QColor(0x2a, 0x2a, 0x2a) << QColor(0xe0, 0xe0, 0xe0)
                              << QColor(0x8a, 0xb4, 0xf8);
        QTest::newRow("dark, dark links")
            << QColor(0x1e, 0x1e, 0x1e) << QColor(0xd0, 0xd0, 0xd0) << QColor(0x20, 0x30, 0x70);
    }

    void EveryTextReadsWellOnItsBackground()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QFETCH(QColor, link);
        // The test palette is in effect only while ShowHelp runs, so the check covers the colours
        // the page was built with, and later tests get the previous palette back.
        const QPalette previous = QApplication::palette();
        QPalette palette = previous;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Window, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Link, link);
        QApplication::setPalette(palette);
        CHelpViewer* pViewer = CHelpViewer::ShowHelp(AppDir());
        QApplication::setPalette(previous);
        QVERIFY(pViewer != nullptr);
        QTextDocument* pDocument = pViewer->Browser()->document();
        // Relative luminance per WCAG, computed from linearised sRGB channels. For white on black
        // this gives 1 and 0, so the contrast is (1 + 0.05) / (0 + 0.05) = 21, well above the 4.5
        // minimum.
        auto luminance = [](const QColor& c)
        {
            auto channel = [](double v)
            { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        int nChecked = 0;
        for (QTextBlock block = pDocument->begin(); block.isValid(); block = block.next())
        {
            for (auto it = block.begin(); !it.atEnd(); ++it)
            {
                const QTextFragment fragment = it.fragment();
                // Whitespace-only fragments are skipped because no colour of theirs is visible.
                if (fragment.text().trimmed().isEmpty())
                    continue;
                const QTextCharFormat format = fragment.charFormat();
                // A fragment without its own foreground shows the palette text colour. The
                // background comes from the fragment, else from its block, else from the palette
                // base.
                const QColor fore =
                    format.foreground().style() != Qt::NoBrush ? format.foreground().color() : text;
                QColor back = base;
                if (format.background().style() != Qt::NoBrush)
                    back = format.background().color();
                else if (block.blockFormat().background().style() != Qt::NoBrush)
                    back = block.blockFormat().background().color();
                const double la = luminance(fore);
                const double lb = luminance(back);
                const double contrast = (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
                QVERIFY2(contrast >= 4.5, qPrintable(QString("%1 on %2 (%3): %4")
                                                         .arg(fore.name(), back.name())
                                                         .arg(contrast)
                                                         .arg(fragment.text().left(40))));
                ++nChecked;
            }
        }
        // The lower bound keeps a nearly empty page from passing the check.
        QVERIFY(nChecked > 100);
    }

    void MissingFilesAreNoError()
    {
        // Without the help file nothing opens; without the contents file the help shows alone.
        const QString empty = QString::fromStdString(m_pHome->Work().string() + "/");
        // The home's work folder holds no help file, so nothing opens and nullptr comes back.
        QVERIFY(CHelpViewer::ShowHelp(empty) == nullptr);
        CHelpViewer* pViewer = CHelpViewer::ShowHelp(AppDir(false));
        QVERIFY(pViewer != nullptr);
        // Without the contents file the tree stays empty, yet the browser still shows the help
        // text.
        QCOMPARE(pViewer->ContentsTree()->topLevelItemCount(), 0);
        QVERIFY(pViewer->Browser()->toPlainText().contains(QStringLiteral("Binary vs Text")));
    }
};

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CHelpViewerTest)
#include "help_viewer_test.moc"
