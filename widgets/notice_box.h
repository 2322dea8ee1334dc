// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The notice box's dialog id and the control id of its text (the widgets' object names carry them).
inline constexpr int IDD_NOTICE = 151;
inline constexpr int IDC_NOTICE_TEXT = 1013;
inline constexpr int IDC_NOTICE_CHOICE = 1014;

// Dialog 151, "Scrivel Notice": the message in a read-only, borderless multi-line text box
// (control 1013) beside the application icon, with a default OK button. The message keeps its
// "\r\n" line breaks, so many notices begin with an empty line. A message longer than the box
// makes it taller, so that it is read without scrolling (up to most of the screen's height). A
// notice about one file of a batch offers a choice under the message (check box 1014).
class CNoticeBox : public QDialog
{
    Q_OBJECT

public:
    explicit CNoticeBox(const std::string& text, QWidget* parent = nullptr,
                        const std::string& choice = std::string());

    [[nodiscard]] QString Text() const;
    // True when the box offered a choice and the user ticked it.
    [[nodiscard]] bool ChoiceTaken() const;

    static constexpr const char* kTitle = "Scrivel Notice";
    static constexpr int kWidthUnits = 237;
    static constexpr int kHeightUnits = 100;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    // Grows the box by what the message needs beyond its text box.
    void FitText();
    // Makes the text box and the box `nBy` pixels taller, as far as the screen allows; false
    // when it could not grow.
    bool Grow(int nBy);

    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pButtonOk = nullptr;
    QCheckBox* m_pChoice = nullptr;
};
