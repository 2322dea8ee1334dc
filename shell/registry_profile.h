// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/recent_file_list.h"

#include <string>

// The program's profile in the settings store: the current user's
// "Software\<registry key>\<application name>", one section per sub-key.
class CRegistryProfile : public IProfileStrings
{
public:
    CRegistryProfile(std::string strRegistryKey, std::string strAppName);

    std::string GetProfileString(const std::string& section, const std::string& entry) override;
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;

    // "<registry key>\<application name>", relative to the current user's "Software".
    [[nodiscard]] const std::string& ProductPath() const { return m_strProductPath; }

private:
    std::string m_strProductPath;
};
