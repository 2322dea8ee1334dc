// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// `BinPath`: the folder last chosen for a folder command, by either of them, kept in the
// settings key "Orvanne\Scrivel\Settings" of the current user. A store that cannot be opened
// gives no folder and keeps none.
class CBinPathSetting
{
public:
    // The remembered folder, or empty.
    [[nodiscard]] static std::string Load();
    static void Store(const std::string& folder);

    static constexpr const char* kSettingsKey = "Orvanne\\Scrivel\\Settings";
    static constexpr const char* kValueName = "BinPath";
};
