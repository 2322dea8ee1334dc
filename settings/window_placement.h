// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The main window's place on the screen, kept across runs in the settings key
// "Orvanne\Scrivel\Settings" of the current user (value `WindowPlacement`, "x,y,width,height,
// maximized").
struct CWindowPlacement
{
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bMaximized = false;

    [[nodiscard]] std::string Format() const;
    // nullopt for a text that is not a placement (or has no size).
    [[nodiscard]] static std::optional<CWindowPlacement> Parse(const std::string& text);

    bool operator==(const CWindowPlacement&) const = default;
};

// What the window manager puts around the window's inside (title bar above, borders), and the
// least size the window's contents take; both zero where unknown.
struct CWindowFrame
{
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
};

// Where the window opens on a screen whose free area is `screen` (only its position and size
// count): the saved placement, made to fit the screen and moved onto it; with none (the first
// start), three quarters of the screen each way, centred. The placement is the window's inside;
// with `frame` its frame fits too, and a window that cannot fit (its least size is larger than
// the screen) keeps its title bar and left edge on the screen.
[[nodiscard]] CWindowPlacement PlaceWindow(const std::optional<CWindowPlacement>& saved,
                                           const CWindowPlacement& screen,
                                           const CWindowFrame& frame = {});

// The settings value.
class CWindowPlacementSetting
{
public:
    [[nodiscard]] static std::optional<CWindowPlacement> Load();
    static void Store(const CWindowPlacement& placement);

    static constexpr const char* kSettingsKey = "Orvanne\\Scrivel\\Settings";
    static constexpr const char* kValueName = "WindowPlacement";
};
