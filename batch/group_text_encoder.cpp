// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/group_text_encoder.h"

#include "batch/batch_host.h"
#include "batch/batch_notices.h"
#include "batch/batch_progress.h"
#include "batch/batch_run.h"
#include "batch/file_notices.h"
#include "batch/group_encode_names.h"
#include "cipher/strong_format.h"
#include "documents/scrivel_doc.h"
#include "documents/user_interaction.h"

#include <memory>

CGroupTextEncoder::CResult CGroupTextEncoder::Run(const QStringList& paths,
                                                  const CSecretString& password, ELevel level,
                                                  CBatchRun& run, CBatchProgress& progress,
                                                  strong::CKeys* keys)
{
    CBatchNotices ui(m_host.UserInteraction());
    // What the documents say of the files they refuse is part of the batch's notices.
    struct CRoute
    {
        IBatchHost& host;
        ~CRoute() { host.RouteDocumentNotices(nullptr); }
    } route{m_host};
    m_host.RouteDocumentNotices(&ui);
    // Keys that no document asks for never run the key derivation.
    std::unique_ptr<strong::CKeys> ownKeys;
    if (level == ELevel::Strong && keys == nullptr)
    {
        ownKeys = std::make_unique<strong::CKeys>(password.str());
        keys = ownKeys.get();
    }
    CGroupEncodeNames names;
    CResult result;
    for (const QString& path : paths)
    {
        run.ProcessEvents();
        if (progress.IsCancelled())
        {
            result.m_bStopped = true;
            break;
        }
        progress.BeginFile(path.toStdString());
        const bool bWasOpen = m_host.FindOpenDocument(path) != nullptr;
        CScrivelDoc* pDoc = m_host.OpenDocument(path);
        if (pDoc == nullptr)
        {
            ++result.m_nFailed;
            continue;
        }
        // Encrypting the noise an encoded document shows would replace its cipher text for good.
        if (pDoc->IsEncoded())
        {
            ui.ShowNotice(CGroupEncodeNames::AlreadyEncodedNotice(path.toStdString()));
            if (!bWasOpen)
                m_host.CloseDocument(pDoc);
            ++result.m_nFailed;
            continue;
        }
        const std::string target = CGroupEncodeNames::TargetFor(pDoc->PathName().toStdString());
        if (const std::string* pEarlier = names.EarlierSourceOf(target))
        {
            ui.ShowNotice(CGroupEncodeNames::SameNameNotice(path.toStdString(), target, *pEarlier));
            if (!bWasOpen)
                m_host.CloseDocument(pDoc);
            ++result.m_nFailed;
            continue;
        }
        if (!pDoc->EncryptText(password, level, keys))
        {
            // The user has been told; the documents saved so far remain.
            result.m_bAbandoned = true;
            break;
        }
        // A failed save is reported by the document; the loop goes on. The document is closed
        // next, so it does not take the new path (which would enter the recent-file list). An
        // older file under the name is not the user's choice to replace: with other bytes, it
        // goes to the Trash.
        pDoc->KeepReplacedFilesInTrash();
        if (pDoc->DoSave(QString::fromStdString(target), false))
        {
            names.Record(target, path.toStdString());
            ++result.m_nDone;
            if (!pDoc->TrashedOlder().empty())
                ui.ShowNotice(FileResultMessage({EFileCode::DoneOlderTrashed, target}));
        }
        else
        {
            ++result.m_nFailed;
        }
        m_host.CloseDocument(pDoc);
        result.m_bProcessed = true;
    }
    result.m_nUnshown = ui.Unshown();
    return result;
}
