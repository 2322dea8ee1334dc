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

    [[nodiscard]] QWidget* Control(int nId) const;
    // After OK: whether every subfolder is taken in.
    [[nodiscard]] bool IncludeSubfolders() const;

    static constexpr int kIdFolder = 1013;
    static constexpr int kIdSubfolders = 1023;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();

    QString m_strFolder;
};
