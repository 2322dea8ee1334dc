#include "gui_document_prompts.h"

#include "command_strings.h"
#include "document.h"

#include <QFileDialog>
#include <QMessageBox>

QString CGuiDocumentPrompts::AskSaveAsPath(const QString& suggestedPath)
{
    QFileDialog dialog(m_pParent, QObject::tr("Save As"), suggestedPath, CDocument::kSaveAsFilter);
    dialog.setObjectName(QStringLiteral("saveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString(CDocument::kDefaultExtension).mid(1));
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

IDocumentPrompts::ESaveChanges CGuiDocumentPrompts::AskSaveChanges(const QString& title)
{
    const auto answer = QMessageBox::warning(
        m_pParent, kAppName, QObject::tr("Save changes to %1?").arg(title),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return ESaveChanges::Yes;
    if (answer == QMessageBox::No)
        return ESaveChanges::No;
    return ESaveChanges::Cancel;
}
