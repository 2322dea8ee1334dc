// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/desktop_entry.h"

#include "install/install_paths.h"

std::string CDesktopEntry::QuoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';

    // The string-value escapes apply before the Exec quoting is read back, so every backslash
    // written above has to be doubled again.
    std::string value;
    for (const char c : quoted)
    {
        switch (c)
        {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}

std::string CDesktopEntry::Compose(const std::string& programPath,
                                   const std::string& uninstallerPath)
{
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += std::string("Name=") + CInstallPaths::kAppName + "\n";
    text += "GenericName=Text Editor\n";
    // %F: the files chosen in the file manager, all of them as arguments: the editor opens each.
    text += "Exec=" + QuoteExecArgument(programPath) + " %F\n";
    // The icon the editor puts into the user's icon theme (or the installation brings).
    text += std::string("Icon=") + CInstallPaths::kAppId + "\n";
    text += "Terminal=false\n";
    // The class of the editor's windows (WM_CLASS), so that the desktop puts them under this
    // entry and its icon.
    text += std::string("StartupWMClass=") + CInstallPaths::kAppName + "\n";
    text += "Categories=Utility;TextEditor;\n";
    // A text editor: plain text is offered to it too.
    text += std::string("MimeType=") + CInstallPaths::kMimeType + ";text/plain;\n";
    text += "Actions=Uninstall;\n";
    text += "\n";
    text += "[Desktop Action Uninstall]\n";
    text += "Name=Uninstall\n";
    text += "Exec=" + QuoteExecArgument(uninstallerPath) + "\n";
    return text;
}
