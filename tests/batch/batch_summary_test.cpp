// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_summary.h"

#include <gtest/gtest.h>

TEST(BatchSummary, EncryptionTexts)
{
    const std::string keep =
        "Process does not remove original source files.    Using Explorer, you "
        "should manually delete or store files now.";
    const std::string wiped = "Encryption and source file destruction complete.";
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
    for (const auto& c : cases)
        EXPECT_EQ(EncryptionSummaryText(c.scope, c.count, c.wipe, c.kept), c.expected) << c.count;
}

TEST(BatchSummary, DecryptionTextsAreTheSameForFilesAndFolders)
{
    for (EBatchScope scope : {EBatchScope::SelectedFiles, EBatchScope::Folder})
    {
        EXPECT_EQ(DecryptionSummaryText(scope, 0), "\r\nNo files were decrypted.");
        EXPECT_EQ(DecryptionSummaryText(scope, 1), "1 file decrypted.\r\n\r\nProcess complete.");
        EXPECT_EQ(DecryptionSummaryText(scope, 2), "2 files decrypted.\r\n\r\nProcess complete.");
    }
}
