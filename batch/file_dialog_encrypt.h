// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QDir;
class QFileSystemModel;

// One entry of a file dialog's filter list: the label shown and the patterns it stands for,
// separated by ';' ("*.htm;*.html"); "*.*" matches every name, with or without a dot.
struct CFileFilter
{
    QString m_strLabel;
    QString m_strPattern;
};

// The multiple-selection file dialog of the batch commands. Its accept button reads "Encrypt..."
// when m_nMode is 1 and "Decrypt..." otherwise. The dialog is always Qt's own (never the
// desktop's), so that every platform shows the same buttons and tests can drive it.
class CFileDialogEncrypt : public QFileDialog
{
    Q_OBJECT

public:
    // Flags of the dialog, by their old values.
    enum EFlag : unsigned
    {
        kOverwritePrompt = 0x0002,
        kHideReadOnly = 0x0004,
        kAllowMultiSelect = 0x0200,
    };

    // Mode, then the arguments of an open or save file dialog. The filter is a list of
    // "label|pattern|" pairs ending in "|", as a filter resource holds it.
    CFileDialogEncrypt(int nMode, bool bOpenFileDialog, const QString& defaultExtension = {},
                       const QString& fileName = {},
                       unsigned flags = kHideReadOnly | kOverwritePrompt,
                       const QString& filter = {}, QWidget* pParent = nullptr);

    void SetFilterList(const std::vector<CFileFilter>& filters);
    void SetFlags(unsigned flags);
    // The filter labels as the list shows them.
    [[nodiscard]] QStringList FilterLabels() const;
    // The chosen files, full paths, in the order the dialog gives them.
    [[nodiscard]] QStringList SelectedPaths() const
    {
        return m_acceptedPaths.isEmpty() ? selectedFiles() : m_acceptedPaths;
    }
    // The full paths of the names typed into the name box ("a.txt", or "\"a.txt\" \"b.txt\""),
    // in `folder` unless absolute.
    [[nodiscard]] static QStringList TypedPaths(const QString& typed, const QDir& folder);

    // Takes every name in the name box (see the definition).
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
    // Keeps m_strTyped: the names the user typed, until files are picked in the list instead.
    void TrackTypedNames();
    void ApplyFilter(int index);
    [[nodiscard]] QFileSystemModel* FileModel() const;
    [[nodiscard]] QComboBox* FileTypeCombo() const;

    int m_nMode;
    bool m_bOpenFileDialog;
    std::vector<CFileFilter> m_filters;
    QString m_strTyped;
    QStringList m_acceptedPaths;
    bool m_bCopyingSelection = false;
};
