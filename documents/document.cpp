// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document.h"

#include "platform/atomic_file.h"
#include "platform/byte_span.h"
#include "platform/keeping_commit.h"

#include <QFileInfo>
#include <QPlainTextDocumentLayout>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ErrorText(int error)
{
    return std::strerror(error);
}

// The name a file is written under: the target of a symbolic link, so that saving through a
// link updates the file it points to instead of replacing the link.
std::string WriteTargetOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
    {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target.toStdString();
    }
    return path.toStdString();
}
} // namespace

CDocument::CDocument(IUserInteraction& ui, IDocumentPrompts& prompts, QObject* parent)
    : QObject(parent), m_ui(ui), m_prompts(prompts), m_pText(new QTextDocument(this))
{
    m_pText->setDocumentLayout(new QPlainTextDocumentLayout(m_pText));
    connect(m_pText, &QTextDocument::modificationChanged, this,
            [this](bool bModified)
            {
                if (!m_bQuietLoad)
                    emit ModifiedChanged(bModified);
            });
    m_pLoadTimer = new QTimer(this);
    m_pLoadTimer->setInterval(0);
    connect(m_pLoadTimer, &QTimer::timeout, this, &CDocument::LoadNextPiece);
}

CDocument::~CDocument() = default;

std::string CDocument::Text() const
{
    // Block by block rather than toPlainText(), which turns no-break spaces into spaces.
    std::string text;
    for (QTextBlock block = m_pText->begin(); block.isValid(); block = block.next())
    {
        if (block != m_pText->begin())
            text.push_back('\n');
        text += block.text().toStdString();
    }
    return text;
}

void CDocument::SetText(const std::string& utf8, ETextLayout eLayout)
{
    SetText(QString::fromStdString(utf8), eLayout);
}

void CDocument::SetText(const QString& text, ETextLayout eLayout)
{
    EndLoading();
    const bool bLines = eLayout == ETextLayout::Lines;
    if (bLines != m_bLineLayout)
    {
        // Emptied first, so that the new layout has nothing to lay out yet.
        m_pText->clear();
        m_pText->setDocumentLayout(bLines ? new QPlainTextDocumentLayout(m_pText) : nullptr);
        m_bLineLayout = bLines;
    }
    m_pText->setPlainText(text);
}

uint64_t CDocument::TextLength() const
{
    return Text().size();
}

void CDocument::SetPathName(const QString& path)
{
    m_strPathName = path;
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetTitle(const QString& title)
{
    if (m_strTitle == title)
        return;
    m_strTitle = title;
    emit TitleChanged();
}

bool CDocument::IsModified() const
{
    return m_pText->isModified();
}

void CDocument::SetModifiedFlag(bool bModified)
{
    m_pText->setModified(bModified);
}

void CDocument::AddView(QObject* pView)
{
    m_views.append(pView);
}

void CDocument::RemoveView(QObject* pView)
{
    const bool bHadViews = !m_views.isEmpty();
    m_views.removeAll(pView);
    m_views.removeAll(nullptr);
    if (bHadViews && m_views.isEmpty())
        emit AllViewsClosed();
}

QObject* CDocument::FirstView() const
{
    return m_views.isEmpty() ? nullptr : m_views.first();
}

QList<QObject*> CDocument::Views() const
{
    QList<QObject*> views;
    for (const QPointer<QObject>& pView : m_views)
    {
        if (pView)
            views.append(pView);
    }
    return views;
}

bool CDocument::OnNewDocument()
{
    EndLoading();
    m_pText->clear();
    m_format = CPlainTextFormat{};
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    // Opening is no edit: the modified flag the text document sets meanwhile is not passed on.
    const QScopedValueRollback quiet(m_bQuietLoad, true);
    SetText(QString(), ETextLayout::Lines);
    const std::string_view text = TextPartOf(bytes);
    m_format = ScanPlainText(text);
    m_nTextBytesRead = text.size();
    bytes.resize(text.size());
    m_strLoadBytes = std::move(bytes);
    m_nLoadNext = 0;
    m_nLoadEnd = m_strLoadBytes.size();
    if (m_nLoadEnd != 0)
    {
        // Without undo while it loads: the load is not an edit to undo.
        m_pText->setUndoRedoEnabled(false);
        // The first piece goes in before any view shows the text: later pieces then go in
        // after the views' cursors, which stay at the start of the text.
        LoadNextPiece();
        if (IsLoading())
            m_pLoadTimer->start();
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::LoadNextPiece()
{
    if (!IsLoading())
        return;
    const std::string_view text(m_strLoadBytes);
    const size_t end = PlainTextPieceEnd(text, m_nLoadNext, m_nLoadPieceBytes, m_format.eEncoding);
    std::string utf8;
    DecodePlainTextPiece(text.substr(m_nLoadNext, end - m_nLoadNext), m_format.eEncoding, utf8);
    {
        const QScopedValueRollback quiet(m_bQuietLoad, true);
        QTextCursor cursor(m_pText);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromStdString(utf8));
        SetModifiedFlag(false);
    }
    m_nLoadNext = end;
    if (m_nLoadNext < m_nLoadEnd)
    {
        emit LoadProgress(static_cast<int>(m_nLoadNext * 100 / m_nLoadEnd));
        return;
    }
    EndLoading();
    emit LoadFinished();
}

void CDocument::FinishLoading()
{
    if (!IsLoading())
        return;
    CWaitCursor wait(m_ui);
    while (IsLoading())
        LoadNextPiece();
}

void CDocument::EndLoading()
{
    if (!IsLoading())
        return;
    m_pLoadTimer->stop();
    std::string().swap(m_strLoadBytes);
    m_nLoadNext = m_nLoadEnd = 0;
    m_pText->setUndoRedoEnabled(true);
}

bool CDocument::OnSaveDocument(const QString& path)
{
    // Never part of a text: a save waits for the load to end.
    FinishLoading();
    const std::string bytes = EncodePlainText(Text(), m_format);
    if (!WriteWholeFile(path, bytes, m_ePlainAccess))
        return false;
    SetModifiedFlag(false);
    return true;
}

bool CDocument::ReadWholeFile(const QString& path, std::string& bytes)
{
    const std::string name = path.toStdString();
    // Without O_NONBLOCK, opening a FIFO waits for a writer, and the whole editor with it; only
    // a regular file is read, and its reads are made blocking again once that is known.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {
    };
    int error = 0;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0)
    {
        if (fd >= 0)
            ::close(fd);
        m_ui.ShowMessage("Cannot open " + name + ".\r\n" + ErrorText(error) + ".");
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int readError = errno;
            ::close(fd);
            m_ui.ShowMessage("Cannot read " + name + ".\r\n" + ErrorText(readError) + ".");
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool CDocument::WriteWholeFile(const QString& path, const std::string& bytes, EFileAccess access)
{
    const std::string target = WriteTargetOf(path);
    mode_t mode = 0666;
    struct stat st
    {
    };
    if (access == EFileAccess::OwnerOnly)
        mode = 0600;
    else if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    CAtomicFile file;
    // A save that fails leaves no copy of the text in the file system's free blocks.
    file.ZeroOnDiscard();
    m_strTrashedOlder.clear();
    bool bOk = file.Open(target, mode).Ok() && file.Write(AsBytes(bytes)).Ok() &&
               (mode == 0666 || ::fchmod(file.Descriptor(), mode) == 0);
    int error = 0;
    if (bOk && (m_bKeepReplaced || m_bKeepReplacedOnce))
    {
        bOk = CommitKeepingOlder(file, &m_strTrashedOlder) != EKeepingCommit::Failed;
        error = bOk ? 0 : errno;
        m_bKeepReplacedOnce = m_bKeepReplacedOnce && !bOk;
    }
    else if (bOk)
        bOk = file.Commit().Ok();
    if (!bOk)
    {
        if (error == 0)
            error = file.Error() != 0 ? file.Error() : errno;
        m_ui.ShowMessage("Cannot save " + path.toStdString() + ".\r\n" + ErrorText(error) + ".");
    }
    return bOk;
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    switch (m_prompts.AskSaveChanges(m_strTitle))
    {
    case IDocumentPrompts::ESaveChanges::Cancel:
        return false;
    case IDocumentPrompts::ESaveChanges::No:
        return true;
    case IDocumentPrompts::ESaveChanges::Yes:
        break;
    }
    return DoFileSave();
}

bool CDocument::DoSave(const QString& path, bool bReplace)
{
    QString target = path;
    if (target.isEmpty())
    {
        QString suggested = m_strPathName;
        if (suggested.isEmpty())
        {
            suggested = m_strTitle;
            if (!suggested.contains('.'))
                suggested += kDefaultExtension;
        }
        target = m_prompts.AskSaveAsPath(suggested);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    if (bReplace)
    {
        SetPathName(target);
        emit PathUsed(target);
    }
    return true;
}

bool CDocument::DoFileSave()
{
    // A read-only file (owner write bit clear) is saved through Save As.
    if (!m_strPathName.isEmpty())
    {
        const QFileInfo info(m_strPathName);
        if (!info.exists() || (info.permissions() & QFileDevice::WriteOwner))
            return DoSave(m_strPathName);
    }
    return DoSave(QString());
}

void CDocument::OnFileSave()
{
    (void)DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    (void)DoSave(QString());
}
