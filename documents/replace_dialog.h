// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/text_search.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The modeless Replace dialog of the edit view: what to find, what to put in its place, and how
// to match; the view does the work (text_search.h).
class CReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CReplaceDialog(QWidget* parent = nullptr);

    void SetFindText(const QString& text);
    [[nodiscard]] QString FindText() const;
    [[nodiscard]] QString ReplaceText() const;
    // Searches go down from the cursor.
    [[nodiscard]] CSearchOptions Options() const;

signals:
    void FindNext();
    void Replace();
    void ReplaceAll();

private:
    QLineEdit* m_pEditFind;
    QLineEdit* m_pEditReplace;
    QCheckBox* m_pCheckMatchCase;
    QCheckBox* m_pCheckWholeWord;
    QPushButton* m_pButtonFindNext;
    QPushButton* m_pButtonReplace;
    QPushButton* m_pButtonReplaceAll;
};
