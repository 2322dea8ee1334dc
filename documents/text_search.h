// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTextCursor>

#include <string>

class QTextDocument;

// Find, Replace and Go To Line on a document's text, without any window: the edit view's
// dialogs only collect what to do and call these.
struct CSearchOptions
{
    bool bMatchCase = false;
    bool bWholeWord = false;
    bool bBackward = false;
};

// Searches from `cursor` (past its selection forward, before it backward); on success `cursor`
// selects the match. An empty `text` is never found.
[[nodiscard]] bool FindInText(const QTextDocument& doc, QTextCursor& cursor, const QString& text,
                              const CSearchOptions& options);

// True when `cursor` selects exactly one match of `text`.
[[nodiscard]] bool SelectsMatch(const QTextDocument& doc, const QTextCursor& cursor,
                                const QString& text, const CSearchOptions& options);

// Replace: a selected match becomes `replacement` (one undo step), then the next match after it
// is selected. Nothing is replaced when the selection is not a match: the first match is only
// found, so the user sees what Replace will change.
struct CReplaceResult
{
    bool bReplaced = false;
    bool bFoundNext = false;
};
[[nodiscard]] CReplaceResult ReplaceAndFindNext(QTextDocument& doc, QTextCursor& cursor,
                                                const QString& text, const QString& replacement,
                                                const CSearchOptions& options);

// Replace All: every match from the start of the text to its end, as one undo step (the
// direction is ignored). A replacement that holds the text is not searched again. The count of
// replacements.
int ReplaceAll(QTextDocument& doc, const QString& text, const QString& replacement,
               const CSearchOptions& options);

// The start of line `nLine` (1 is the first; counted in the text's own lines, not in the rows
// they wrap into), kept within the lines there are.
[[nodiscard]] QTextCursor LineStart(QTextDocument& doc, int nLine);

// "Ln 3, Col 7" for the status bar: the cursor's line and its character in the line, from 1.
[[nodiscard]] QString LineColumnText(const QTextCursor& cursor);

// What Find, Find Next and Replace say when the text is not there.
[[nodiscard]] std::string NotFoundMessage(const QString& text);
// What Replace All says when it is done.
[[nodiscard]] std::string ReplacedCountMessage(int nCount);
