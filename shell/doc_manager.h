// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <QList>
#include <QObject>
#include <QString>

class CPasswordRunState;
class CRecentFileList;
class CRecoveredDocument;
class CScrivelDoc;
class IDocumentPrompts;
class IUserInteraction;

// What the document layer needs from the main window.
class IDocumentWindows
{
public:
    virtual ~IDocumentWindows() = default;
    // A new document window with a view of the document, shown and active.
    virtual void CreateDocumentWindow(CScrivelDoc* pDoc) = 0;
    // Brings the document's first window to the front.
    virtual void ActivateDocumentWindow(CScrivelDoc* pDoc) = 0;
    // An encrypted document the user has just opened: its password is asked for at once.
    virtual void AskPasswordOfOpened(CScrivelDoc* /*pDoc*/) {}
};

// The open documents: one per path, opened, created and closed here, with the recent-file list
// kept up to date. Stands in for the document template of the framework the editor was first
// written on.
class CDocManager : public QObject
{
    Q_OBJECT

public:
    // `passwords`, what the run's password dialogs share, goes to every document.
    CDocManager(IUserInteraction& ui, IDocumentPrompts& prompts, CRecentFileList& recent,
                CPasswordRunState& passwords, QObject* parent = nullptr);
    ~CDocManager() override;

    void SetWindows(IDocumentWindows* pWindows) { m_pWindows = pWindows; }

    // A new, empty, untitled document in its own window.
    CScrivelDoc* OpenNewDocument();
    // Whether opening a file puts it in the recent-file list.
    enum class ERecentFile
    {
        Add,
        Leave, // a batch's file: the list keeps what the user opened and saved
    };
    // Opens a file in a new window, or activates the window of the document that already has
    // it open. Nullptr when the file was refused (the user has been told why).
    CScrivelDoc* OpenDocumentFile(const QString& path, ERecentFile eRecent = ERecentFile::Add);
    // While set, what the documents tell the user goes through `pUi`; null: to the user.
    void RouteNotices(IUserInteraction* pUi) { m_routed.m_pRoute = pUi; }
    // Opens a file the user asked for (command line, Open, a drop, a second start, the recent
    // files): as OpenDocumentFile, and an encrypted document just opened asks for its password.
    CScrivelDoc* OpenDocumentFileForUser(const QString& path);
    // Opens an entry of the recent-file list; an entry that cannot be opened leaves the list.
    CScrivelDoc* OpenRecentFile(int index);

    // A document put back from a recovery file, in a window of its own, with its text as an
    // unsaved change. One whose file is open already comes back untitled, "name (recovered)".
    CScrivelDoc* OpenRecoveredDocument(const CRecoveredDocument& recovered);

    [[nodiscard]] CScrivelDoc* FindDocument(const QString& path) const;
    [[nodiscard]] const QList<CScrivelDoc*>& Documents() const { return m_documents; }

    // The close query for every modified document; false when the user cancelled.
    [[nodiscard]] bool SaveAllModified();
    // Forgets a document whose last window has closed.
    void CloseDocument(CScrivelDoc* pDoc);

    // The form in which paths are compared: absolute, cleaned, symbolic links resolved.
    static QString NormalizedPath(const QString& path);

signals:
    void RecentFilesChanged();
    // Every document, as soon as it is made (before it is opened or filled).
    void DocumentCreated(CScrivelDoc* pDoc);

private:
    CScrivelDoc* CreateDocument();
    void AddToRecentFiles(const QString& path);

    // The user as every document reaches it: straight, or through a batch's notices.
    class CRoutedUserInteraction : public IUserInteraction
    {
    public:
        explicit CRoutedUserInteraction(IUserInteraction& ui) : m_ui(ui) {}
        [[nodiscard]] IUserInteraction& Target() const { return m_pRoute ? *m_pRoute : m_ui; }
        void ShowNotice(const std::string& text) override { Target().ShowNotice(text); }
        void ShowMessage(const std::string& text) override { Target().ShowMessage(text); }
        void SetStatusText(const std::string& text) override { Target().SetStatusText(text); }
        void BeginWaitCursor() override { Target().BeginWaitCursor(); }
        void EndWaitCursor() override { Target().EndWaitCursor(); }
        bool AskYesNo(const std::string& text) override { return Target().AskYesNo(text); }

        IUserInteraction& m_ui;
        IUserInteraction* m_pRoute = nullptr;
    };

    IUserInteraction& m_ui;
    CRoutedUserInteraction m_routed{m_ui};
    IDocumentPrompts& m_prompts;
    CRecentFileList& m_recent;
    CPasswordRunState& m_passwords;
    IDocumentWindows* m_pWindows = nullptr;
    QList<CScrivelDoc*> m_documents;
    int m_nUntitledCount = 0;
};
