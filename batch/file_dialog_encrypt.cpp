// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_dialog_encrypt.h"

#include "widgets/file_dialog_columns.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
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
        patterns.append(one.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                              : one.trimmed());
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
    FitFileDialogColumns(*this);
    TrackTypedNames();
    // An open dialog takes existing files as they are named: the default extension, added to
    // every name without one, would make a file such as README impossible to choose.
    if (!bOpenFileDialog && !defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension);
    if (!fileName.isEmpty())
        selectFile(fileName);
    SetFlags(flags);
    if (!filter.isEmpty())
        SetFilterList(ParseFilterResource(filter));
    // The labels name their patterns the old way ("*.htm;*.html" behind "(*.html,*.htm)"), which
    // the dialog cannot read from a label: once it has put in what it read, the entry's own
    // patterns replace them (queued, so they come after the dialog's own).
    if (QComboBox* pCombo = FileTypeCombo())
        connect(pCombo, &QComboBox::currentIndexChanged, this, &CFileDialogEncrypt::ApplyFilter,
                Qt::QueuedConnection);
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
    // The dialog tidies the blanks of its labels; the list shows them as they are written.
    if (QComboBox* pCombo = FileTypeCombo())
    {
        for (int i = 0; i < pCombo->count() && i < static_cast<int>(filters.size()); ++i)
            pCombo->setItemText(i, filters[static_cast<size_t>(i)].m_strLabel);
        ApplyFilter(pCombo->currentIndex());
    }
}

QFileSystemModel* CFileDialogEncrypt::FileModel() const
{
    // The dialog's own model of the file system and its list of filters; both exist for every
    // dialog that is not the desktop's.
    return findChild<QFileSystemModel*>();
}

QComboBox* CFileDialogEncrypt::FileTypeCombo() const
{
    return findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

void CFileDialogEncrypt::ApplyFilter(int index)
{
    QFileSystemModel* pModel = FileModel();
    if (pModel == nullptr || index < 0 || index >= static_cast<int>(m_filters.size()))
        return;
    pModel->setNameFilters(ModelPatterns(m_filters[static_cast<size_t>(index)].m_strPattern));
}

QStringList CFileDialogEncrypt::FilterLabels() const
{
    QStringList labels;
    if (const QComboBox* pCombo = FileTypeCombo())
    {
        for (int i = 0; i < pCombo->count(); ++i)
            labels.append(pCombo->itemText(i));
    }
    return labels;
}

QStringList CFileDialogEncrypt::TypedPaths(const QString& typed, const QDir& folder)
{
    // One name as it is, or several, each in double quotes.
    QStringList names;
    if (!typed.contains(QLatin1Char('"')))
        names.append(typed.trimmed());
    else
    {
        const QStringList tokens = typed.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < tokens.size(); i += 2)
            names.append(tokens[i]);
    }
    QStringList paths;
    for (const QString& name : names)
    {
        if (!name.isEmpty())
            paths.append(QDir::cleanPath(folder.absoluteFilePath(name)));
    }
    return paths;
}

void CFileDialogEncrypt::accept()
{
    // The names typed into the name box are the user's choice. The dialog's own answer is the
    // files its list highlights, which are only the typed names that the list shows (the filter
    // hides the others, a subfolder's file is not in it), and its copy of them may even replace
    // the typed names: the typed names are taken here, every one of them.
    m_acceptedPaths.clear();
    const QStringList typed =
        m_strTyped.trimmed().isEmpty() ? QStringList() : TypedPaths(m_strTyped, directory());
    if (typed.isEmpty() || fileMode() != QFileDialog::ExistingFiles)
    {
        QFileDialog::accept();
        return;
    }
    if (typed.size() == 1 && QFileInfo(typed.front()).isDir())
    {
        setDirectory(typed.front());
        if (auto* pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            pEdit->clear();
        m_strTyped.clear();
        return;
    }
    for (const QString& path : typed)
    {
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
        {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFile not found.\nPlease verify the correct file name "
                                    "was given.")
                                     .arg(info.fileName()));
            return;
        }
    }
    m_acceptedPaths = typed;
    // Past QFileDialog::accept on purpose: its answer would be its list's highlighted files,
    // not the typed names checked above.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    QDialog::accept();
}

void CFileDialogEncrypt::TrackTypedNames()
{
    auto* pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* pList = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (pEdit == nullptr || pList == nullptr || pList->selectionModel() == nullptr)
        return;
    // The dialog copies the highlighted names into the name box whenever the highlight changes;
    // those copies are not typed names. Its handler is put between two of ours, which tell when
    // it runs.
    QItemSelectionModel* pSelection = pList->selectionModel();
    const char* const signal = SIGNAL(selectionChanged(QItemSelection, QItemSelection));
    const char* const slot = SLOT(_q_selectionChanged());
    const bool bMoved = disconnect(pSelection, signal, this, slot);
    connect(pSelection, &QItemSelectionModel::selectionChanged, this,
            [this] { m_bCopyingSelection = true; });
    if (bMoved)
        connect(pSelection, signal, this, slot);
    connect(pSelection, &QItemSelectionModel::selectionChanged, this,
            [this] { m_bCopyingSelection = false; });
    connect(pEdit, &QLineEdit::textChanged, this,
            [this](const QString& text)
            {
                if (!m_bCopyingSelection)
                    m_strTyped = text;
            });
    // Files the user picks in the list (either view) are the choice instead.
    for (auto* pView : findChildren<QAbstractItemView*>())
    {
        if (pView->objectName() == QLatin1String("listView") ||
            pView->objectName() == QLatin1String("treeView"))
            connect(pView, &QAbstractItemView::pressed, this, [this] { m_strTyped.clear(); });
    }
}

void CFileDialogEncrypt::showEvent(QShowEvent* pEvent)
{
    QFileDialog::showEvent(pEvent);
    OnInitDialog();
}

void CFileDialogEncrypt::OnInitDialog()
{
    setLabelText(QFileDialog::Accept,
                 m_nMode == 1 ? QStringLiteral("Encrypt...") : QStringLiteral("Decrypt..."));
    if (QComboBox* pCombo = FileTypeCombo())
        ApplyFilter(pCombo->currentIndex());
}
