// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/notice_box.h"

#include "widgets/dialog_template.h"
#include "widgets/dialog_units.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace
{
constexpr CDialogControl kControls[] = {
    {IDC_NOTICE_TEXT, EDialogControl::NoticeText, "", 36, 7, 194, 63},
    {kDialogIdOk, EDialogControl::DefaultButton, "OK", 93, 78, 50, 14},
    {kDialogIdNone, EDialogControl::Icon, "", 7, 7, 21, 20},
};
constexpr CDialogTemplate kTemplate = {CNoticeBox::kTitle, CNoticeBox::kWidthUnits,
                                       CNoticeBox::kHeightUnits, kControls};
} // namespace

CNoticeBox::CNoticeBox(const std::string& text, QWidget* parent, const std::string& choice)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("notice%1").arg(IDD_NOTICE));
    BuildDialogTemplate(*this, kTemplate);
    ConnectOkCancel(*this);
    m_pText = static_cast<QPlainTextEdit*>(DialogControl(*this, IDC_NOTICE_TEXT));
    m_pText->setObjectName(QStringLiteral("text%1").arg(IDC_NOTICE_TEXT));
    QString message = QString::fromStdString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pText->setPlainText(message);
    m_pButtonOk = static_cast<QPushButton*>(DialogControl(*this, kDialogIdOk));
    if (!choice.empty())
    {
        // Under the message, above OK, which moves down to make room.
        const CDialogUnits units(font());
        m_pChoice = new QCheckBox(QString::fromStdString(choice), this);
        m_pChoice->setObjectName(QStringLiteral("check%1").arg(IDC_NOTICE_CHOICE));
        m_pChoice->setProperty("controlId", IDC_NOTICE_CHOICE);
        m_pChoice->setGeometry(units.Rect(36, 76, 194, 10));
        m_pButtonOk->move(m_pButtonOk->x(), m_pButtonOk->y() + units.Y(14));
        setFixedSize(width(), height() + units.Y(14));
    }
    FitText();
    m_pButtonOk->setFocus();
}

void CNoticeBox::FitText()
{
    // With the fonts the style gives, which it does when it polishes the box.
    ensurePolished();
    // Laid out as the text box lays it out: its font, its margin, the width it wraps at.
    const QRect box = m_pText->geometry();
    QTextDocument layout;
    layout.setDefaultFont(m_pText->font());
    layout.setDocumentMargin(m_pText->document()->documentMargin());
    layout.setPlainText(m_pText->toPlainText());
    layout.setTextWidth(box.width() - 2 * m_pText->frameWidth());
    Grow(static_cast<int>(std::ceil(layout.size().height())) + 2 * m_pText->frameWidth() -
         box.height());
}

void CNoticeBox::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // The text box may wrap a line more than the estimate made before it was shown: it grows
    // by lines until nothing is left to scroll.
    const int nLine = m_pText->fontMetrics().lineSpacing();
    while (m_pText->verticalScrollBar()->maximum() > 0 && Grow(nLine))
    {
    }
}

bool CNoticeBox::Grow(int nBy)
{
    if (nBy <= 0)
        return false;
    // Most of the screen at most; a longer message scrolls.
    const QScreen* pScreen = parentWidget() ? parentWidget()->screen() : screen();
    if (pScreen != nullptr)
        nBy = std::min(nBy, pScreen->availableGeometry().height() * 4 / 5 - height());
    if (nBy <= 0)
        return false;
    const QRect box = m_pText->geometry();
    m_pText->resize(box.width(), box.height() + nBy);
    for (QWidget* pBelow : {static_cast<QWidget*>(m_pButtonOk), static_cast<QWidget*>(m_pChoice)})
    {
        if (pBelow != nullptr)
            pBelow->move(pBelow->x(), pBelow->y() + nBy);
    }
    setFixedSize(width(), height() + nBy);
    return true;
}

QString CNoticeBox::Text() const
{
    return m_pText->toPlainText();
}

bool CNoticeBox::ChoiceTaken() const
{
    return m_pChoice != nullptr && m_pChoice->isChecked();
}
