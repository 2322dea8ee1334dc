// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/registry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the installation tests look at, read without changing anything: a registry read never
// creates a key, as every open of the settings store would.
std::optional<std::string> ReadRegString(RegHandle hRoot, const std::string& strPath,
                                         const std::string& strName = std::string());
bool RegKeyExists(RegHandle hRoot, const std::string& strPath);

// The editor's folder in a test home: a name with a blank, as installed programs often have.
std::filesystem::path TestProgramFolder(const std::filesystem::path& work);
// The files as built that the editor carries.
std::filesystem::path BuiltUninstaller();
std::filesystem::path SourceHelpFile();
std::filesystem::path SourceContentsFile();

// Start-up steps 8, 10 and 12 for an editor at `programPath`, with the payload as built.
void RunInstallationSteps(const std::string& programPath);

// Reads a desktop entry's Exec value back into its arguments, as a launcher does.
std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& group,
                                             const std::string& key);
std::optional<std::vector<std::string>> SplitExecValue(const std::string& value);
