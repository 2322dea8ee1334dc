// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui_document_prompts.h"

#include "documents/document.h"
#include "documents/text_commands.h"
#include "shell/command_strings.h"
#include "widgets/dialog_start.h"
#include "widgets/file_dialog_columns.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing was
// selected. A relative suggestion such as a bare title is joined to the folder where documents
// were last opened or saved.
QString CGuiDocumentPrompts::AskSaveAsPath(const QString& suggestedPath)
{
    // A document without a file is suggested by its title alone: it goes to the folder where
    // documents were saved or opened last, never to the program's own folder.
    const QString suggested =
        QDir::isAbsolutePath(suggestedPath)
            ? suggestedPath
            : QDir(FileDialogStartFolder(EDialogKind::Document, QString())).filePath(suggestedPath);
    QFileDialog dialog(m_pParent, QObject::tr("Save As"), suggested, CDocument::kSaveAsFilter);
    dialog.setObjectName(QStringLiteral("saveAsDialog"));
    FitFileDialogColumns(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is wanted without its dot, so ".vlt" becomes "vlt". A name typed without an
    // extension gets it added.
    dialog.setDefaultSuffix(QString(CDocument::kDefaultExtension).mid(1));
    // Puts the suggested name in the file-name field, as well as opening the dialog in its folder.
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().first();
    // Remembers the chosen folder, so the next document dialog starts there.
    CDialogFolderSetting::StoreFolderOf(EDialogKind::Document, chosen.toStdString());
    return chosen;
}

IDocumentPrompts::ESaveChanges CGuiDocumentPrompts::AskSaveChanges(const QString& title)
{
    // Yes is the default button, so Enter saves. Escape or closing the box gives Cancel.
    const auto answer = QMessageBox::warning(
        m_pParent, kAppName, QObject::tr("Save changes to %1?").arg(title),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return ESaveChanges::Yes;
    if (answer == QMessageBox::No)
        return ESaveChanges::No;
    return ESaveChanges::Cancel;
}

std::optional<IDocumentPrompts::SNewPassword> CGuiDocumentPrompts::AskNewPassword(ELevel level)
{
    // No dialog is shown until both setters have been called. Until then the result is nullopt.
    if (m_pUi == nullptr || m_pPasswords == nullptr)
        return std::nullopt;
    return AskPasswordToEncrypt(m_pParent, *m_pPasswords, level, *m_pUi);
}
