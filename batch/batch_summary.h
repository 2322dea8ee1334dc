// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The summary notices of the batch commands, shared by the editor and scrivel-cli.
enum class EBatchScope
{
    SelectedFiles,
    Folder,
};

// What a batch came to beside its count: files it could not do (each told in its notice, or
// counted in nUnshown when the user chose not to see more notices of the batch) and whether the
// user stopped it. A stopped batch never says it is complete.
struct CBatchOutcome
{
    int32_t nFailed = 0;
    int32_t nUnshown = 0;
    bool bStopped = false;
};

// `sourcesKept`: files encrypted whose source was to be wiped but was not; the wipe's line is
// then never said.
std::string EncryptionSummaryText(EBatchScope scope, int32_t count, bool wipe,
                                  int32_t sourcesKept = 0, const CBatchOutcome& outcome = {});
std::string DecryptionSummaryText(EBatchScope scope, int32_t count,
                                  const CBatchOutcome& outcome = {});
// Group Text File Encode: the count of documents written, then the completion text.
std::string GroupEncodeSummaryText(int32_t count, const CBatchOutcome& outcome = {});

// Ends the summary of a batch the user stopped: the files after the one in hand were left alone.
inline constexpr const char* kBatchStoppedLine =
    "\r\n\r\nThe batch was stopped before its end: the files after that point were left as "
    "they were.";

// The choice a per-file notice of a batch offers.
inline constexpr const char* kNoMoreNoticesChoice = "Do not show again during this batch";

// "Processing..." and "Ready": the status texts around a batch.
inline constexpr const char* kBatchBusyStatus = "Processing...";
inline constexpr const char* kBatchReadyStatus = "Ready";
