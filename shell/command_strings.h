#pragma once

#include <string>

// The string table entry of a command: the status-bar prompt, "\n", the tool tip. Empty for an
// id without an entry.
std::string CommandString(int id);
// The part before the first "\n".
std::string CommandPrompt(int id);
// The part after the first "\n" (empty when there is none).
std::string CommandToolTip(int id);

// String 57344: the application's name.
inline constexpr const char* kAppName = "Scrivel";
// String 128: the main window's title.
inline constexpr const char* kMainTitle = "Scrivel";
// String 129: the document type.
inline constexpr const char* kDocTypeString =
    "\nScrivel\nScrivel\nScrivel Files (*.vlt)\n.vlt\nScrivel.Document\nScrivel Document";
// Idle text of the status bar's message pane.
inline constexpr const char* kIdleStatusText = "Ready";
