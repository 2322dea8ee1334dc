#include "folder_chooser.h"

#include "bin_path_setting.h"

#include <QDir>
#include <QFileDialog>

QString ChooseFolder(QWidget* pOwner, const QString& title)
{
    const QString start = QString::fromStdString(CBinPathSetting::Load());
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
