// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"

namespace
{
std::string CountLine(int32_t count, const char* verb)
{
    if (count == 1)
        return std::string("1 file ") + verb + ".\r\n";
    return std::to_string(count) + " files " + verb + ".\r\n";
}
} // namespace

std::string EncryptionSummaryText(EBatchScope scope, int32_t count, bool wipe, int32_t sourcesKept)
{
    const bool folder = scope == EBatchScope::Folder;
    if (count == 0)
    {
        return folder
                   ? "\r\nNo files were encrypted.    Process will not encrypt hidden  or system "
                     "files."
                   : "\r\nNo files were encrypted.";
    }
    // The folder command's tails start with a line break of their own.
    std::string tail = folder ? "\r\n" : "";
    if (wipe && sourcesKept > 0)
    {
        tail += sourcesKept == 1 ? std::string("1 source file was not destroyed")
                                 : std::to_string(sourcesKept) + " source files were not destroyed";
        return CountLine(count, "encrypted") + tail + ": see the notices.";
    }
    tail += wipe ? "Encryption and source file destruction complete."
                 : "Process does not remove original source files.    Using Explorer, you "
                   "should manually delete or store files now.";
    return CountLine(count, "encrypted") + tail;
}

std::string DecryptionSummaryText(EBatchScope /*scope*/, int32_t count)
{
    if (count == 0)
        return "\r\nNo files were decrypted.";
    return CountLine(count, "decrypted") + "\r\nProcess complete.";
}
