// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/folder_encrypt_confirm.h"

#include "widgets/dialog_template.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace
{
// As in the decryption dialog, these ids are what Control() finds. The controls under
// kIdSubfolders, kIdFolder and kIdWipeLine are cast to a check box, a plain-text edit and a line
// edit, so their kinds must match those casts.
constexpr CDialogControl kControls[] = {
    {kDialogIdOk, EDialogControl::DefaultButton, "OK", 193, 7, 50, 14},
    {kDialogIdCancel, EDialogControl::Button, "Cancel", 193, 25, 50, 14},
    {CFolderEncryptConfirm::kIdFolder, EDialogControl::FolderBox, "", 36, 19, 150, 26},
    {kDialogIdNone, EDialogControl::Icon, "", 7, 7, 21, 20},
    {CFolderEncryptConfirm::kIdSubfolders, EDialogControl::CheckBox,
     "Apply encryption to all subfolders?", 36, 53, 180, 10},
    {kDialogIdNone, EDialogControl::Label, "Selected Folder:", 36, 8, 100, 8},
    {kDialogIdNone, EDialogControl::Label, "Process will not encrypt hidden or system files.", 36,
     71, 200, 8},
    {CFolderEncryptConfirm::kIdWipeLine, EDialogControl::MessageLine, "", 36, 88, 200, 12},
};
constexpr CDialogTemplate kTemplate = {"Folder Encryption Confirmation", 250, 125, kControls};
} // namespace

// bWipe is kept only to choose the wipe line's text when the dialog is shown.
CFolderEncryptConfirm::CFolderEncryptConfirm(QWidget* pParent, const QString& folder, bool bWipe)
    : QDialog(pParent), m_strFolder(folder), m_bWipe(bWipe)
{
    setObjectName(QStringLiteral("dialog179"));
    setModal(true);
    BuildDialogTemplate(*this, kTemplate);
    ConnectOkCancel(*this);
}

QWidget* CFolderEncryptConfirm::Control(int nId) const
{
    return DialogControl(*this, nId);
}

bool CFolderEncryptConfirm::IncludeSubfolders() const
{
    return static_cast<QCheckBox*>(Control(kIdSubfolders))->isChecked();
}

void CFolderEncryptConfirm::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    OnInitDialog();
}

// Called from showEvent on every show, after the controls from kTemplate exist.
void CFolderEncryptConfirm::OnInitDialog()
{
    static_cast<QPlainTextEdit*>(Control(kIdFolder))->setPlainText(m_strFolder);
    // Without the wipe option the line is set to empty rather than hidden, so it stays in its
    // place, blank.
    static_cast<QLineEdit*>(Control(kIdWipeLine))
        ->setText(m_bWipe ? QString::fromLatin1(kWipeLineText) : QString());
    // Focus goes to the OK button, the default button of kControls.
    Control(kDialogIdOk)->setFocus();
}
