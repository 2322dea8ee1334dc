// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What crash recovery says to the user, exactly as shown.

// Once per run, when the recovery key cannot be kept in the desktop's secret store.
inline constexpr const char* kNoRecoveryStoreNotice =
    "Scrivel cannot reach this desktop's password store (Secret Service).    Unsaved changes "
    "will not be kept for recovery after a crash until Scrivel is started again.";

// At start, when recovery files of an earlier run are there but the key cannot be read.
inline constexpr const char* kRecoveryKeptNotice =
    "Scrivel found unsaved work of an earlier run, but cannot reach this desktop's password store "
    "(Secret Service) to open it.    It is kept for the next start.";

// At start, for a recovery file that cannot be restored; `reason` says why (RecoveryStatusText).
inline std::string RecoveryRefusedNotice(const std::string& fileName, const std::string& reason)
{
    return "The recovery file " + fileName + " cannot be restored: " + reason +
           ".    It has been removed.";
}

// Once per run, when a recovery file cannot be written.
inline std::string RecoveryWriteFailedNotice(const std::string& folder, const std::string& reason)
{
    return "Scrivel cannot write recovery files in " + folder + ":\r\n" + reason +
           ".    Unsaved changes are not kept for recovery after a crash.";
}

// The reason given for every file when the store holds no recovery key.
inline constexpr const char* kRecoveryKeyMissingReason =
    "the recovery key it was sealed with is no longer in this desktop's password store";
