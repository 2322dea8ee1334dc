#include "widgets/notice_box.h"

#include "widgets/dialog_units.h"
#include "resources/resources.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

CNoticeBox::CNoticeBox(const std::string& text, QWidget* parent)
    : QDialog(parent), m_pText(new QPlainTextEdit(this)),
      m_pButtonOk(new QPushButton(tr("OK"), this))
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("notice%1").arg(IDD_NOTICE));
    const CDialogUnits du(font());
    setFixedSize(du.X(kWidthUnits), du.Y(kHeightUnits));

    auto* pIcon = new QLabel(this);
    const QRect iconRect = du.Rect(7, 7, 21, 20);
    pIcon->setGeometry(iconRect);
    pIcon->setPixmap(MainIcon().pixmap(32, 32));
    pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pText->setObjectName(QStringLiteral("text%1").arg(IDC_NOTICE_TEXT));
    m_pText->setGeometry(du.Rect(36, 7, 194, 63));
    m_pText->setReadOnly(true);
    m_pText->setFrameShape(QFrame::NoFrame);
    m_pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text box looks like part of the dialog.
    QPalette pal = m_pText->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_pText->setPalette(pal);
    QString message = QString::fromStdString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pText->setPlainText(message);

    m_pButtonOk->setGeometry(du.Rect(93, 78, 50, 14));
    m_pButtonOk->setDefault(true);
    m_pButtonOk->setAutoDefault(true);
    connect(m_pButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    m_pButtonOk->setFocus();
    setWindowIcon(MainIcon());
}

QString CNoticeBox::Text() const
{
    return m_pText->toPlainText();
}
