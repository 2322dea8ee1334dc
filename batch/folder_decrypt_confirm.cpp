// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/folder_decrypt_confirm.h"

#include "widgets/dialog_template.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace
{
// Each control's id is what Control() looks up. IncludeSubfolders and OnInitDialog cast the
// controls under kIdSubfolders and kIdFolder, so those entries must keep kinds that the casts
// expect.
constexpr CDialogControl kControls[] = {
    {kDialogIdOk, EDialogControl::DefaultButton, "OK", 188, 7, 50, 14},
    {kDialogIdCancel, EDialogControl::Button, "Cancel", 188, 25, 50, 14},
    {CFolderDecryptConfirm::kIdFolder, EDialogControl::FolderBox, "", 36, 19, 145, 26},
    {kDialogIdNone, EDialogControl::Label, "Selected Folder:", 36, 8, 100, 8},
    {CFolderDecryptConfirm::kIdSubfolders, EDialogControl::CheckBox,
     "Apply decryption to all subfolders?", 36, 55, 180, 10},
    {kDialogIdNone, EDialogControl::Icon, "", 7, 7, 21, 20},
};
constexpr CDialogTemplate kTemplate = {"Folder Decryption Confirmation", 245, 105, kControls};
} // namespace

CFolderDecryptConfirm::CFolderDecryptConfirm(QWidget* pParent, const QString& folder)
    : QDialog(pParent), m_strFolder(folder)
{
    setObjectName(QStringLiteral("dialog182"));
    setModal(true);
    // The controls of kTemplate are built before OK and Cancel are connected.
    BuildDialogTemplate(*this, kTemplate);
    ConnectOkCancel(*this);
}

QWidget* CFolderDecryptConfirm::Control(int nId) const
{
    return DialogControl(*this, nId);
}

bool CFolderDecryptConfirm::IncludeSubfolders() const
{
    return static_cast<QCheckBox*>(Control(kIdSubfolders))->isChecked();
}

// OnInitDialog runs after the base handler on every show, so the folder text is filled in again
// and focus returns to OK each time the dialog appears.
void CFolderDecryptConfirm::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    OnInitDialog();
}

void CFolderDecryptConfirm::OnInitDialog()
{
    static_cast<QPlainTextEdit*>(Control(kIdFolder))->setPlainText(m_strFolder);
    Control(kDialogIdOk)->setFocus();
}
