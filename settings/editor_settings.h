// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// How the edit views show text, kept across runs in the settings key "Orvanne\Scrivel\Settings"
// of the current user: the font (value `EditorFont`, the windowing toolkit's own description of
// it) and whether lines wrap at the window's edge (value `WordWrap`, 1 or 0). A store that cannot
// be opened gives the defaults and keeps nothing.
class CEditorSettings
{
public:
    // The font's description; nullopt when none was chosen yet (the views then take the
    // system's fixed-width font).
    [[nodiscard]] static std::optional<std::string> LoadFont();
    static void StoreFont(const std::string& description);
    // On unless the user turned it off.
    [[nodiscard]] static bool LoadWordWrap();
    static void StoreWordWrap(bool bWrap);

    static constexpr const char* kSettingsKey = "Orvanne\\Scrivel\\Settings";
    static constexpr const char* kFontValue = "EditorFont";
    static constexpr const char* kWordWrapValue = "WordWrap";
};
