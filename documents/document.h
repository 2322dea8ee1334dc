// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_prompts.h"
#include "documents/plain_text.h"
#include "documents/user_interaction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>

class QTimer;

// A document of the editor: its path, title, modified flag and text, and the open, save,
// save-as and close-query steps every document shares. The text lives in one QTextDocument that
// all views of the document show, so New Window gives a second view of the same text.
class CDocument : public QObject
{
    Q_OBJECT

public:
    CDocument(IUserInteraction& ui, IDocumentPrompts& prompts, QObject* parent = nullptr);
    ~CDocument() override;

    [[nodiscard]] QTextDocument* TextDocument() const { return m_pText; }
    // The editor's text: UTF-8, "\n" between lines, exactly as typed. While a load runs, the
    // part loaded so far (FinishLoading first for the whole).
    [[nodiscard]] std::string Text() const;
    // How the text document is laid out for the views.
    enum class ETextLayout
    {
        Lines, // the edit views' own line layout
        None,  // none: text that no edit view shows (an encoded document's noise), which would
               // otherwise be laid out whole as soon as it is set, being one long paragraph
    };
    void SetText(const std::string& utf8, ETextLayout eLayout = ETextLayout::Lines);
    void SetText(const QString& text, ETextLayout eLayout);
    [[nodiscard]] uint64_t TextLength() const;

    [[nodiscard]] const QString& PathName() const { return m_strPathName; }
    // Sets the full path and the title (the file name) it gives.
    void SetPathName(const QString& path);
    [[nodiscard]] const QString& Title() const { return m_strTitle; }
    void SetTitle(const QString& title);

    [[nodiscard]] bool IsModified() const;
    void SetModifiedFlag(bool bModified = true);

    // Views register themselves; a document lives while it has one.
    void AddView(QObject* pView);
    void RemoveView(QObject* pView);
    [[nodiscard]] int ViewCount() const { return static_cast<int>(m_views.size()); }
    [[nodiscard]] QObject* FirstView() const;
    [[nodiscard]] QList<QObject*> Views() const;

    virtual bool OnNewDocument();
    [[nodiscard]] virtual bool OnOpenDocument(const QString& path);
    [[nodiscard]] virtual bool OnSaveDocument(const QString& path);

    // A file's text larger than one piece goes into the text document a piece at a time from
    // the event loop once it has been opened, so that its window shows and paints at once. The
    // load is no edit: the document stays unmodified and undo does not lead back into it.
    [[nodiscard]] bool IsLoading() const { return m_nLoadEnd != 0; }
    // Puts the rest of a running load in at once: whatever reads, saves or encrypts the whole
    // text calls this first.
    void FinishLoading();
    // The size of a piece of a load, in the file's bytes; tests make it small.
    void SetLoadPieceBytes(size_t nBytes) { m_nLoadPieceBytes = nBytes; }
    static constexpr size_t kLoadPieceBytes = size_t{512} * 1024;
    // The close query: a modified document asks whether to save it first. False is Cancel (or a
    // save that failed).
    [[nodiscard]] bool SaveModified();
    // Saves under `path`, or through the Save As dialog when it is empty. On success the
    // document takes the new path when `bReplace`.
    [[nodiscard]] bool DoSave(const QString& path, bool bReplace = true);
    // Save: the known path, or Save As for a document that has none.
    [[nodiscard]] virtual bool DoFileSave();
    // The Save and Save As commands.
    virtual void OnFileSave();
    void OnFileSaveAs();

    [[nodiscard]] IUserInteraction& UserInteraction() const { return m_ui; }
    // True once the text came from a decryption: what is written of it is its owner's alone.
    [[nodiscard]] bool IsPrivateText() const { return m_ePlainAccess == EFileAccess::OwnerOnly; }
    [[nodiscard]] IDocumentPrompts& Prompts() const { return m_prompts; }

    // Saves from now on move a file with other bytes under the name to the Trash instead of
    // replacing it (a batch writes names the user did not type); TrashedOlder() then says where
    // the last one went, empty when none.
    void KeepReplacedFilesInTrash() { m_bKeepReplaced = true; }
    // The same for the next save that writes a file only.
    void KeepNextReplacedFileInTrash() { m_bKeepReplacedOnce = true; }
    [[nodiscard]] const std::string& TrashedOlder() const { return m_strTrashedOlder; }

    static constexpr const char* kSaveAsFilter =
        "Scrivel Files (*.vlt);;Text Files (*.txt);;All Files (*)";
    static constexpr const char* kDefaultExtension = ".vlt";

signals:
    void TitleChanged();
    void ModifiedChanged(bool bModified);
    // The document was opened from or saved as `path` (for the recent-file list).
    void PathUsed(const QString& path);
    // The last view has gone: the document is closed.
    void AllViewsClosed();
    // A load has put in this part of the text, in percent of its bytes; it has ended.
    void LoadProgress(int nPercent);
    void LoadFinished();

protected:
    // The file's bytes, or false after telling the user why it could not be read.
    [[nodiscard]] bool ReadWholeFile(const QString& path, std::string& bytes);
    // Who may read and write a file that is saved.
    enum class EFileAccess
    {
        AsBefore,  // the permission bits of the file it replaces; a new file as the umask allows
        OwnerOnly, // 0600, also when it replaces a file that allowed more
    };
    // Writes the bytes atomically. The file never exists with wider permission bits than it is
    // left with. After KeepReplacedFilesInTrash, a file with other bytes under the name goes to
    // the Trash instead of being replaced.
    [[nodiscard]] bool WriteWholeFile(const QString& path, const std::string& bytes,
                                      EFileAccess access = EFileAccess::AsBefore);

    CPlainTextFormat m_format;
    // How the plain text is saved: OwnerOnly once it came from a decryption.
    EFileAccess m_ePlainAccess = EFileAccess::AsBefore;
    // Bytes of the file read as text by the last OnOpenDocument (up to its first zero byte).
    uint64_t m_nTextBytesRead = 0;

private:
    // Puts the next piece of the running load into the text document.
    void LoadNextPiece();
    // Ends a load, finished or not, and frees what remained of it.
    void EndLoading();

    IUserInteraction& m_ui;
    IDocumentPrompts& m_prompts;
    bool m_bKeepReplaced = false;
    bool m_bKeepReplacedOnce = false;
    std::string m_strTrashedOlder;
    QTextDocument* m_pText = nullptr;
    bool m_bLineLayout = true;
    QString m_strPathName;
    QString m_strTitle;
    QList<QPointer<QObject>> m_views;
    // The running load: the file's text bytes, the next piece's start and the end (0: none).
    std::string m_strLoadBytes;
    size_t m_nLoadNext = 0;
    size_t m_nLoadEnd = 0;
    size_t m_nLoadPieceBytes = kLoadPieceBytes;
    QTimer* m_pLoadTimer = nullptr;
    // Putting a loaded text in marks the text document modified until it is told otherwise;
    // the document itself never passes that on.
    bool m_bQuietLoad = false;
};
