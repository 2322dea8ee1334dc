#include "file_dialog_encrypt.h"

#include <QFileSystemModel>
#include <QShowEvent>

namespace
{
// "label|pattern|label|pattern||" into its entries.
std::vector<CFileFilter> ParseFilterResource(const QString& filter)
{
    std::vector<CFileFilter> filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            break;
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

// The patterns as the file model matches them: "*.*" is every name, as it always was.
QStringList ModelPatterns(const QString& pattern)
{
    QStringList patterns;
    for (const QString& one : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.append(one.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : one.trimmed());
    return patterns;
}
} // namespace

CFileDialogEncrypt::CFileDialogEncrypt(int nMode, bool bOpenFileDialog,
                                       const QString& defaultExtension, const QString& fileName,
                                       unsigned flags, const QString& filter, QWidget* pParent)
    : QFileDialog(pParent), m_nMode(nMode), m_bOpenFileDialog(bOpenFileDialog)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setObjectName(QStringLiteral("fileDialogEncrypt"));
    if (!defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension);
    if (!fileName.isEmpty())
        selectFile(fileName);
    SetFlags(flags);
    if (!filter.isEmpty())
        SetFilterList(ParseFilterResource(filter));
    // The labels name their patterns the old way ("*.htm;*.html" behind "(*.html,*.htm)"), which
    // the dialog cannot read from a label: the entry's own patterns are put in place instead.
    connect(this, &QFileDialog::filterSelected, this, &CFileDialogEncrypt::ApplyFilter);
}

void CFileDialogEncrypt::SetFlags(unsigned flags)
{
    // There is no read-only box to hide. An open dialog never overwrites, so the overwrite
    // prompt only matters to a save dialog.
    setOption(QFileDialog::DontConfirmOverwrite, (flags & kOverwritePrompt) == 0);
    if (m_bOpenFileDialog)
        setFileMode((flags & kAllowMultiSelect) != 0 ? QFileDialog::ExistingFiles
                                                     : QFileDialog::ExistingFile);
}

void CFileDialogEncrypt::SetFilterList(const std::vector<CFileFilter>& filters)
{
    m_filters = filters;
    QStringList labels;
    for (const CFileFilter& entry : filters)
        labels.append(entry.m_strLabel);
    setNameFilters(labels);
    if (!filters.empty())
        ApplyFilter(filters.front().m_strLabel);
}

QFileSystemModel* CFileDialogEncrypt::FileModel() const
{
    // The dialog's own model of the file system; it exists for every non-native dialog.
    return findChild<QFileSystemModel*>();
}

void CFileDialogEncrypt::ApplyFilter(const QString& label)
{
    QFileSystemModel* pModel = FileModel();
    if (pModel == nullptr)
        return;
    for (const CFileFilter& entry : m_filters)
    {
        if (entry.m_strLabel == label)
        {
            pModel->setNameFilters(ModelPatterns(entry.m_strPattern));
            return;
        }
    }
}

int CFileDialogEncrypt::DoModal() { return exec() == QDialog::Accepted ? kIdOk : kIdCancel; }

void CFileDialogEncrypt::showEvent(QShowEvent* pEvent)
{
    QFileDialog::showEvent(pEvent);
    OnInitDialog();
}

void CFileDialogEncrypt::OnInitDialog()
{
    setLabelText(QFileDialog::Accept, m_nMode == 1 ? QStringLiteral("Encrypt...")
                                                 : QStringLiteral("Decrypt..."));
    // The filter in use may have been chosen before the dialog's widgets took it over.
    ApplyFilter(selectedNameFilter());
}
