// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The string table entry of a command: the status-bar prompt, "\n", the tool tip. Empty for an
// id without an entry.
std::string CommandString(int id);
// The part before the first "\n".
std::string CommandPrompt(int id);
// The part after the first "\n" (empty when there is none).
std::string CommandToolTip(int id);

// The application's name.
inline constexpr const char* kAppName = "Scrivel";
// The main window's title.
inline constexpr const char* kMainTitle = "Scrivel";
// The document type, "\n"-separated: window title (empty), document name, name of a new file,
// filter name, extension, file type id, file type name.
inline constexpr const char* kDocTypeString =
    "\nScrivel\nScrivel\nScrivel Files (*.vlt)\n.vlt\nScrivel.Document\nScrivel Document";
// Idle text of the status bar's message pane.
inline constexpr const char* kIdleStatusText = "Ready";
// The message shown when a buffer of the settings store cannot be allocated.
inline constexpr const char* kRegistryMemoryFailureText = "Memory usage failed";

// The Explorer short cut when the desktop has no file manager to show the program's folder.
inline std::string NoFileManagerNotice(const std::string& folder)
{
    return "Scrivel's folder\r\n\r\n" + folder +
           "\r\n\r\ncould not be shown: no file manager is set up on this desktop.";
}
