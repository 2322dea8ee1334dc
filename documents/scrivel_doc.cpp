// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/scrivel_doc.h"
#include "documents/crypt_messages.h"

#include "cipher/vlt_file.h"
#include "documents/document_texts.h"
#include "documents/encoded_display.h"
#include "platform/atomic_file.h"
#include "platform/text_bytes.h"

#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString NoiseText(std::string_view noise)
{
    const std::u16string shown = NoiseDisplayText(noise);
    return QString(reinterpret_cast<const QChar*>(shown.data()),
                   static_cast<qsizetype>(shown.size()));
}

// The bytes a record encrypts, with the cipher's terminator; the room for it is there from the
// start, since a secret buffer must never be reallocated.
CSecretString TerminatedForRecord(const CSecretString& plain)
{
    CSecretString buffer;
    buffer.str().reserve(plain.size() + 1);
    buffer.str().assign(plain.str());
    buffer.str().push_back('\0');
    return buffer;
}
} // namespace

CScrivelDoc::CScrivelDoc(IUserInteraction& ui, IDocumentPrompts& prompts,
                         CPasswordRunState& passwords, QObject* parent)
    : CDocument(ui, prompts, parent), m_passwords(passwords)
{
}

bool CScrivelDoc::IsEncryptedName(const std::string& path)
{
    return IsEncryptedTextName(path);
}

bool CScrivelDoc::OnNewDocument()
{
    m_nLoadedTextBytes = 0;
    return CDocument::OnNewDocument();
}

bool CScrivelDoc::OnOpenDocument(const QString& path)
{
    m_nLoadedTextBytes = 0;
    if (IsEncryptedName(path.toStdString()))
        return OpenEncryptedDocument(path);
    // A file that could not be read has been refused with its reason already.
    if (!CDocument::OnOpenDocument(path))
        return false;
    m_nLoadedTextBytes = m_nTextBytesRead;
    return CheckOpenedFile(path);
}

bool CScrivelDoc::OpenEncryptedDocument(const QString& path)
{
    const std::string fullPath = path.toStdString();
    const CVltFileResult result = ReadVltFile(fullPath, m_codeString);
    if (result.eError == EVltFileError::Record)
    {
        // A record without all its words is never shown as decryptable: the load left it empty
        // and the document does not open.
        if (result.eRecord == ECodeStringStatus::NoMemoryToLoad)
            UserInteraction().ShowMessage(kLoadMemoryShortageText);
        else
            UserInteraction().ShowNotice(FileNameForMessages(fullPath) + ": " +
                                         CodeStringMessage(result.eRecord));
        return false;
    }
    if (!result.Ok())
    {
        UserInteraction().ShowMessage(VltFileMessage(fullPath, result));
        return false;
    }
    if (!IsEncoded())
        return CheckOpenedFile(path);
    try
    {
        ReplaceText(NoiseText(MakeNoiseText(m_codeString.GetCount(), m_clock())));
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CScrivelDoc::CheckOpenedFile(const QString& path)
{
    const std::string name = FileNameForMessages(path.toStdString());
    // The length of the text as read, in the file's own bytes (line breaks as they are there).
    const uint64_t nText = m_nLoadedTextBytes;
    bool bResult = true;
    struct stat st
    {
    };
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
    if (!IsEncoded() && SavesEncrypted() && bEncryptedName)
        return SaveTextEncrypted(path);
    if (!IsEncoded() && bEncryptedName)
    {
        UserInteraction().ShowNotice(kEncryptBeforeSavingNotice);
        return false;
    }
    if (IsEncoded())
        return SaveEncodedDocument(path);
    if (!CDocument::OnSaveDocument(path))
        return false;
    // Saved under a plain name (a Save As the user typed): from now on a plain text file.
    ForgetSavePassword();
    m_eEncryptedLevel.reset();
    return true;
}

bool CScrivelDoc::KeepPasswordForSave(const CSecretString& password, ELevel level)
{
    ForgetSavePassword();
    CLockedBuffer kept(std::max<size_t>(password.size(), 1));
    if (!kept)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
    std::copy(password.str().begin(), password.str().end(), kept.data());
    try
    {
        if (level == ELevel::Strong)
            m_pResaveKeys = std::make_unique<strong::CKeys>(password.str(), m_strongKdf);
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
    m_resavePassword = std::move(kept);
    m_nResavePasswordSize = password.size();
    m_eResaveLevel = level;
    m_eEncryptedLevel = level;
    m_eResave = EResave::Keyed;
    return true;
}

void CScrivelDoc::RequirePasswordForSave(ELevel level)
{
    ForgetSavePassword();
    m_eResaveLevel = level;
    m_eEncryptedLevel = level;
    m_eResave = EResave::NeedsPassword;
}

void CScrivelDoc::ForgetSavePassword()
{
    m_eResave = EResave::None;
    m_resavePassword = CLockedBuffer();
    m_nResavePasswordSize = 0;
    m_pResaveKeys.reset();
}

bool CScrivelDoc::SaveTextEncrypted(const QString& path)
{
    if (m_eResave == EResave::NeedsPassword)
    {
        std::optional<IDocumentPrompts::SNewPassword> answer =
            Prompts().AskNewPassword(m_eResaveLevel);
        if (!answer || !KeepPasswordForSave(answer->password, answer->eLevel))
            return false;
    }
    FinishLoading();
    CWaitCursor wait(UserInteraction());
    try
    {
        CPlainTextFormat format = m_format;
        const CSecretString text(Text());
        const CSecretString plain(EncodePlainText(text.str(), format));
        const size_t length = plain.size();
        CSecretString buffer = TerminatedForRecord(plain);
        // A record of its own: the document keeps showing its text and stays unencoded.
        CCodeString record(LevelValue(m_eResaveLevel));
        const int64_t seconds = m_clock();
        const std::string_view password(reinterpret_cast<const char*>(m_resavePassword.data()),
                                        m_nResavePasswordSize);
        const ECodeStringStatus status = record.Encrypt(
            password, {buffer.str().data(), length}, format.eEncoding,
            [seconds] { return seconds; }, m_pResaveKeys.get());
        if (status != ECodeStringStatus::Ok)
        {
            UserInteraction().ShowMessage(CodeStringMessage(status));
            return false;
        }
        std::string bytes;
        record.StoreTo(bytes);
        if (!WriteWholeFile(path, bytes,
                            record.IsStrong() ? EFileAccess::OwnerOnly : EFileAccess::AsBefore))
            return false;
        m_format = format;
        SetModifiedFlag(false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
}

void CScrivelDoc::RestoreRecoveredText(const QString& utf8, const QString& path,
                                       const QString& title, const CPlainTextFormat& format,
                                       std::optional<ELevel> encryptedLevel)
{
    (void)OnNewDocument();
    if (path.isEmpty())
        SetTitle(title);
    else
        SetPathName(path);
    m_format = format;
    SetText(utf8, ETextLayout::Lines);
    TextDocument()->clearUndoRedoStacks();
    if (encryptedLevel)
    {
        RequirePasswordForSave(*encryptedLevel);
        m_ePlainAccess = EFileAccess::OwnerOnly;
    }
    // An unsaved change, as it was when the editor stopped.
    SetModifiedFlag(true);
}

bool CScrivelDoc::SaveEncodedDocument(const QString& path)
{
    const std::string chosen = path.toStdString();
    if (IsEncryptedName(chosen))
    {
        if (!StoreCodeString(path))
            return false;
        SetModifiedFlag(false);
        return true;
    }
    // A plain name: the record goes into the .vlt beside it, and nothing of the plain text is
    // left under the chosen name. The record is complete on disk before that name is removed.
    const std::string vltPath = VltPathFor(chosen);
    if (!StoreCodeString(QString::fromStdString(vltPath)))
        return false;
    if (::unlink(chosen.c_str()) != 0 && errno != ENOENT)
    {
        const std::string reason = std::strerror(errno);
        UserInteraction().ShowMessage("The encrypted document was saved as " + vltPath + ", but " +
                                      chosen + " could not be removed.\r\n" + reason + ".");
        return false;
    }
    (void)SyncFolder(FolderOf(chosen));
    SetModifiedFlag(false);
    return true;
}

bool CScrivelDoc::StoreCodeString(const QString& path)
{
    std::string bytes;
    try
    {
        m_codeString.StoreTo(bytes);
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
    // A Strong record is its owner's alone, whatever the file it replaces allowed.
    return WriteWholeFile(path, bytes,
                          m_codeString.IsStrong() ? EFileAccess::OwnerOnly : EFileAccess::AsBefore);
}

void CScrivelDoc::OnFileSave()
{
    const std::string path = PathName().toStdString();
    if (!path.empty() && !IsEncryptedName(path) && IsEncoded())
        SetPathName(QString::fromStdString(VltPathFor(path)));
    CDocument::OnFileSave();
}

void CScrivelDoc::ReplaceText(const std::string& utf8)
{
    ReplaceText(QString::fromStdString(utf8));
}

void CScrivelDoc::ReplaceText(const QString& text)
{
    const bool bModified = IsModified();
    emit TextReplacing();
    // Views show the noise of an encoded document through a view of their own.
    SetText(text, IsEncoded() ? ETextLayout::None : ETextLayout::Lines);
    TextDocument()->clearUndoRedoStacks();
    SetModifiedFlag(bModified);
    emit TextReplaced();
}

bool CScrivelDoc::EncryptText(const CSecretString& password, ELevel level, strong::CKeys* keys)
{
    FinishLoading();
    try
    {
        CPlainTextFormat format = m_format;
        const CSecretString text(Text());
        const CSecretString plain(EncodePlainText(text.str(), format));
        const size_t length = plain.size();
        CSecretString buffer = TerminatedForRecord(plain);

        const int64_t seconds = m_clock();
        m_codeString.SetLevel(LevelValue(level));
        std::optional<strong::CKeys> ownKeys;
        if (level == ELevel::Strong && keys == nullptr)
            keys = &ownKeys.emplace(password.str(), m_strongKdf);
        const ECodeStringStatus status = m_codeString.Encrypt(
            password.str(), {buffer.str().data(), length}, format.eEncoding,
            [seconds] { return seconds; }, level == ELevel::Strong ? keys : nullptr);
        if (status != ECodeStringStatus::Ok)
        {
            UserInteraction().ShowMessage(CodeStringMessage(status));
            return false;
        }
        // The text ends at its first zero byte, as the cipher reads it.
        std::string noise(buffer.str().data(), m_codeString.GetCount());
        HidePlainCharacters(noise, plain.str());
        m_format = format;
        // The record encrypted now is what Save writes.
        ForgetSavePassword();
        ReplaceText(NoiseText(noise));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
}

bool CScrivelDoc::DecryptText(const CSecretString& password)
{
    const uint32_t count = m_codeString.GetCount();
    // A Strong record of an empty text is still a record to open.
    if (count == 0 && !m_codeString.IsStrong())
        return true;
    try
    {
        CSecretString buffer;
        buffer.str().resize(static_cast<size_t>(count) + 1);
        const ELevel level = m_codeString.Level();
        const ECodeStringStatus status = m_codeString.Decrypt(password.str(), buffer.str());
        if (status != ECodeStringStatus::Ok)
        {
            // Only the Strong level detects a wrong password; its record is kept whole, so the
            // noise stays and another attempt can follow.
            UserInteraction().ShowNotice(CodeStringMessage(status));
            return false;
        }
        m_eDecryptedFromLevel = level;
        CDecodedText decoded =
            DecodeDecryptedText(std::string_view(buffer.str().data(), count), m_format);
        const CSecretString utf8(std::move(decoded.strUtf8));
        m_format = decoded.format;
        m_eEncryptedLevel = level;
        ReplaceText(utf8.str());
        // Decrypted text is saved for its owner alone, at every level.
        m_ePlainAccess = EFileAccess::OwnerOnly;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        UserInteraction().ShowMessage(kMemoryShortageText);
        return false;
    }
}

bool CScrivelDoc::EncryptAndSaveAsVlt(const CSecretString& password, ELevel level)
{
    if (PathName().isEmpty() || !EncryptText(password, level))
        return false;
    return DoSave(QString::fromStdString(VltPathFor(PathName().toStdString())));
}
