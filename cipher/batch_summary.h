#pragma once

#include <cstdint>
#include <string>

// The summary notices of the batch commands, shared by the editor and scrivel-cli.
enum class EBatchScope
{
    SelectedFiles,
    Folder,
};

std::string EncryptionSummaryText(EBatchScope scope, int32_t count, bool wipe);
std::string DecryptionSummaryText(EBatchScope scope, int32_t count);

// Ends the summary of a batch the user stopped: the files after the one in hand were left alone.
inline constexpr const char* kBatchStoppedLine =
    "\r\n\r\nThe batch was stopped before its end: the files after that point were left as "
    "they were.";

// "Processing..." and "Ready": the status texts around a batch.
inline constexpr const char* kBatchBusyStatus = "Processing...";
inline constexpr const char* kBatchReadyStatus = "Ready";
