// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

// The notice box's dialog id and the control id of its text (the widgets' object names carry them).
inline constexpr int IDD_NOTICE = 151;
inline constexpr int IDC_NOTICE_TEXT = 1013;

// Dialog 151, "Scrivel Notice": the message in a read-only, borderless multi-line text box
// (control 1013) beside the application icon, with a default OK button. The message keeps its
// "\r\n" line breaks, so many notices begin with an empty line.
class CNoticeBox : public QDialog
{
    Q_OBJECT

public:
    explicit CNoticeBox(const std::string& text, QWidget* parent = nullptr);

    // Shows the box modally; returns when the user has pressed OK.
    int DoModal() { return exec(); }
    QString Text() const;

    static constexpr const char* kTitle = "Scrivel Notice";
    static constexpr int kWidthUnits = 237;
    static constexpr int kHeightUnits = 100;

private:
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pButtonOk = nullptr;
};
