// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_recovery.h"

#include "documents/recovery_key_store.h"
#include "documents/recovery_texts.h"
#include "documents/scrivel_doc.h"
#include "documents/user_interaction.h"
#include "platform/secure_buffer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The largest recovery file read at start.
constexpr off_t kMostRecoveryBytes = off_t{1} << 30;

// UTF-8 of UTF-16 text, unpaired surrogates as U+FFFD: first the size, then the bytes.
size_t Utf8Size(QStringView text)
{
    // Counts the UTF-8 bytes that PutUtf8 writes for the same text. A pair of surrogates counts 4
    // and skips its low half. A lone surrogate counts 3, the size of the U+FFFD written in its
    // place. For example, "a", "é" and a surrogate pair give 1 + 2 + 4 = 7.
    size_t n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                 QChar::isLowSurrogate(text[i + 1].unicode()))
            n += 4, ++i;
        else
            n += 3;
    }
    return n;
}

// The caller must have room for Utf8Size(text) bytes at `p`. Returns the position just past the
// last byte written. For example, U+20AC becomes E2 82 AC.
uint8_t* PutUtf8(QStringView text, uint8_t* p)
{
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i].unicode();
        // A valid pair is joined into one code point above 0xFFFF. A surrogate without its partner
        // becomes U+FFFD, which takes the three-byte branch, as Utf8Size counted it.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x80)
            *p++ = static_cast<uint8_t>(c);
        else if (c < 0x800)
        {
            *p++ = static_cast<uint8_t>(0xC0 | (c >> 6));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *p++ = static_cast<uint8_t>(0xE0 | (c >> 12));
            *p++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        else
        {
            *p++ = static_cast<uint8_t>(0xF0 | (c >> 18));
            *p++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
    }
    return p;
}

// A block's text, wiped once it has been read: it is a copy of the document's.
class CBlockText
{
public:
    // Holds its own copy of the block's text, so the wipe in the destructor touches only this
    // copy.
    explicit CBlockText(const QTextBlock& block) : m_text(block.text()) {}
    ~CBlockText()
    {
        // Zeroes the UTF-16 units of the copy, size() times sizeof(QChar) bytes.
        if (!m_text.isEmpty())
            SecureZero(m_text.data(), static_cast<size_t>(m_text.size()) * sizeof(QChar));
    }
    CBlockText(const CBlockText&) = delete;
    CBlockText& operator=(const CBlockText&) = delete;
    [[nodiscard]] QStringView View() const { return m_text; }

private:
    QString m_text;
};

// The document's text as UTF-8 with "\n" between blocks, in locked memory.
CLockedBuffer TextInLockedMemory(QTextDocument& text, size_t& nSize)
{
    // Works in two passes. The first only sums sizes, so the locked buffer is allocated once at
    // its exact size. The second fills it. Each pass reads every block through a temporary
    // CBlockText, which is wiped at the end of its statement. Both passes must count the same way,
    // or the writes would run past the buffer.
    nSize = 0;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
    {
        // The separator goes before each block but the first. Blocks "a", "" and "b" give
        // "a\n\nb", 4 bytes.
        if (block != text.begin())
            ++nSize;
        nSize += Utf8Size(CBlockText(block).View());
    }
    // Empty text still gets a one-byte buffer, while nSize stays 0. Callers take the length from
    // nSize, not from the buffer.
    CLockedBuffer buffer(nSize == 0 ? 1 : nSize);
    // A failed allocation is returned as it is. SealNow tests it and shows the memory-shortage
    // message.
    if (!buffer)
        return buffer;
    uint8_t* p = buffer.data();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
    {
        if (block != text.begin())
            *p++ = '\n';
        p = PutUtf8(CBlockText(block).View(), p);
    }
    return buffer;
}

// The whole of a recovery file; false (errno set) when it cannot be read.
bool ReadRecoveryFile(const std::string& path, std::string& bytes)
{
    // O_NOFOLLOW refuses a symbolic link under the name. O_NONBLOCK keeps the open from waiting on
    // a FIFO, which fstat then turns away as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    int error = 0;
    // The error is kept apart from errno, so close cannot overwrite it before it is put back for
    // the caller.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (st.st_size > kMostRecoveryBytes)
        error = EFBIG;
    if (error != 0)
    {
        ::close(fd);
        errno = error;
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t nRead = 0;
    // An interrupted read is retried. End of file or any other error ends the loop, and the
    // function returns true with the bytes read so far.
    while (nRead < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + nRead, bytes.size() - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nRead += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(nRead);
    return true;
}

// Takes the part after the last '/', or the whole string when there is none. "/tmp/3.rec" gives
// "3.rec".
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

CDocumentRecovery::CDocumentRecovery(CRecoveryKeyStore& keys, std::string folder,
                                     IUserInteraction& ui, QObject* parent)
    : QObject(parent), m_keys(keys), m_strFolder(std::move(folder)), m_ui(ui)
{
    // With no folder, recovery is off from the start: nothing is sealed, and CollectOrphans offers
    // nothing.
    m_bActive = !m_strFolder.empty();
}

CDocumentRecovery::~CDocumentRecovery() = default;

void CDocumentRecovery::SetDelays(std::chrono::milliseconds idle, std::chrono::milliseconds longest)
{
    m_idle = idle;
    m_longest = longest;
}

void CDocumentRecovery::Watch(CScrivelDoc* pDoc)
{
    // Watching a document twice keeps its first number and connections, so no signal is handled
    // twice.
    if (m_watched.contains(pDoc))
        return;
    SWatched watched;
    // Numbers start at 1 and are never reused in a run. The session names each document's file by
    // its number.
    watched.nNumber = m_nNextNumber++;
    // The timers belong to the document and are deleted with it, which is why Forget does not stop
    // them.
    watched.pIdle = new QTimer(pDoc);
    watched.pIdle->setSingleShot(true);
    watched.pLongest = new QTimer(pDoc);
    watched.pLongest->setSingleShot(true);
    for (QTimer* pTimer : {watched.pIdle, watched.pLongest})
        connect(pTimer, &QTimer::timeout, this, [this, pDoc] { (void)SealNow(pDoc); });
    m_watched.insert(pDoc, watched);
    connect(pDoc->TextDocument(), &QTextDocument::contentsChanged, this,
            [this, pDoc] { OnChanged(pDoc); });
    // The document going back to unmodified, by a save or by undoing to its saved text, removes
    // its file.
    connect(pDoc, &CDocument::ModifiedChanged, this,
            [this, pDoc](bool bModified)
            {
                if (bModified)
                    OnChanged(pDoc);
                else
                    Remove(pDoc);
            });
    connect(pDoc, &CScrivelDoc::TextReplaced, this, [this, pDoc] { OnChanged(pDoc); });
    // Closed: saved, or its changes given up on purpose.
    connect(pDoc, &CDocument::AllViewsClosed, this, [this, pDoc] { Remove(pDoc); });
    connect(pDoc, &QObject::destroyed, this, [this, pDoc] { Forget(pDoc); });
}

void CDocumentRecovery::OnChanged(CScrivelDoc* pDoc)
{
    const auto it = m_watched.find(pDoc);
    // Once StopAll has run, changes no longer start the timers.
    if (it == m_watched.end() || !m_bActive)
        return;
    // Noise replaces the text when it is encrypted: the text it replaced is no longer kept.
    if (pDoc->IsEncoded())
    {
        Remove(pDoc);
        return;
    }
    // The idle timer restarts on every change. The longest timer starts only when it is not
    // already running. So with a change every second, the 3 s idle delay never expires, but the 30
    // s timer still seals.
    it->pIdle->start(m_idle);
    if (!it->pLongest->isActive())
        it->pLongest->start(m_longest);
}

bool CDocumentRecovery::SealNow(CScrivelDoc* pDoc)
{
    const auto it = m_watched.find(pDoc);
    if (it == m_watched.end())
        return false;
    // Both timers stop, so a pending one does not seal the same text again right away.
    it->pIdle->stop();
    it->pLongest->stop();
    // With nothing unsaved, only noise in the editor, or a load still running, the file is removed
    // and the call counts as success. Finish then treats the document as kept.
    if (!pDoc->IsModified() || pDoc->IsEncoded() || pDoc->IsLoading())
    {
        Remove(pDoc);
        return true;
    }
    // This comes after the removal above, so an inactive recovery still deletes files that have
    // become stale.
    if (!m_bActive)
        return false;
    // A null key ends recovery for the rest of the run.
    const uint8_t* pKey = m_keys.KeyForSealing();
    if (pKey == nullptr)
    {
        StopAll();
        return false;
    }
    // The reason is taken from errno straight after the failure. The notice is shown at most once,
    // and all watching stops.
    if (!m_session.Open(m_strFolder))
    {
        const std::string reason = std::strerror(errno);
        if (!m_bToldWriteFailure)
            m_ui.ShowNotice(RecoveryWriteFailedNotice(m_strFolder, reason));
        m_bToldWriteFailure = true;
        StopAll();
        return false;
    }
    size_t nText = 0;
    const CLockedBuffer text = TextInLockedMemory(*pDoc->TextDocument(), nText);
    CRecoveryInfo info;
    info.nSavedAt = m_clock();
    info.strPath = pDoc->PathName().toStdString();
    info.strTitle = pDoc->Title().toStdString();
    info.format = pDoc->Format();
    info.eEncryptedLevel = pDoc->EncryptedLevel();
    std::string sealed;
    // A memory or sealing failure leaves recovery active, so the next change tries again.
    if (!text ||
        !SealRecovery(pKey, info,
                      std::string_view(reinterpret_cast<const char*>(text.data()), nText), sealed))
    {
        m_ui.ShowMessage(kMemoryShortageText);
        return false;
    }
    // Unlike a failure to open the folder, a write failure does not call StopAll.
    if (!m_session.Write(it->nNumber, sealed))
    {
        // A full disk may have room again later: said once, tried again at the next change.
        const std::string reason = std::strerror(errno);
        if (!m_bToldWriteFailure)
            m_ui.ShowNotice(RecoveryWriteFailedNotice(m_strFolder, reason));
        m_bToldWriteFailure = true;
        return false;
    }
    // bWritten tells FileOf, Remove and Forget that a file exists under this number.
    it->bWritten = true;
    return true;
}

std::string CDocumentRecovery::FileOf(const CScrivelDoc* pDoc) const
{
    const auto it = m_watched.find(pDoc);
    if (it == m_watched.end() || !it->bWritten)
        return {};
    return m_session.FileFor(it->nNumber);
}

// The entry and its number stay, so a later change seals under the same number again.
void CDocumentRecovery::Remove(const CScrivelDoc* pDoc)
{
    const auto it = m_watched.find(pDoc);
    if (it == m_watched.end())
        return;
    it->pIdle->stop();
    it->pLongest->stop();
    if (it->bWritten)
        m_session.Remove(it->nNumber);
    it->bWritten = false;
}

void CDocumentRecovery::Forget(const CScrivelDoc* pDoc)
{
    const auto it = m_watched.find(pDoc);
    if (it == m_watched.end())
        return;
    // The timers went with the document.
    if (it->bWritten)
        m_session.Remove(it->nNumber);
    m_watched.erase(it);
}

// Entries and their written files stay. Remove and Forget still delete files afterwards.
void CDocumentRecovery::StopAll()
{
    m_bActive = false;
    for (SWatched& watched : m_watched)
    {
        watched.pIdle->stop();
        watched.pLongest->stop();
    }
}

CDocumentRecovery::SOffer CDocumentRecovery::CollectOrphans()
{
    SOffer offer;
    if (m_strFolder.empty())
        return offer;
    std::vector<CClaimedSession> sessions = ClaimOrphanedSessions(m_strFolder);
    // Sessions that have only a lock are cleared first. The key store is loaded only when some
    // session has files.
    bool bAnyFile = false;
    for (CClaimedSession& session : sessions)
    {
        // A lock left alone, without files: nothing to offer.
        if (session.Files().empty())
            session.RemoveAll();
        else
            bAnyFile = true;
    }
    if (!bAnyFile)
        return offer;
    const CRecoveryKeyStore::EState state = m_keys.Load();
    // Nothing is opened and no file is deleted here.
    if (state == CRecoveryKeyStore::EState::Unavailable)
    {
        m_ui.ShowNotice(kRecoveryKeptNotice);
        return offer;
    }
    for (CClaimedSession& session : sessions)
    {
        for (const std::string& file : session.Files())
        {
            std::string bytes;
            std::string reason;
            SRecoverable recoverable;
            // The first failure decides the reason: the read (from errno), a missing key, or the
            // status from opening the file. Each refused file gets its own notice and is unlinked.
            if (!ReadRecoveryFile(file, bytes))
                reason = std::strerror(errno);
            else if (state == CRecoveryKeyStore::EState::Missing)
                reason = kRecoveryKeyMissingReason;
            else if (const ERecoveryStatus status =
                         OpenRecovery(m_keys.Key(), bytes, recoverable.document);
                     status != ERecoveryStatus::Ok)
                reason = RecoveryStatusText(status);
            if (reason.empty())
            {
                recoverable.strFile = file;
                offer.documents.push_back(std::move(recoverable));
                continue;
            }
            m_ui.ShowNotice(RecoveryRefusedNotice(NameOf(file), reason));
            (void)::unlink(file.c_str());
        }
        // Only sessions that still list files are handed on to Finish.
        if (!session.Files().empty())
            offer.sessions.push_back(std::move(session));
    }
    // Nothing left to offer: every file was refused and removed.
    if (offer.documents.empty())
    {
        // Every file was refused, so the claimed sessions are cleared instead of being offered.
        for (CClaimedSession& session : offer.sessions)
            session.RemoveAll();
        offer.sessions.clear();
    }
    return offer;
}

void CDocumentRecovery::Finish(SOffer& offer, EChoice eChoice, const std::vector<bool>& restore,
                               const std::function<CScrivelDoc*(const CRecoveredDocument&)>& open)
{
    bool bAllKept = true;
    if (eChoice == EChoice::Restore)
    {
        for (size_t i = 0; i < offer.documents.size(); ++i)
        {
            // A shorter `restore` leaves the remaining documents unchosen.
            if (i >= restore.size() || !restore[i])
                continue;
            // A null result from `open` counts as a document not kept, just like a failed seal.
            CScrivelDoc* pDoc = open(offer.documents[i].document);
            // Its old file goes only once the text is sealed again by this editor.
            if (pDoc == nullptr || !SealNow(pDoc))
                bAllKept = false;
        }
    }
    for (CClaimedSession& session : offer.sessions)
    {
        // Choosing Later, or any restore that failed, releases the sessions, so their files are
        // offered at the next start. DiscardAll, or a restore in which every chosen document
        // sealed, removes them.
        if (eChoice == EChoice::Later || !bAllKept)
            session.Release();
        else
            session.RemoveAll();
    }
    // The offer is emptied, so it cannot be finished twice.
    offer.sessions.clear();
    offer.documents.clear();
}

SRecoveryRow RecoveryRowOf(const CRecoveredDocument& document)
{
    SRecoveryRow row;
    const CRecoveryInfo& info = document.info;
    // A path such as "/tmp/notes.vlt" gives "notes.vlt (/tmp)". Without a path, the title stands
    // alone.
    row.strName = info.strPath.empty() ? QString::fromStdString(info.strTitle)
                                       : QFileInfo(QString::fromStdString(info.strPath)).fileName();
    if (!info.strPath.empty())
        row.strName += QStringLiteral(" (%1)").arg(
            QFileInfo(QString::fromStdString(info.strPath)).absolutePath());
    row.strSaved =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(info.nSavedAt), QLocale::ShortFormat);
    // One decimal in 1024-based units, so a 1536-byte text shows as about "1.5 KB" in an English
    // locale.
    row.strSize = QLocale().formattedDataSize(static_cast<qint64>(document.TextSize()), 1,
                                              QLocale::DataSizeTraditionalFormat);
    return row;
}
