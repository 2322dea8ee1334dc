// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Runs one of the desktop's helper programs (database refreshers) when it is installed.
class CSystemTool
{
public:
    // Starts `program` (looked up in PATH) with `arguments`, without a shell, with its standard
    // streams on /dev/null, and waits for it. False when it is not installed, could not start,
    // or ended with an error.
    [[nodiscard]] static bool RunIfPresent(const std::string& program,
                                           const std::vector<std::string>& arguments);
};
