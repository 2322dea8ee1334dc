// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/doc_manager.h"

#include "documents/recovery_file.h"
#include "documents/scrivel_doc.h"
#include "shell/command_strings.h"
#include "shell/recent_file_list.h"

#include <QDir>
#include <QFileInfo>

CDocManager::CDocManager(IUserInteraction& ui, IDocumentPrompts& prompts, CRecentFileList& recent,
                         CPasswordRunState& passwords, QObject* parent)
    : QObject(parent), m_ui(ui), m_prompts(prompts), m_recent(recent), m_passwords(passwords)
{
}

CDocManager::~CDocManager()
{
    // Documents are children of the manager; they go before the user interaction they speak
    // through.
    qDeleteAll(findChildren<CScrivelDoc*>(QString(), Qt::FindDirectChildrenOnly));
}

QString CDocManager::NormalizedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath resolves links but is empty for a file that does not exist, so such a path
    // falls back to the cleaned absolute one: "docs/../a.vlt" from "/home/u" gives
    // "/home/u/a.vlt".
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

CScrivelDoc* CDocManager::CreateDocument()
{
    auto* pDoc = new CScrivelDoc(m_routed, m_prompts, m_passwords, this);
    connect(pDoc, &CDocument::PathUsed, this, &CDocManager::AddToRecentFiles);
    // The lambda captures this document, so its last view closing removes exactly it from the list
    // and deletes it.
    connect(pDoc, &CDocument::AllViewsClosed, this, [this, pDoc] { CloseDocument(pDoc); });
    // Emitted before the document is loaded or listed, so listeners also see documents that are
    // deleted right after when their load fails.
    emit DocumentCreated(pDoc);
    return pDoc;
}

CScrivelDoc* CDocManager::OpenRecoveredDocument(const CRecoveredDocument& recovered)
{
    const CRecoveryInfo& info = recovered.info;
    QString path = QString::fromStdString(info.strPath);
    QString title = QString::fromStdString(info.strTitle);
    // A recovered file whose path is already open is restored as an untitled copy: "/home/u/a.vlt"
    // gets the title "a.vlt (recovered)" and no path, so it is not tied to the open file's path.
    if (!path.isEmpty() && FindDocument(path) != nullptr)
    {
        title = QFileInfo(path).fileName();
        path.clear();
    }
    if (path.isEmpty())
        title = tr("%1 (recovered)").arg(title);
    CScrivelDoc* pDoc = CreateDocument();
    const std::string_view text = recovered.Text();
    // The recovered bytes are read as UTF-8, with the view's size passed explicitly rather than
    // relying on a terminator.
    pDoc->RestoreRecoveredText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                               path, title, info.format, info.eEncryptedLevel);
    m_documents.append(pDoc);
    if (m_pWindows)
        m_pWindows->CreateDocumentWindow(pDoc);
    return pDoc;
}

CScrivelDoc* CDocManager::OpenNewDocument()
{
    CScrivelDoc* pDoc = CreateDocument();
    if (!pDoc->OnNewDocument())
    {
        // A failed new document is deleted at once and never listed, and the untitled counter has
        // not yet advanced.
        delete pDoc;
        return nullptr;
    }
    // Numbers count up per manager and are never reused: "Scrivel1", then "Scrivel2", even after
    // the first is closed.
    pDoc->SetTitle(QString(kAppName) + QString::number(++m_nUntitledCount));
    m_documents.append(pDoc);
    if (m_pWindows)
        m_pWindows->CreateDocumentWindow(pDoc);
    return pDoc;
}

CScrivelDoc* CDocManager::FindDocument(const QString& path) const
{
    const QString normalized = NormalizedPath(path);
    for (CScrivelDoc* pDoc : m_documents)
    {
        // Documents without a path, new ones and recovered copies, never match; both sides are
        // normalized, so "a/../b.vlt" and "b.vlt" name the same file.
        if (!pDoc->PathName().isEmpty() && NormalizedPath(pDoc->PathName()) == normalized)
            return pDoc;
    }
    return nullptr;
}

CScrivelDoc* CDocManager::OpenDocumentFile(const QString& path, ERecentFile eRecent)
{
    const QString fullPath = NormalizedPath(path);
    // A file that is already open gets its window activated; no second copy is loaded.
    if (CScrivelDoc* pOpen = FindDocument(fullPath))
    {
        if (m_pWindows)
            m_pWindows->ActivateDocumentWindow(pOpen);
        return pOpen;
    }
    CScrivelDoc* pDoc = CreateDocument();
    if (!pDoc->OnOpenDocument(fullPath))
    {
        // After a failed load nothing is listed, added to the recent files or shown.
        delete pDoc;
        return nullptr;
    }
    pDoc->SetPathName(fullPath);
    m_documents.append(pDoc);
    // Only Add puts the file on the recent list.
    if (eRecent == ERecentFile::Add)
        AddToRecentFiles(fullPath);
    if (m_pWindows)
        m_pWindows->CreateDocumentWindow(pDoc);
    return pDoc;
}

CScrivelDoc* CDocManager::OpenDocumentFileForUser(const QString& path)
{
    // Checked before opening, as afterwards the document is always found: the password is asked
    // only for an encoded file that was newly loaded, not for one merely activated.
    const bool bWasOpen = FindDocument(path) != nullptr;
    CScrivelDoc* pDoc = OpenDocumentFile(path);
    if (pDoc != nullptr && !bWasOpen && pDoc->IsEncoded() && m_pWindows)
        m_pWindows->AskPasswordOfOpened(pDoc);
    return pDoc;
}

CScrivelDoc* CDocManager::OpenRecentFile(int index)
{
    // An index outside the list returns nullptr and leaves the list untouched.
    if (index < 0 || static_cast<size_t>(index) >= m_recent.Size())
        return nullptr;
    // The path is copied out first, since opening may add to the recent list.
    const QString path = QString::fromStdString(m_recent[static_cast<size_t>(index)]);
    CScrivelDoc* pDoc = OpenDocumentFileForUser(path);
    if (!pDoc)
    {
        // The entry may have moved meanwhile; remove it by its path.
        for (size_t i = 0; i < m_recent.Size(); ++i)
        {
            // Only the first entry with that path is removed.
            if (m_recent[i] == path.toStdString())
            {
                m_recent.Remove(i);
                break;
            }
        }
        // Emitted on every failed open, even when no entry matched.
        emit RecentFilesChanged();
    }
    return pDoc;
}

bool CDocManager::SaveAllModified()
{
    for (CScrivelDoc* pDoc : m_documents)
    {
        // Stops at the first document whose SaveModified returns false, so later ones are not
        // asked; an empty list gives true.
        if (!pDoc->SaveModified())
            return false;
    }
    return true;
}

void CDocManager::CloseDocument(CScrivelDoc* pDoc)
{
    // Removing from the list first makes a repeated call for the same document do nothing;
    // deleteLater waits for the event loop, as this is reached from the document's own
    // AllViewsClosed signal.
    if (m_documents.removeAll(pDoc) > 0)
        pDoc->deleteLater();
}

void CDocManager::AddToRecentFiles(const QString& path)
{
    // Reached both from explicit opens with Add and from each document's PathUsed signal.
    m_recent.Add(path.toStdString());
    emit RecentFilesChanged();
}
