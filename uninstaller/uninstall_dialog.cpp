// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstaller/uninstall_dialog.h"

#include "resources/resources.h"
#include "uninstaller/uninstaller.h"
#include "widgets/dialog_template.h"

#include <QLabel>

namespace
{
// The text and folder labels start out holding kConfirmCopyText and an empty string. InitDialog
// replaces both once the program path has been read.
constexpr CDialogControl kControls[] = {
    {CUninstallDialog::kIdYes, EDialogControl::DefaultButton, "&Yes", 54, 112, 50, 14},
    {kDialogIdCancel, EDialogControl::Button, "&Cancel", 123, 112, 50, 14},
    {CUninstallDialog::kIdText, EDialogControl::WrappedLabel, CUninstaller::kConfirmCopyText, 10,
     36, 207, 18},
    {CUninstallDialog::kIdFolder, EDialogControl::WrappedLabel, "", 10, 56, 207, 18},
    {kDialogIdNone, EDialogControl::WrappedLabel, "Are you sure you'd like to uninstall Scrivel?",
     10, 88, 207, 10},
    {kDialogIdNone, EDialogControl::FittedIcon, "", 21, 7, 21, 20},
    {kDialogIdNone, EDialogControl::FittedIcon, "", 61, 7, 21, 20},
    {kDialogIdNone, EDialogControl::FittedDocumentIcon, "", 103, 7, 21, 20},
    {kDialogIdNone, EDialogControl::FittedIcon, "", 145, 7, 21, 20},
    {kDialogIdNone, EDialogControl::FittedIcon, "", 185, 7, 21, 20},
};
constexpr CDialogTemplate kTemplate = {"Uninstalling Scrivel", 227, 135, kControls};
// Yes is the dialog's OK.
static_assert(CUninstallDialog::kIdYes == kDialogIdOk);
} // namespace

// The icon member is set before the constructor body runs, so InitDialog can apply it.
CUninstallDialog::CUninstallDialog(QWidget* pParent) : QDialog(pParent), m_hIcon(MainIcon())
{
    setObjectName(QStringLiteral("uninstallDialog"));
    BuildControls();
    // InitDialog finds its labels by id, so it must run after BuildControls has created them.
    InitDialog();
}

QWidget* CUninstallDialog::Control(int nId) const
{
    return DialogControl(*this, nId);
}

void CUninstallDialog::BuildControls()
{
    BuildDialogTemplate(*this, kTemplate);
    ConnectOkCancel(*this);
}

void CUninstallDialog::InitDialog()
{
    setWindowIcon(m_hIcon);
    // The registered path is read once, at construction, not when the dialog is shown.
    const std::string programPath = CUninstaller::ReadProgramPath();
    m_strFolder = QString::fromStdString(CUninstaller::FolderShownFor(programPath));
    // If a control is missing or is not a QLabel, qobject_cast yields null and the text is left as
    // built.
    if (auto* pText = qobject_cast<QLabel*>(Control(kIdText)))
        pText->setText(QString::fromUtf8(CUninstaller::ConfirmationText(programPath)));
    if (auto* pFolder = qobject_cast<QLabel*>(Control(kIdFolder)))
    {
        // The tooltip repeats the folder shown in the label.
        pFolder->setText(m_strFolder);
        pFolder->setToolTip(m_strFolder);
    }
}
