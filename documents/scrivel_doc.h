#pragma once

#include "document.h"

#include <string>

// The editor's document. Plain text now; the text cipher record and the encoded state plug in
// at the marked places (IsEncoded, LoadCodeString, StoreCodeString).
class CScrivelDoc : public CDocument
{
    Q_OBJECT

public:
    CScrivelDoc(IUserInteraction& ui, IDocumentPrompts& prompts, QObject* parent = nullptr);

    bool OnNewDocument() override;
    [[nodiscard]] bool OnOpenDocument(const QString& path) override;
    [[nodiscard]] bool OnSaveDocument(const QString& path) override;
    void OnFileSave() override;

    // Encoded exactly when the document's text cipher record holds cipher text. There is no
    // record yet, so every document is plain.
    bool IsEncoded() const { return false; }

    // A path names an encrypted text document when it contains ".vlt" anywhere (case-sensitive).
    static bool IsEncryptedName(const std::string& path);

private:
    // Loading and storing of the text cipher record for encrypted names; added with the record.
    [[nodiscard]] bool LoadCodeString(const QString& path);
    [[nodiscard]] bool StoreCodeString(const QString& path);
    // The open checks made once the file has been read as text: false refuses the file.
    [[nodiscard]] bool CheckOpenedFile(const QString& path, bool bFrameworkOpenOk);

    uint64_t m_nLoadedTextBytes = 0;
};
