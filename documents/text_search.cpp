// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/text_search.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace
{
QTextDocument::FindFlags FlagsOf(const CSearchOptions& options, bool bBackward)
{
    QTextDocument::FindFlags flags;
    if (options.bMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.bWholeWord)
        flags |= QTextDocument::FindWholeWords;
    // Backward is a parameter rather than read from options, so SelectsMatch and ReplaceAll can
    // force a forward search.
    if (bBackward)
        flags |= QTextDocument::FindBackward;
    return flags;
}
} // namespace

bool FindInText(const QTextDocument& doc, QTextCursor& cursor, const QString& text,
                const CSearchOptions& options)
{
    if (text.isEmpty())
        return false;
    // Forward from the end of the selection, backward from its start, so that the match shown
    // now is not found again.
    const int nFrom = options.bBackward ? cursor.selectionStart() : cursor.selectionEnd();
    // QTextDocument::find returns a null cursor when nothing lies between nFrom and the end (or
    // the start, going backward); there is no wrap-around.
    const QTextCursor found = doc.find(text, nFrom, FlagsOf(options, options.bBackward));
    if (found.isNull())
        return false;
    // Setting the anchor first and then the position with KeepAnchor makes `cursor` select the
    // match while keeping its own document and undo context.
    cursor.setPosition(found.selectionStart());
    cursor.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
    return true;
}

bool SelectsMatch(const QTextDocument& doc, const QTextCursor& cursor, const QString& text,
                  const CSearchOptions& options)
{
    if (text.isEmpty() || !cursor.hasSelection())
        return false;
    // Search forward from the selection's start with the same case and whole-word flags. Only a
    // match lying exactly on the selection counts, so a selection with a different case fails when
    // Match Case is on.
    const QTextCursor found = doc.find(text, cursor.selectionStart(), FlagsOf(options, false));
    return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
           found.selectionEnd() == cursor.selectionEnd();
}

CReplaceResult ReplaceAndFindNext(QTextDocument& doc, QTextCursor& cursor, const QString& text,
                                  const QString& replacement, const CSearchOptions& options)
{
    CReplaceResult result;
    if (SelectsMatch(doc, cursor, text, options))
    {
        // After insertText the cursor sits just past the replacement with no selection, so a
        // forward search goes on after the new text.
        cursor.insertText(replacement);
        result.bReplaced = true;
    }
    result.bFoundNext = FindInText(doc, cursor, text, options);
    return result;
}

int ReplaceAll(QTextDocument& doc, const QString& text, const QString& replacement,
               const CSearchOptions& options)
{
    if (text.isEmpty())
        return 0;
    const QTextDocument::FindFlags flags = FlagsOf(options, false);
    QTextCursor edit(&doc);
    int nCount = 0;
    // Each search resumes at edit.position(), the end of the text just inserted, so a replacement
    // that holds the text is not matched again. For example, "a" replaced by "aa" in "a" gives a
    // count of 1.
    for (QTextCursor found = doc.find(text, 0, flags); !found.isNull();
         found = doc.find(text, edit.position(), flags))
    {
        // One undo step for all of them; nothing is opened for a text that is not there.
        if (nCount == 0)
            edit.beginEditBlock();
        edit.setPosition(found.selectionStart());
        edit.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
        edit.insertText(replacement);
        ++nCount;
    }
    if (nCount != 0)
        edit.endEditBlock();
    return nCount;
}

QTextCursor LineStart(QTextDocument& doc, int nLine)
{
    const int nBlock = std::clamp(nLine, 1, std::max(1, doc.blockCount())) - 1;
    return QTextCursor(doc.findBlockByNumber(nBlock));
}

QString LineColumnText(const QTextCursor& cursor)
{
    // blockNumber and positionInBlock count from 0; +1 gives the 1-based figures the status bar
    // shows.
    return QStringLiteral("Ln %1, Col %2")
        .arg(cursor.blockNumber() + 1)
        .arg(cursor.positionInBlock() + 1);
}

std::string NotFoundMessage(const QString& text)
{
    return "Cannot find \"" + text.toStdString() + "\".";
}

std::string ReplacedCountMessage(int nCount)
{
    if (nCount == 0)
        return "No occurrences were found; nothing was replaced.";
    // For example, 1 gives "1 occurrence replaced." and 3 gives "3 occurrences replaced.".
    return std::to_string(nCount) + (nCount == 1 ? " occurrence" : " occurrences") + " replaced.";
}
