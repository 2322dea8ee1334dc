// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"

#include "batch/batch_texts.h"

namespace
{
std::string CountLine(int32_t count, const char* verb)
{
    if (count == 1)
        return std::string("1 file ") + verb + ".\r\n";
    return std::to_string(count) + " files " + verb + ".\r\n";
}

// The lines every summary ends with: what could not be done, the notices not shown, the stop.
std::string OutcomeLines(const CBatchOutcome& outcome, const char* verb)
{
    std::string lines;
    if (outcome.nFailed > 0)
        lines += "\r\n\r\n" +
                 (outcome.nFailed == 1 ? std::string("1 file")
                                       : std::to_string(outcome.nFailed) + " files") +
                 " could not be " + verb + ".";
    if (outcome.nUnshown > 0)
        lines += (outcome.nFailed > 0 ? "\r\n" : "\r\n\r\n") +
                 (outcome.nUnshown == 1 ? std::string("1 notice was")
                                        : std::to_string(outcome.nUnshown) + " notices were") +
                 " not shown.";
    if (outcome.bStopped)
        lines += kBatchStoppedLine;
    return lines;
}
} // namespace

std::string EncryptionSummaryText(EBatchScope scope, int32_t count, bool wipe, int32_t sourcesKept,
                                  const CBatchOutcome& outcome)
{
    const bool folder = scope == EBatchScope::Folder;
    const std::string lines = OutcomeLines(outcome, "encrypted");
    if (count == 0)
    {
        return (folder ? "\r\nNo files were encrypted.    Process will not encrypt hidden  or "
                         "system files."
                       : "\r\nNo files were encrypted.") +
               lines;
    }
    // The folder command's tails start with a line break of their own.
    std::string tail = folder ? "\r\n" : "";
    if (wipe && sourcesKept > 0)
    {
        tail += sourcesKept == 1 ? std::string("1 source file was not destroyed")
                                 : std::to_string(sourcesKept) + " source files were not destroyed";
        return CountLine(count, "encrypted") + tail + ": see the notices." + lines;
    }
    // A stopped batch destroyed the sources of what it encrypted, but did not complete.
    if (wipe && outcome.bStopped)
        return CountLine(count, "encrypted") + lines.substr(2);
    tail += wipe ? "Encryption and source file destruction complete."
                 : "Process does not remove original source files.    Using Explorer, you "
                   "should manually delete or store files now.";
    return CountLine(count, "encrypted") + tail + lines;
}

std::string DecryptionSummaryText(EBatchScope /*scope*/, int32_t count,
                                  const CBatchOutcome& outcome)
{
    const std::string lines = OutcomeLines(outcome, "decrypted");
    if (count == 0)
        return "\r\nNo files were decrypted." + lines;
    if (outcome.bStopped)
        return CountLine(count, "decrypted") + lines.substr(2);
    return CountLine(count, "decrypted") + "\r\nProcess complete." + lines;
}

std::string GroupEncodeSummaryText(int32_t count, const CBatchOutcome& outcome)
{
    const std::string lines = OutcomeLines(outcome, "encrypted");
    if (count == 0)
        return "\r\nNo files were encrypted." + lines;
    // Stopped, the encryption is not complete; what the user has to do with the sources still is.
    return CountLine(count, "encrypted") +
           (outcome.bStopped ? kGroupEncodeSourcesKeptText : kGroupEncodeCompleteNotice) + lines;
}
