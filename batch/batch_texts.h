// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Texts of the batch commands, exactly as the user sees them.

// A password the dialog let through but the command cannot use (fewer than 2 characters).
inline constexpr const char* kUnusablePasswordNotice =
    "\r\nThe password entered is invalid.    It's either empty or just a single character.";
inline constexpr const char* kUnusablePasswordFolderDecryptNotice =
    "\r\nThe password entered is invalid.\r\nIt's either empty or just a single character.";

// Group Text File Encode, after at least one file was processed; its second part alone when the
// user stopped the batch.
inline constexpr const char* kGroupEncodeCompleteNotice =
    "Encryption complete.    Process does not remove original source files.    Using Explorer, "
    "you should manually delete or store files now.";
inline constexpr const char* kGroupEncodeSourcesKeptText =
    "Process does not remove original source files.    Using Explorer, you should manually "
    "delete or store files now.";

// Encrypting with wipe over the program's own folder, which would destroy the program: the
// folder goes between the two parts.
inline constexpr const char* kProgramFilesNotice1 =
    "\r\nThe selection holds the files of Scrivel itself, in\r\n";
inline constexpr const char* kProgramFilesNotice2 =
    "\r\nScrivel does not encrypt and wipe its own files.    Nothing was encrypted.";

// Titles of the folder browser.
inline constexpr const char* kChooseEncryptFolderTitle =
    "Select a folder in which Scrivel can begin its encryption. ";
inline constexpr const char* kChooseDecryptFolderTitle =
    "Select a folder in which Scrivel can begin its decryption.";

// The file dialog of each command.
inline constexpr const char* kGroupEncodeDialogTitle = "Multi-Select Browse For Encryption";
inline constexpr const char* kBinaryEncryptDialogTitle =
    "Multi-Select Browse For Binary Encryption";
inline constexpr const char* kBinaryDecryptDialogTitle =
    "Multi-Select Binary For Browse Decryption";
