#include "widgets/notice_box.h"

#include "widgets/dialog_template.h"
#include "widgets/dialog_units.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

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
    const QRect box = m_pText->geometry();
    const int nMargin = static_cast<int>(2 * m_pText->document()->documentMargin()) + 2;
    const QRect needed = m_pText->fontMetrics().boundingRect(
        QRect(0, 0, box.width() - nMargin, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft,
        m_pText->toPlainText());
    int nGrow = needed.height() + nMargin - box.height();
    if (nGrow <= 0)
        return;
    // Most of the screen at most; a longer message scrolls.
    const QScreen* pScreen = parentWidget() ? parentWidget()->screen() : screen();
    if (pScreen != nullptr)
        nGrow = std::min(nGrow, pScreen->availableGeometry().height() * 4 / 5 - height());
    if (nGrow <= 0)
        return;
    m_pText->resize(box.width(), box.height() + nGrow);
    for (QWidget* pBelow : {static_cast<QWidget*>(m_pButtonOk), static_cast<QWidget*>(m_pChoice)})
    {
        if (pBelow != nullptr)
            pBelow->move(pBelow->x(), pBelow->y() + nGrow);
    }
    setFixedSize(width(), height() + nGrow);
}

QString CNoticeBox::Text() const
{
    return m_pText->toPlainText();
}

bool CNoticeBox::ChoiceTaken() const
{
    return m_pChoice != nullptr && m_pChoice->isChecked();
}
