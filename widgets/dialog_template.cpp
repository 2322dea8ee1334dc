#include "widgets/dialog_template.h"

#include "resources/resources.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{
QRect UnitsToPixels(const QFontMetrics& fm, int x, int y, int cx, int cy)
{
    const double dX = fm.averageCharWidth() / 4.0;
    const double dY = fm.height() / 8.0;
    return QRect(qRound(x * dX), qRound(y * dY), qRound(cx * dX), qRound(cy * dY));
}

QWidget* MakeControl(QDialog& dialog, const CDialogControl& control)
{
    const QString text = QString::fromLatin1(control.pszText);
    switch (control.eKind)
    {
    case EDialogControl::DefaultButton:
    case EDialogControl::Button:
    {
        auto* pButton = new QPushButton(text, &dialog);
        const bool bDefault = control.eKind == EDialogControl::DefaultButton;
        pButton->setDefault(bDefault);
        pButton->setAutoDefault(bDefault);
        return pButton;
    }
    case EDialogControl::Label:
        return new QLabel(text, &dialog);
    case EDialogControl::Icon:
    {
        auto* pIcon = new QLabel(&dialog);
        pIcon->setPixmap(MainIcon().pixmap(32, 32));
        pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return pIcon;
    }
    case EDialogControl::FolderBox:
    {
        auto* pBox = new QPlainTextEdit(text, &dialog);
        pBox->setReadOnly(true);
        pBox->setLineWrapMode(QPlainTextEdit::NoWrap);
        pBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return pBox;
    }
    case EDialogControl::MessageLine:
    {
        auto* pLine = new QLineEdit(text, &dialog);
        pLine->setReadOnly(true);
        pLine->setFrame(false);
        // It reads as part of the dialog.
        QPalette palette = pLine->palette();
        palette.setColor(QPalette::Base, dialog.palette().color(QPalette::Window));
        pLine->setPalette(palette);
        pLine->setFocusPolicy(Qt::NoFocus);
        return pLine;
    }
    case EDialogControl::CheckBox:
        return new QCheckBox(text, &dialog);
    }
    return nullptr;
}
} // namespace

void BuildDialogTemplate(QDialog& dialog, const char* pszTitle, int cx, int cy,
                         std::initializer_list<CDialogControl> controls)
{
    dialog.setWindowTitle(QString::fromLatin1(pszTitle));
    dialog.setWindowIcon(MainIcon());
    dialog.setModal(true);
    const QFontMetrics fm(dialog.font());
    dialog.setFixedSize(UnitsToPixels(fm, 0, 0, cx, cy).size());
    for (const CDialogControl& control : controls)
    {
        QWidget* pWidget = MakeControl(dialog, control);
        pWidget->setProperty("controlId", control.nId);
        pWidget->setGeometry(UnitsToPixels(fm, control.x, control.y, control.cx, control.cy));
        if (control.nId == kDialogIdOk)
            QObject::connect(static_cast<QPushButton*>(pWidget), &QPushButton::clicked, &dialog,
                             &QDialog::accept);
        else if (control.nId == kDialogIdCancel)
            QObject::connect(static_cast<QPushButton*>(pWidget), &QPushButton::clicked, &dialog,
                             &QDialog::reject);
    }
}

QWidget* DialogControl(const QDialog& dialog, int nId)
{
    for (QWidget* pWidget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (pWidget->property("controlId").toInt() == nId)
            return pWidget;
    }
    return nullptr;
}
