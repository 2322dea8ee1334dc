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

// `sourcesKept`: files encrypted whose source was to be wiped but was not; the wipe's line is
// then never said.
std::string EncryptionSummaryText(EBatchScope scope, int32_t count, bool wipe,
                                  int32_t sourcesKept = 0);
std::string DecryptionSummaryText(EBatchScope scope, int32_t count);

// Ends the summary of a batch the user stopped: the files after the one in hand were left alone.
inline constexpr const char* kBatchStoppedLine =
    "\r\n\r\nThe batch was stopped before its end: the files after that point were left as "
    "they were.";

// "Processing..." and "Ready": the status texts around a batch.
inline constexpr const char* kBatchBusyStatus = "Processing...";
inline constexpr const char* kBatchReadyStatus = "Ready";
