// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CPasswordRunState;
class CScrivelDoc;
class IUserInteraction;
class QStatusBar;
class QString;
class QWidget;

// What the batch commands need from the application: the user, the main window with its status
// bar, and the documents (Group Text File Encode opens each file as a document of the editor).
class IBatchHost
{
public:
    virtual ~IBatchHost() = default;

    virtual IUserInteraction& UserInteraction() = 0;
    // What the run's password dialogs share (the remembered password, the last choices).
    virtual CPasswordRunState& PasswordRunState() = 0;
    // Owner of the folder browser; while a batch runs it takes no input but Esc.
    virtual QWidget* MainWindow() = 0;
    // Where the progress of a batch shows.
    virtual QStatusBar* StatusBar() = 0;

    // The file of the active document window; empty when there is none or it has no file.
    virtual QString ActiveDocumentPath() = 0;
    // The document that has `path` open already, or null.
    virtual CScrivelDoc* FindOpenDocument(const QString& path) = 0;
    // Opens `path` as a document in its own window, or gives the document that has it open
    // already. Null when the document refused the file (the user has been told why). A batch
    // opens its files without putting them in the recent-file list.
    virtual CScrivelDoc* OpenDocument(const QString& path) = 0;
    // Closes every window of the document without asking to save it.
    virtual void CloseDocument(CScrivelDoc* pDoc) = 0;
    // While set, what the documents tell the user goes through `pUi` (the batch's notices);
    // null sends it to the user as before.
    virtual void RouteDocumentNotices(IUserInteraction* pUi) = 0;
};
