// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class QLabel;

// Dialog 102: asks once whether the editor is to be removed, and shows its folder; for an
// installed editor it says that only the user's own settings and entries go.
class CUninstallDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 102;
    static constexpr int kIdYes = 1;
    static constexpr int kIdText = 1003;
    static constexpr int kIdFolder = 1004;

    explicit CUninstallDialog(QWidget* pParent = nullptr);

    // The folder shown: the registered program path's folder with its final '/'.
    [[nodiscard]] const QString& Folder() const { return m_strFolder; }
    // The dialog's control with that id (the dynamic property "controlId"); null if none.
    [[nodiscard]] QWidget* Control(int nId) const;

private:
    void BuildControls();
    void InitDialog();

    QString m_strFolder;
    QIcon m_hIcon;
};
