// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Registers the ".vlt" document type at every start: the classes-root keys that describe the
// type and its verbs, and, for the desktop, a shared-mime-info package that names "*.vlt" files
// with the editor's type. Silent on every failure.
class CDocumentTypeRegistration
{
public:
    explicit CDocumentTypeRegistration(std::string programPath);

    void Register();
    void WriteRegistryKeys();
    // Writes the package when it is missing or differs, then refreshes the user's database; an
    // installed program leaves that to its installation.
    void WriteMimePackage();

    // The command line stored for the open, print and printto verbs.
    [[nodiscard]] std::string VerbCommand() const;

private:
    std::string m_strProgramPath;
};
