// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Notices of the text document and its edit view, exactly as the user sees them; "\r\n" line
// breaks are part of the texts. `fileName` is the part of the path after its last '/'.

// Opening: the file read as text is shorter than the file by more than two bytes.
inline std::string NotTextFileNotice(const std::string& fileName)
{
    return "Sorry, " + fileName +
           " is not a text based file and can't be viewed.    Please refer to \"Binary vs "
           "Text\" section in Help file.";
}

// Opening: the text read from the file is empty.
inline std::string EmptyFileNotice(const std::string& fileName)
{
    return fileName + " is empty and will be ignored.";
}

// Saving a document that is not encoded under a .vlt name.
inline constexpr const char* kEncryptBeforeSavingNotice =
    "Encrypt before saving.\r\nOr to save as another file type\r\nuse menu item 'File, Save "
    "As...' and add extension desired in the 'File Name' text box.  eg. '.txt'.";

// Encrypt Text and Decrypt Text in the edit view.
inline constexpr const char* kDocumentEmptyNotice = "The document is empty.";
inline constexpr const char* kAlreadyEncodedNotice = "This document is already encoded.";
inline constexpr const char* kNotEncodedNotice = "This document is not encoded.";
inline constexpr const char* kNotYetSavedNotice =
    "This file is not yet saved.   If you decrypt it with an incorrect password , your content "
    "will be lost.    Saving first allows for a subsequent attempt.";
