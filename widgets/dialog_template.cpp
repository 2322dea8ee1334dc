// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/dialog_template.h"

#include "resources/resources.h"
#include "widgets/dialog_units.h"
#include "widgets/link_label.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Each label is a child of the dialog, so the dialog deletes it when it goes; the alignment is the
// only thing that differs between Label, CentredLabel and WrappedLabel.
QLabel* MakeLabel(QDialog& dialog, const QString& text, Qt::Alignment alignment)
{
    auto* pLabel = new QLabel(text, &dialog);
    // Texts such as folder names are shown as they are, never read as markup.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(alignment);
    return pLabel;
}

// The icon as large as the control's rectangle allows, in its centre.
QLabel* MakeFittedIcon(QDialog& dialog, const QIcon& icon, const QRect& rect)
{
    auto* pIcon = new QLabel(&dialog);
    // The side is the shorter edge of the rectangle, so the pixmap stays square. For example, a
    // control of 40 by 30 pixels asks the icon for 30 by 30.
    const int nSide = qMin(rect.width(), rect.height());
    pIcon->setPixmap(icon.pixmap(QSize(nSide, nSide)));
    pIcon->setAlignment(Qt::AlignCenter);
    return pIcon;
}

// A read-only text that reads as part of the dialog: no frame, the dialog's background.
template <class TEdit> TEdit* MakeDialogColouredText(QDialog& dialog, const QString& text)
{
    auto* pEdit = new TEdit(text, &dialog);
    pEdit->setReadOnly(true);
    // Only the Base role changes. It takes the dialog's Window colour because Base is what the
    // edit paints behind its text, while the text keeps the edit's own colour.
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, dialog.palette().color(QPalette::Window));
    pEdit->setPalette(palette);
    return pEdit;
}

QWidget* MakeControl(QDialog& dialog, const CDialogControl& control, const QRect& rect)
{
    // Template texts are UTF-8, so they are decoded as UTF-8 before any widget sees them.
    const QString text = QString::fromUtf8(control.pszText);
    switch (control.eKind)
    {
    case EDialogControl::DefaultButton:
    case EDialogControl::Button:
    {
        auto* pButton = new QPushButton(text, &dialog);
        // Both flags follow the kind, so only a DefaultButton is pressed by Enter. A plain Button
        // also never becomes the default when it takes the focus.
        const bool bDefault = control.eKind == EDialogControl::DefaultButton;
        pButton->setDefault(bDefault);
        pButton->setAutoDefault(bDefault);
        return pButton;
    }
    case EDialogControl::Label:
        return MakeLabel(dialog, text, Qt::AlignLeft | Qt::AlignTop);
    case EDialogControl::CentredLabel:
        return MakeLabel(dialog, text, Qt::AlignHCenter | Qt::AlignTop);
    case EDialogControl::WrappedLabel:
    {
        // This shares CentredLabel's alignment and only adds wrapping, at the width that
        // setGeometry gives it later in BuildDialogTemplate.
        QLabel* pLabel = MakeLabel(dialog, text, Qt::AlignHCenter | Qt::AlignTop);
        pLabel->setWordWrap(true);
        return pLabel;
    }
    case EDialogControl::Icon:
    {
        auto* pIcon = new QLabel(&dialog);
        // The size is fixed at 32 by 32 pixels whatever the control's rectangle, unlike the fitted
        // icons, which take their size from the rectangle.
        pIcon->setPixmap(MainIcon().pixmap(32, 32));
        pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return pIcon;
    }
    case EDialogControl::FittedIcon:
        return MakeFittedIcon(dialog, MainIcon(), rect);
    case EDialogControl::FittedDocumentIcon:
        return MakeFittedIcon(dialog, DocumentIcon(), rect);
    case EDialogControl::Picture:
        // This is left empty: nothing is drawn into it here.
        return new QLabel(&dialog);
    case EDialogControl::Link:
    {
        // The link is only placed and centred here. Its text and target come from the dialog
        // afterwards, and Attach is not called here.
        auto* pLink = new CLinkLabel(&dialog);
        pLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return pLink;
    }
    case EDialogControl::PasswordEdit:
    {
        auto* pEdit = new QLineEdit(&dialog);
        pEdit->setEchoMode(QLineEdit::Password);
        return pEdit;
    }
    case EDialogControl::FolderBox:
    {
        // The text is set at creation. With wrapping off, a long folder path scrolls sideways
        // instead of breaking across lines.
        auto* pBox = new QPlainTextEdit(text, &dialog);
        pBox->setReadOnly(true);
        pBox->setLineWrapMode(QPlainTextEdit::NoWrap);
        pBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return pBox;
    }
    case EDialogControl::MessageLine:
    {
        auto* pLine = MakeDialogColouredText<QLineEdit>(dialog, text);
        pLine->setFrame(false);
        // NoFocus keeps the line out of the tab order, so tabbing never lands on a message.
        pLine->setFocusPolicy(Qt::NoFocus);
        return pLine;
    }
    case EDialogControl::NoticeText:
    {
        auto* pText = MakeDialogColouredText<QPlainTextEdit>(dialog, text);
        pText->setFrameShape(QFrame::NoFrame);
        // The text wraps at the widget's own width, so a notice of any length keeps to the
        // control's width.
        pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return pText;
    }
    case EDialogControl::GroupBox:
        return new QGroupBox(text, &dialog);
    case EDialogControl::Radio:
        return new QRadioButton(text, &dialog);
    case EDialogControl::CheckBox:
        return new QCheckBox(text, &dialog);
    }
    // This is reached only when eKind holds none of the listed values.
    return nullptr;
}
} // namespace

void BuildDialogTemplate(QDialog& dialog, const CDialogTemplate& dialogTemplate)
{
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.pszTitle));
    dialog.setWindowIcon(MainIcon());
    // Units come from the dialog's font at this moment. A font set after building does not move or
    // resize the controls.
    const CDialogUnits units(dialog.font());
    dialog.setFixedSize(units.Size(dialogTemplate.cx, dialogTemplate.cy));
    for (const CDialogControl& control : dialogTemplate.controls)
    {
        // Each rectangle is converted from dialog units to pixels once. The same rectangle sizes
        // the fitted icons in MakeControl and then places every control through setGeometry.
        const QRect rect = units.Rect(control.x, control.y, control.cx, control.cy);
        QWidget* pWidget = MakeControl(dialog, control, rect);
        // The id is stored as a dynamic property, which is how DialogControl finds the widget
        // again. When two controls share an id, a lookup returns only one of them.
        pWidget->setProperty("controlId", control.nId);
        if (control.pszName != nullptr)
            pWidget->setObjectName(QString::fromUtf8(control.pszName));
        pWidget->setGeometry(rect);
    }
}

void ConnectOkCancel(QDialog& dialog)
{
    // qobject_cast gives null when the id is missing or belongs to something other than a push
    // button, so a dialog is wired only for the buttons it has.
    if (auto* pOk = qobject_cast<QPushButton*>(DialogControl(dialog, kDialogIdOk)))
        QObject::connect(pOk, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* pCancel = qobject_cast<QPushButton*>(DialogControl(dialog, kDialogIdCancel)))
        QObject::connect(pCancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

QWidget* DialogControl(const QDialog& dialog, int nId)
{
    // Only direct children are searched, which covers every control BuildDialogTemplate creates,
    // since each is made with the dialog as its parent.
    for (QWidget* pWidget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (pWidget->property("controlId").toInt() == nId)
            return pWidget;
    }
    return nullptr;
}
