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

// Where the window opens on a screen whose free area is `screen` (only its position and size
// count): the saved placement, made to fit the screen and moved onto it; with none (the first
// start), three quarters of the screen each way, centred.
[[nodiscard]] CWindowPlacement PlaceWindow(const std::optional<CWindowPlacement>& saved,
                                           const CWindowPlacement& screen);

// The settings value.
class CWindowPlacementSetting
{
public:
    [[nodiscard]] static std::optional<CWindowPlacement> Load();
    static void Store(const CWindowPlacement& placement);

    static constexpr const char* kSettingsKey = "Orvanne\\Scrivel\\Settings";
    static constexpr const char* kValueName = "WindowPlacement";
};
