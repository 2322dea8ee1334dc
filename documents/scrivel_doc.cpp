#include "scrivel_doc.h"

#include "document_texts.h"
#include "text_bytes.h"

#include <sys/stat.h>

CScrivelDoc::CScrivelDoc(IUserInteraction& ui, IDocumentPrompts& prompts, QObject* parent)
    : CDocument(ui, prompts, parent)
{
}

bool CScrivelDoc::IsEncryptedName(const std::string& path)
{
    return path.find(".vlt") != std::string::npos;
}

bool CScrivelDoc::OnNewDocument()
{
    m_nLoadedTextBytes = 0;
    return CDocument::OnNewDocument();
}

bool CScrivelDoc::OnOpenDocument(const QString& path)
{
    m_nLoadedTextBytes = 0;
    bool bOk = false;
    if (IsEncryptedName(path.toStdString()))
    {
        bOk = LoadCodeString(path);
    }
    else
    {
        bOk = CDocument::OnOpenDocument(path);
        if (bOk)
            m_nLoadedTextBytes = m_nTextBytesRead;
    }
    return CheckOpenedFile(path, bOk);
}

bool CScrivelDoc::CheckOpenedFile(const QString& path, bool bFrameworkOpenOk)
{
    const std::string name = FileNameForMessages(path.toStdString());
    if (!bFrameworkOpenOk)
    {
        UserInteraction().ShowNotice(TextLength() == 0 ? TooLargeFileNotice(name)
                                                       : UnreadableTextFileNotice(name));
        return false;
    }
    // The length of the text as read, in the file's own bytes (line breaks as they are there).
    const uint64_t nText = m_nLoadedTextBytes;
    bool bResult = true;
    struct stat st{};
    // A file that cannot be looked at again skips the length check.
    if (::stat(path.toStdString().c_str(), &st) == 0)
    {
        if (CheckOpenedText(static_cast<uint64_t>(st.st_size), nText).bNotText)
        {
            UserInteraction().ShowNotice(NotTextFileNotice(name));
            bResult = false;
        }
    }
    if (CheckOpenedText(0, nText).bEmpty)
    {
        UserInteraction().ShowNotice(EmptyFileNotice(name));
        return false;
    }
    return bResult;
}

bool CScrivelDoc::OnSaveDocument(const QString& path)
{
    const bool bEncryptedName = IsEncryptedName(path.toStdString());
    if (!IsEncoded() && bEncryptedName)
    {
        UserInteraction().ShowNotice(kEncryptBeforeSavingNotice);
        return false;
    }
    if (IsEncoded())
        return StoreCodeString(path);
    return CDocument::OnSaveDocument(path);
}

void CScrivelDoc::OnFileSave()
{
    // An encoded document read from a plain name is saved under the name with ".vlt"; added
    // with the text cipher record.
    CDocument::OnFileSave();
}

bool CScrivelDoc::LoadCodeString(const QString&)
{
    // Until the record exists an encrypted name loads nothing: the view's text stays empty and
    // the open checks refuse the file.
    return true;
}

bool CScrivelDoc::StoreCodeString(const QString&) { return false; }
