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

    [[nodiscard]] QWidget* Control(int nId) const;
    // After OK: whether every subfolder is taken in.
    [[nodiscard]] bool IncludeSubfolders() const;

    static constexpr int kIdFolder = 1013;
    static constexpr int kIdSubfolders = 1023;
    static constexpr int kIdWipeLine = 1031;
    static constexpr const char* kWipeLineText = "Source files will be deleted and wiped.";

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();

    QString m_strFolder;
    bool m_bWipe;
};
