// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

// "Folder Encryption Confirmation" (dialog 179): the chosen folder, whether to take in every
// subfolder, and, when the wipe option was chosen, the warning that the sources go.
class CFolderEncryptConfirm : public QDialog
{
    Q_OBJECT

public:
    // The parent is always none, as for every dialog of the batch commands.
    CFolderEncryptConfirm(QWidget* pParent, const QString& folder, bool bWipe);

    // Shows the dialog modally: 1 for OK, 2 for Cancel. After OK, m_bSubfolders holds the box.
    int DoModal();
    [[nodiscard]] QWidget* Control(int nId) const;

    QString m_strFolder;
    int m_bSubfolders = 0;
    int m_bWipe = 0;

    static constexpr int kIdFolder = 1013;
    static constexpr int kIdSubfolders = 1023;
    static constexpr int kIdWipeLine = 1031;
    static constexpr const char* kWipeLineText = "Source files will be deleted and wiped.";

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
};
