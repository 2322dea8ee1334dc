// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/dialog_folders.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

// The folder a file dialog of `eKind` opens in, by DialogStartFolder: the folder of
// `activeDocumentPath` (empty for none), the folder last used in this kind of dialog, the user's
// Documents folder, the home folder.
inline QString FileDialogStartFolder(EDialogKind eKind, const QString& activeDocumentPath)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::string folder =
        DialogStartFolder(activeDocumentPath.toStdString(), CDialogFolderSetting::Load(eKind),
                          documents.toStdString(), QDir::homePath().toStdString());
    return folder.empty() ? QDir::homePath() : QString::fromStdString(folder);
}
