// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the editor answers before it opens any window: --version and --help are answered on
// standard output, and a start that would need a display where there is none ends with one
// plain line instead of the toolkit's abort. No Qt here: it runs before QApplication exists.
class CStartOptions
{
public:
    static constexpr int kExitNoDisplay = 1;

    // "Scrivel 1.1.0 for Linux x86_64": this build's version and platform.
    static std::string VersionLine();
    // The texts of --version (-V) and --help (-h); empty when `arguments` (without the
    // program's path) asks for neither.
    static std::string AnswerOf(const std::vector<std::string>& arguments);

    // True when the platform the toolkit will use needs a display server: the default, "xcb"
    // or "wayland", taken from "-platform NAME" in `arguments` or else from `qpaPlatform`
    // (QT_QPA_PLATFORM; null when unset). "offscreen", "minimal", "vnc" ... need none.
    static bool NeedsDisplay(const std::vector<std::string>& arguments, const char* qpaPlatform);
    // Whether a display server answers: a Wayland socket named in WAYLAND_DISPLAY is left to the
    // toolkit, an X display (DISPLAY) is opened and closed again.
    static bool CanReachDisplay();
    // The line told when no display can be reached; `display` is DISPLAY (null when unset).
    static std::string NoDisplayLine(const char* display);
};
