// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/notice_box.h"

#include "widgets/dialog_template.h"

#include <QPlainTextEdit>
#include <QPushButton>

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

CNoticeBox::CNoticeBox(const std::string& text, QWidget* parent) : QDialog(parent)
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
    m_pButtonOk->setFocus();
}

QString CNoticeBox::Text() const
{
    return m_pText->toPlainText();
}
