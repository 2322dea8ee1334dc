// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/recovery_file.h"
#include "documents/recovery_folder.h"
#include "platform/clock.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CRecoveryKeyStore;
class CScrivelDoc;
class IUserInteraction;
class QTimer;

// Crash recovery of the open documents. While a document has unsaved changes, its text (never
// the noise of an encoded one) is sealed into a recovery file once the text has rested a few
// seconds, and at the latest after half a minute of steady typing. The file goes when the
// document is saved, closed without saving, or back to its saved text (undone, or encrypted).
// At start, the files of editors that are gone are opened for the user to restore or discard.
class CDocumentRecovery : public QObject
{
    Q_OBJECT

public:
    CDocumentRecovery(CRecoveryKeyStore& keys, std::string folder, IUserInteraction& ui,
                      QObject* parent = nullptr);
    ~CDocumentRecovery() override;

    static constexpr std::chrono::milliseconds kIdleDelay{3000};
    static constexpr std::chrono::milliseconds kLongestDelay{30000};
    // Tests make them short.
    void SetDelays(std::chrono::milliseconds idle, std::chrono::milliseconds longest);
    void SetClock(ClockFunction clock) { m_clock = std::move(clock); }

    // Keeps `pDoc`'s unsaved changes in a recovery file from now on.
    void Watch(CScrivelDoc* pDoc);
    // Seals `pDoc` now (or removes its file when it has nothing unsaved); false when it could
    // not be sealed.
    bool SealNow(CScrivelDoc* pDoc);
    // The recovery file of a watched document, empty while it has none.
    std::string FileOf(const CScrivelDoc* pDoc) const;
    [[nodiscard]] const std::string& Folder() const { return m_strFolder; }
    // False once the secret store or the folder failed: nothing more is written in this run.
    [[nodiscard]] bool IsActive() const { return m_bActive; }

    // A document an earlier editor left, opened.
    struct SRecoverable
    {
        CRecoveredDocument document;
        std::string strFile;
    };
    // The files of editors that are gone, claimed for this one.
    struct SOffer
    {
        std::vector<CClaimedSession> sessions;
        std::vector<SRecoverable> documents;
    };
    // Claims the files of editors that are gone and opens them. A file that cannot be restored
    // is told (one notice each) and removed. When the store cannot be reached, nothing is
    // opened and the files stay for a later start (told once).
    [[nodiscard]] SOffer CollectOrphans();
    enum class EChoice
    {
        Restore,    // the documents marked are restored, the others discarded
        DiscardAll, // every one is discarded
        Later,      // nothing changes; the next start offers them again
    };
    // Carries out the user's choice: `open` puts a document back into a window of its own and
    // returns it (null when it could not). The files of the offer go once every document
    // restored has a recovery file of this editor.
    void Finish(SOffer& offer, EChoice eChoice, const std::vector<bool>& restore,
                const std::function<CScrivelDoc*(const CRecoveredDocument&)>& open);

private:
    struct SWatched
    {
        int nNumber = 0;
        QTimer* pIdle = nullptr;
        QTimer* pLongest = nullptr;
        bool bWritten = false;
    };
    void OnChanged(CScrivelDoc* pDoc);
    void Remove(const CScrivelDoc* pDoc);
    void Forget(const CScrivelDoc* pDoc);
    void StopAll();

    CRecoveryKeyStore& m_keys;
    std::string m_strFolder;
    IUserInteraction& m_ui;
    CRecoverySession m_session;
    QHash<const CScrivelDoc*, SWatched> m_watched;
    int m_nNextNumber = 1;
    std::chrono::milliseconds m_idle = kIdleDelay;
    std::chrono::milliseconds m_longest = kLongestDelay;
    ClockFunction m_clock = SystemSecondsNow;
    bool m_bActive = true;
    bool m_bToldWriteFailure = false;
};

// One line of the offer: the document's name (its file's name, or its title), when it was
// sealed (local time) and the size of its text.
struct SRecoveryRow
{
    QString strName;
    QString strSaved;
    QString strSize;
};
[[nodiscard]] SRecoveryRow RecoveryRowOf(const CRecoveredDocument& document);
