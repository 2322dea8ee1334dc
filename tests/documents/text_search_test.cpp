// SPDX-License-Identifier: GPL-3.0-or-later
// Find, Replace, Replace All and Go To Line on a text, without the dialogs that ask for them.
#include "documents/text_search.h"

#include <QTest>
#include <QTextDocument>

// Each private slot ending in _data fills a table of rows, and QtTest then runs the slot of the
// same name once per row, reading that row's columns back with QFETCH by the column names given
// here.
class CTextSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void findFromTheCursor_data();
    void findFromTheCursor();
    void replaceAllIsOneUndoStep_data();
    void replaceAllIsOneUndoStep();
    void replaceShowsTheMatchBeforeReplacingIt();
    void lineStartStaysWithinTheText_data();
    void lineStartStaysWithinTheText();
    void lineAndColumnCountFromOne();
};

namespace
{
// Builds search options from the three flags; bBackward defaults to false, so the forward-only
// replace tests pass just two flags.
CSearchOptions Options(bool bMatchCase, bool bWholeWord, bool bBackward = false)
{
    CSearchOptions options;
    options.bMatchCase = bMatchCase;
    options.bWholeWord = bWholeWord;
    options.bBackward = bBackward;
    return options;
}
} // namespace

void CTextSearchTest::findFromTheCursor_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("bMatchCase");
    QTest::addColumn<bool>("bWholeWord");
    QTest::addColumn<bool>("bBackward");
    QTest::addColumn<int>("nAnchor");   // the selection before the search
    // The moving end of the selection: when it differs from nAnchor, text is selected before the
    // search.
    QTest::addColumn<int>("nPosition"); //
    QTest::addColumn<int>("nFound");    // where the match starts, -1: not found
    // "Cat cat concat\nCAT scat" : Cat 0, cat 4, concat 8 (cat at 11), CAT 15, scat 19 (cat 20)
    QTest::newRow("any case") << "cat" << false << false << false << 0 << 0 << 0;
    // With case matched, "Cat" at 0 is skipped, so the first exact "cat" is the one at 4.
    QTest::newRow("match case") << "cat" << true << false << false << 0 << 0 << 4;
    // The selection 0..3 covers "Cat", so the search starts past it and finds "cat" at 4 rather
    // than the one at 0 again.
    QTest::newRow("past the selection") << "cat" << false << false << false << 0 << 3 << 4;
    // From 5, inside the "cat" at 4, with whole words off, the next exact "cat" is the tail of
    // "concat" at 11.
    QTest::newRow("inside a word") << "cat" << true << false << false << 5 << 5 << 11;
    // Whole words reject the "cat" at 11 inside "concat"; with case ignored, "CAT" at 15 on the
    // next line is the match.
    QTest::newRow("whole word skips concat") << "cat" << false << true << false << 5 << 7 << 15;
    QTest::newRow("next line") << "CAT" << true << false << false << 0 << 0 << 15;
    // Backward from the end (23), the first hit is the "cat" inside "scat" at 20, since whole
    // words are off.
    QTest::newRow("backward from the end") << "cat" << false << false << true << 23 << 23 << 20;
    // Backward with whole words starts before the selection "CAT" (15..18), skips the "cat" inside
    // "concat", and lands on the one at 4.
    QTest::newRow("backward before the selection")
        << "cat" << false << true << true << 15 << 18 << 4;
    QTest::newRow("not there") << "dog" << false << false << false << 0 << 0 << -1;
    // Nothing follows 23 and the search does not wrap round to the start, so the "scat" at 19 is
    // not found.
    QTest::newRow("after the last") << "scat" << false << false << false << 20 << 23 << -1;
    // An empty search string counts as not found, and the selection is left unchanged.
    QTest::newRow("empty text") << "" << false << false << false << 0 << 0 << -1;
}

void CTextSearchTest::findFromTheCursor()
{
    QFETCH(QString, find);
    QFETCH(bool, bMatchCase);
    QFETCH(bool, bWholeWord);
    QFETCH(bool, bBackward);
    QFETCH(int, nAnchor);
    QFETCH(int, nPosition);
    QFETCH(int, nFound);
    QTextDocument doc(QStringLiteral("Cat cat concat\nCAT scat"));
    QTextCursor cursor(&doc);
    cursor.setPosition(nAnchor);
    // KeepAnchor keeps nAnchor as the fixed end, so the cursor selects anchor..position.
    cursor.setPosition(nPosition, QTextCursor::KeepAnchor);
    const bool bFound = FindInText(doc, cursor, find, Options(bMatchCase, bWholeWord, bBackward));
    QCOMPARE(bFound, nFound >= 0);
    if (bFound)
    {
        QCOMPARE(cursor.selectionStart(), nFound);
        // Case-insensitive, because with case ignored the selected match may differ in case from
        // the search string, as "Cat" at 0 does.
        QCOMPARE(cursor.selectedText().compare(find, Qt::CaseInsensitive), 0);
    }
    else
    {
        // The selection stays where it was.
        QCOMPARE(cursor.anchor(), nAnchor);
        QCOMPARE(cursor.position(), nPosition);
    }
}

void CTextSearchTest::replaceAllIsOneUndoStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("bMatchCase");
    QTest::addColumn<bool>("bWholeWord");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("nCount");
    QTest::newRow("any case") << "a cat, a Cat\nCAT"
                              << "cat"
                              << "dog" << false << false << "a dog, a dog\ndog" << 3;
    QTest::newRow("match case") << "a cat, a Cat\nCAT"
                                << "cat"
                                << "dog" << true << false << "a dog, a Cat\nCAT" << 1;
    QTest::newRow("whole words only") << "cat concat cat."
                                      << "cat"
                                      << "dog" << false << true << "dog concat dog." << 2;
    // The replacement holds the text: it is not replaced again, and the loop ends.
    QTest::newRow("replacement holds the text") << "aa a"
                                                << "a"
                                                << "aa" << false << false << "aaaa aa" << 3;
    // An empty replacement deletes each match: both dashes go, giving "xyz".
    QTest::newRow("replaced by nothing") << "x-y-z"
                                         << "-"
                                         << "" << false << false << "xyz" << 2;
    QTest::newRow("not there") << "abc"
                               << "d"
                               << "e" << false << false << "abc" << 0;
}

void CTextSearchTest::replaceAllIsOneUndoStep()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, bMatchCase);
    QFETCH(bool, bWholeWord);
    QFETCH(QString, expected);
    QFETCH(int, nCount);
    QTextDocument doc;
    doc.setPlainText(text);
    // An edit before it, which the undo of Replace All must leave alone.
    QTextCursor(&doc).insertText(QStringLiteral("> "));
    QCOMPARE(ReplaceAll(doc, find, replacement, Options(bMatchCase, bWholeWord)), nCount);
    QCOMPARE(doc.toPlainText(), "> " + expected);
    if (nCount == 0)
    {
        // Only the "> " insertion is on the undo stack, so a Replace All that found nothing added
        // no step.
        QCOMPARE(doc.availableUndoSteps(), 1);
        return;
    }
    // One undo brings back the whole text before Replace All but keeps the earlier "> " edit, so
    // every replacement together forms a single step.
    doc.undo();
    QCOMPARE(doc.toPlainText(), "> " + text);
    doc.redo();
    QCOMPARE(doc.toPlainText(), "> " + expected);
}

void CTextSearchTest::replaceShowsTheMatchBeforeReplacingIt()
{
    QTextDocument doc(QStringLiteral("one two one two"));
    QTextCursor cursor(&doc);
    // Case and whole words are both matched, so "ONE" below cannot match "one".
    const CSearchOptions options = Options(true, true);
    // Nothing selected: the first match is only selected.
    CReplaceResult result = ReplaceAndFindNext(doc, cursor, "two", "2", options);
    QVERIFY(!result.bReplaced);
    QVERIFY(result.bFoundNext);
    // The first call only selects "two" at 4 and changes nothing.
    QCOMPARE(cursor.selectionStart(), 4);
    // Now it is replaced and the next one selected.
    result = ReplaceAndFindNext(doc, cursor, "two", "2", options);
    QVERIFY(result.bReplaced);
    QVERIFY(result.bFoundNext);
    QCOMPARE(doc.toPlainText(), QStringLiteral("one 2 one two"));
    // Replacing "two" (3 characters) with "2" moves the later "two" from 12 back by 2, to 10.
    QCOMPARE(cursor.selectionStart(), 10);
    result = ReplaceAndFindNext(doc, cursor, "two", "2", options);
    QVERIFY(result.bReplaced);
    // The last match is replaced, and with no match after it and no wrapping, none is selected.
    QVERIFY(!result.bFoundNext);
    QCOMPARE(doc.toPlainText(), QStringLiteral("one 2 one 2"));
    // A selection that is not a match (other case) is left as it is.
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    result = ReplaceAndFindNext(doc, cursor, "ONE", "1", options);
    QVERIFY(!result.bReplaced);
    // No "ONE" exists with case matched, so no next match is found either.
    QVERIFY(!result.bFoundNext);
    QCOMPARE(doc.toPlainText(), QStringLiteral("one 2 one 2"));
}

void CTextSearchTest::lineStartStaysWithinTheText_data()
{
    QTest::addColumn<int>("nLine");
    QTest::addColumn<int>("nPosition");
    QTest::newRow("first") << 1 << 0;
    // In "one\ntwo\nthree\n", the lines start at 0, 4 and 8, and the empty fourth line after the
    // final newline starts at 14.
    QTest::newRow("third") << 3 << 8;
    QTest::newRow("last, empty") << 4 << 14;
    // A line past the last is clamped to the start of the last line, 14; zero and negative lines
    // are clamped to 0.
    QTest::newRow("past the end") << 99 << 14;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -5 << 0;
}

void CTextSearchTest::lineStartStaysWithinTheText()
{
    QFETCH(int, nLine);
    QFETCH(int, nPosition);
    QTextDocument doc(QStringLiteral("one\ntwo\nthree\n"));
    QCOMPARE(LineStart(doc, nLine).position(), nPosition);
}

void CTextSearchTest::lineAndColumnCountFromOne()
{
    QTextDocument doc(QStringLiteral("first\nsecond line"));
    QTextCursor cursor(&doc);
    QCOMPARE(LineColumnText(cursor), QStringLiteral("Ln 1, Col 1"));
    cursor.setPosition(13);
    QCOMPARE(LineColumnText(cursor), QStringLiteral("Ln 2, Col 8"));
    cursor.movePosition(QTextCursor::End);
    // The end is at 17, that is 11 characters past 6, so the column is 12.
    QCOMPARE(LineColumnText(cursor), QStringLiteral("Ln 2, Col 12"));
}

// QTEST_MAIN makes the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CTextSearchTest)
#include "text_search_test.moc"
