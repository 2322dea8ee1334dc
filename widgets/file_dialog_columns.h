// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

// The detail view of Qt's own file dialog sizes its columns for "128.88 GB", which cuts sizes in
// bytes ("240...tes") and longer dates: the size, kind and date columns take the width of what
// they show. A dialog that builds its widgets only when shown gets the same once it runs; the
// desktop's own dialogs have no such view.
inline bool FitFileDialogColumnsNow(QFileDialog& dialog)
{
    auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (pTree == nullptr)
        return false;
    QHeaderView* pHeader = pTree->header();
    for (int i = 1; i < pHeader->count(); ++i)
        pHeader->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    return true;
}

inline void FitFileDialogColumns(QFileDialog& dialog)
{
    if (!FitFileDialogColumnsNow(dialog))
        QTimer::singleShot(0, &dialog, [pDialog = &dialog] { FitFileDialogColumnsNow(*pDialog); });
}
