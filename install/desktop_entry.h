// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The desktop entry that puts the editor in the user's application menu, with the document
// type it opens and an "Uninstall" action that starts the uninstaller beside it.
class CDesktopEntry
{
public:
    // Text of "Scrivel.desktop" for the editor at `programPath` and the uninstaller at
    // `uninstallerPath`.
    static std::string Compose(const std::string& programPath, const std::string& uninstallerPath);

    // One Exec argument, quoted as the desktop-entry rules ask (double quotes; '"', '`', '$'
    // and '\' escaped; '%' doubled) and then escaped as a string value ('\' doubled, control
    // characters as \n, \t, \r), so any path, spaces included, comes back unchanged.
    static std::string QuoteExecArgument(const std::string& argument);
};
