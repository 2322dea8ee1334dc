// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/folder_chooser.h"

#include "batch/bin_path_setting.h"
#include "settings/dialog_folders.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QString ChooseFolder(QWidget* pOwner, const QString& title)
{
    // The folder chosen last time, else the user's Documents or home folder: never the program's
    // own folder, which is the working folder.
    const QString start = QString::fromStdString(DialogStartFolder(
        std::string(), CBinPathSetting::Load(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(),
        QDir::homePath().toStdString()));
    // (The browser was once withheld from systems older than version 4; every system here is
    // newer.)
    QFileDialog browser(pOwner, title);
    browser.setObjectName(QStringLiteral("chooseFolderDialog"));
    browser.setOption(QFileDialog::DontUseNativeDialog, true);
    browser.setOption(QFileDialog::ShowDirsOnly, true);
    browser.setFileMode(QFileDialog::Directory);
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    if (!start.isEmpty() && QDir(start).exists())
        browser.setDirectory(start);
    if (browser.exec() != QDialog::Accepted)
        return QString();
    const QString folder = browser.selectedFiles().value(0);
    if (folder.isEmpty())
        return QString();
    CBinPathSetting::Store(folder.toStdString());
    return folder;
}
