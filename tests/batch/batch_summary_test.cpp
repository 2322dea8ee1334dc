// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"

#include <gtest/gtest.h>

// Pins the exact end-of-batch messages that EncryptionSummaryText gives for each scope, written
// count, wipe request and count of sources the wipe kept. Whole strings are compared, so every
// space and \r\n break is checked. Folder batches put an extra blank line after the count line. A
// zero count opens with a line break and says nothing of the wipe, and a count of 1 gets the
// singular wording. The later tests add the outcome lines and the decryption and group texts.
TEST(BatchSummary, EncryptionTexts)
{
    const std::string keep =
        "Process does not remove original source files.    Using Explorer, you "
        "should manually delete or store files now.";
    const std::string wiped = "Encryption and source file destruction complete.";
    // One row per call. kept defaults to 0, so each row that leaves it out describes a batch in
    // which no source was kept after a wipe.
    const struct
    {
        EBatchScope scope;
        int32_t count;
        bool wipe;
        std::string expected;
        int32_t kept = 0;
    } cases[] = {
        {EBatchScope::SelectedFiles, 0, false, "\r\nNo files were encrypted."},
        {EBatchScope::SelectedFiles, 0, true, "\r\nNo files were encrypted."},
        {EBatchScope::SelectedFiles, 1, false, "1 file encrypted.\r\n" + keep},
        {EBatchScope::SelectedFiles, 3, true, "3 files encrypted.\r\n" + wiped},
        {EBatchScope::Folder, 0, true,
         "\r\nNo files were encrypted.    Process will not encrypt hidden  or system files."},
        {EBatchScope::Folder, 1, true, "1 file encrypted.\r\n\r\n" + wiped},
        {EBatchScope::Folder, 12, false, "12 files encrypted.\r\n\r\n" + keep},
        // A wipe that did not happen is never reported as done.
        {EBatchScope::SelectedFiles, 1, true,
         "1 file encrypted.\r\n1 source file was not destroyed: see the notices.", 1},
        {EBatchScope::Folder, 5, true,
         "5 files encrypted.\r\n\r\n2 source files were not destroyed: see the notices.", 2},
        {EBatchScope::Folder, 5, false, "5 files encrypted.\r\n\r\n" + keep, 0},
    };
    // The count is printed on failure to help find the row. Several rows share a count, so the
    // failing row is told apart by its expected text.
    for (const auto& c : cases)
        EXPECT_EQ(EncryptionSummaryText(c.scope, c.count, c.wipe, c.kept), c.expected) << c.count;
}

// Scope makes no difference to these texts. For both scopes, 0 gives the refusal text that opens
// with a line break. Any other count gives the count line, a blank line and the completion line,
// with 1 singular and 2 plural.
TEST(BatchSummary, DecryptionTextsAreTheSameForFilesAndFolders)
{
    for (EBatchScope scope : {EBatchScope::SelectedFiles, EBatchScope::Folder})
    {
        EXPECT_EQ(DecryptionSummaryText(scope, 0), "\r\nNo files were decrypted.");
        EXPECT_EQ(DecryptionSummaryText(scope, 1), "1 file decrypted.\r\n\r\nProcess complete.");
        EXPECT_EQ(DecryptionSummaryText(scope, 2), "2 files decrypted.\r\n\r\nProcess complete.");
    }
}

// What was not done, the notices not shown and a stop end every summary; a stopped batch never
// says it is complete.
TEST(BatchSummary, OutcomeLines)
{
    const std::string keep = "Process does not remove original source files.    Using Explorer, "
                             "you should manually delete or store files now.";
    const std::string stopped = "The batch was stopped before its end: the files after that "
                                "point were left as they were.";
    // Each text is built while the table is made and only compared in the loop. Going by the
    // expected texts, the braced triple is the number of files that could not be done, the number
    // of notices not shown, and whether the batch was stopped; for example, {31, 30, false} adds
    // the 31 and 30 lines and no stop line.
    const struct
    {
        const char* pszName;
        std::string text;
        std::string expected;
    } cases[] = {
        {"folder with refused files",
         EncryptionSummaryText(EBatchScope::Folder, 289, false, 0, {2, 0, false}),
         "289 files encrypted.\r\n\r\n" + keep + "\r\n\r\n2 files could not be encrypted."},
        {"notices not shown",
         EncryptionSummaryText(EBatchScope::SelectedFiles, 1, false, 0, {31, 30, false}),
         "1 file encrypted.\r\n" + keep +
             "\r\n\r\n31 files could not be encrypted.\r\n30 notices were not shown."},
        {"wipe stopped", EncryptionSummaryText(EBatchScope::Folder, 3, true, 0, {0, 0, true}),
         "3 files encrypted.\r\n\r\n" + stopped},
        {"decryption stopped", DecryptionSummaryText(EBatchScope::Folder, 2, {1, 0, true}),
         "2 files decrypted.\r\n\r\n1 file could not be decrypted.\r\n\r\n" + stopped},
        {"nothing decrypted, one notice not shown",
         DecryptionSummaryText(EBatchScope::SelectedFiles, 0, {2, 1, false}),
         "\r\nNo files were decrypted.\r\n\r\n2 files could not be decrypted.\r\n1 notice was "
         "not shown."},
        {"group", GroupEncodeSummaryText(3, {1, 0, false}),
         "3 files encrypted.\r\nEncryption complete.    " + keep +
             "\r\n\r\n1 file could not be encrypted."},
        {"group stopped", GroupEncodeSummaryText(1, {0, 0, true}),
         "1 file encrypted.\r\n" + keep + "\r\n\r\n" + stopped},
        {"group, nothing written", GroupEncodeSummaryText(0, {4, 3, false}),
         "\r\nNo files were encrypted.\r\n\r\n4 files could not be encrypted.\r\n3 notices were "
         "not shown."},
    };
    // pszName is streamed so that a failure names its row.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.pszName;
}
