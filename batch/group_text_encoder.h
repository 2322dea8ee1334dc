// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "platform/secure_buffer.h"

#include <QStringList>

#include <cstdint>

namespace strong
{
class CKeys;
}

class CBatchProgress;
class CBatchRun;
class IBatchHost;

// The loop of Group Text File Encode: each chosen file is opened as a document of the editor (or
// taken as its window shows it, when it is open already), its text encrypted into the document's
// cipher record, the document saved as the .vlt beside the file and closed. The sources stay.
// Each file's notice, the documents' own included, offers not to show more of them during the
// batch; neither the files nor the documents written enter the recent-file list.
// Runs on the user-interface thread, since documents are windows; between files the window
// catches up and a stop is heard.
class CGroupTextEncoder
{
public:
    struct CResult
    {
        bool m_bProcessed = false; // at least one document was encrypted and saved
        bool m_bAbandoned = false; // a text could not be encrypted (no memory): the command ends
        bool m_bStopped = false;   // the user stopped the batch; later files were left alone
        int32_t m_nDone = 0;       // documents written
        int32_t m_nFailed = 0;     // files refused, skipped or not saved, each with its notice
        int32_t m_nUnshown = 0;    // notices the user chose not to see
    };

    explicit CGroupTextEncoder(IBatchHost& host) : m_host(host) {}

    // `password` is in the form of `level`: UTF-8 at the Strong level, Windows-1252 at the others.
    // At Strong every document is sealed with one set of keys, so the batch runs the key
    // derivation once: `keys` when the caller brings them (made from `password`), else keys made
    // here, on the thread that runs the loop.
    [[nodiscard]] CResult Run(const QStringList& paths, const CSecretString& password, ELevel level,
                              CBatchRun& run, CBatchProgress& progress,
                              strong::CKeys* keys = nullptr);

private:
    IBatchHost& m_host;
};
