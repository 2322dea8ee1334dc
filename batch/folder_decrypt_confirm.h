// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

// "Folder Decryption Confirmation" (dialog 182): the chosen folder and whether to take in every
// subfolder.
class CFolderDecryptConfirm : public QDialog
{
    Q_OBJECT

public:
    CFolderDecryptConfirm(QWidget* pParent, const QString& folder);

    // Shows the dialog modally: 1 for OK, 2 for Cancel. After OK, m_bSubfolders holds the box.
    int DoModal();
    [[nodiscard]] QWidget* Control(int nId) const;

    int m_bSubfolders = 0;
    QString m_strFolder;

    static constexpr int kIdFolder = 1013;
    static constexpr int kIdSubfolders = 1023;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
};
