// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/start_options.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

// Produces what the editor says before any window opens: its version line, the texts of --help and
// --version, whether the chosen toolkit platform needs a display server, whether one answers, and
// the one line printed when none does. The functions share no state and read only their arguments,
// the environment and, for an X display, an Xlib connection that is opened and closed at once.
std::string CStartOptions::VersionLine()
{
    return std::string("Scrivel ") + SCRIVEL_VERSION + " for " + SCRIVEL_PLATFORM;
}

std::string CStartOptions::AnswerOf(const std::vector<std::string>& arguments)
{
    // `given` matches whole arguments anywhere in the list, not only the first, so "--help=x" or
    // "-hV" are not recognised.
    const auto given = [&](const char* pszLong, const char* pszShort)
    {
        return std::any_of(arguments.begin(), arguments.end(),
                           [&](const std::string& argument)
                           { return argument == pszLong || argument == pszShort; });
    };
    // Help is tested first, so "-V -h" prints the help alone.
    if (given("--help", "-h"))
    {
        return "Usage: scrivel [FILE...]\n"
               "       scrivel /p FILE\n"
               "       scrivel /pt FILE PRINTER [DRIVER PORT]\n"
               "       scrivel /dde [FILE...]\n\n"
               "A text editor that keeps text and files private with a password. Each FILE is\n"
               "opened in a document window; an editor of the same user that is running already\n"
               "gets the files and this start ends.\n\n"
               "  /p FILE          prints FILE on the default printer and ends.\n"
               "  /pt FILE PRINTER prints FILE on PRINTER and ends.\n"
               "  /dde             starts without a new document.\n"
               "  --help, -h       prints this help.\n"
               "  --version, -V    prints the version.\n\n"
               "The file work without a window is done by scrivel-cli (scrivel-cli --help).\n"
               "Exit status: 0 ended normally, 1 no display or no main window.\n";
    }
    if (given("--version", "-V"))
    {
        return VersionLine() +
               "\nCopyright (C) 1998-2026 Orvanne Software\n"
               "License GPL-3.0-or-later: GNU GPL version 3 or later "
               "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n";
    }
    // Empty means the start goes on with nothing printed.
    return std::string();
}

bool CStartOptions::NeedsDisplay(const std::vector<std::string>& arguments, const char* qpaPlatform)
{
    // A null QT_QPA_PLATFORM becomes the empty name, which is the toolkit's default.
    std::string platform = qpaPlatform != nullptr ? qpaPlatform : "";
    // Only the first "-platform" counts, and only when a value follows it; a "-platform" at the
    // end of the list leaves the environment's choice.
    const auto option = std::find(arguments.begin(), arguments.end(), "-platform");
    if (option != arguments.end() && option + 1 != arguments.end())
        platform = *(option + 1);
    // "xcb:option=value" and "wayland-egl" name the same display servers.
    platform = platform.substr(0, platform.find(':'));
    // rfind(..., 0) is a prefix test: "wayland-egl" matches, "offscreen" does not, and the empty
    // default counts as needing a display.
    return platform.empty() || platform == "xcb" || platform.rfind("wayland", 0) == 0;
}

bool CStartOptions::CanReachDisplay()
{
    // A non-empty WAYLAND_DISPLAY counts as reachable without connecting.
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    if (pszWayland != nullptr && *pszWayland != '\0')
        return true;
    const char* pszDisplay = std::getenv("DISPLAY");
    if (pszDisplay == nullptr || *pszDisplay == '\0')
        return false;
    // XOpenDisplay(nullptr) connects to the display named in DISPLAY and gives null when it
    // cannot.
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    // The connection is only a probe, so it is closed at once.
    XCloseDisplay(pDisplay);
    return true;
}

std::string CStartOptions::NoDisplayLine(const char* display)
{
    // Unset and empty DISPLAY get the same line; otherwise the display's name is quoted in it.
    if (display == nullptr || *display == '\0')
        return "scrivel: no display to open a window on (DISPLAY is not set); scrivel-cli does "
               "the file work without one";
    return std::string("scrivel: cannot open the display ") + display +
           "; scrivel-cli does the file work without one";
}
