// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// Forward declarations are enough here because the dialog holds only pointers to these widgets.
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless Find dialog of the edit view.
class CFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CFindDialog(QWidget* parent = nullptr);

    void SetFindText(const QString& text);
    [[nodiscard]] QString FindText() const;
    [[nodiscard]] bool MatchCase() const;
    [[nodiscard]] bool SearchDown() const;

signals:
    // Emitted on each click of Find Next; the receiver runs the search with the dialog's current
    // settings.
    void FindNext();

private:
    QLineEdit* m_pEditFind;
    QCheckBox* m_pCheckMatchCase;
    QRadioButton* m_pRadioUp;
    QRadioButton* m_pRadioDown;
    QPushButton* m_pButtonFindNext;
};
