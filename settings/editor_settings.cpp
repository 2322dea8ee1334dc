// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/editor_settings.h"

#include "settings/registry_store.h"

// Opens the settings key with read-write access even though this method only reads from it.
std::optional<std::string> CEditorSettings::LoadFont()
{
    const CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                               CRegistryStore::kAccessReadWrite);
    // A missing value and an empty one both give nullopt, so callers see "no font chosen" in
    // either case.
    if (!store.ValueExists(kFontValue))
        return std::nullopt;
    std::string description;
    // Read's result is not checked here; the emptiness test below decides what is returned.
    store.Read(kFontValue, description);
    if (description.empty())
        return std::nullopt;
    return description;
}

void CEditorSettings::StoreFont(const std::string& description)
{
    CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write(kFontValue, description);
}

bool CEditorSettings::LoadWordWrap()
{
    const CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                               CRegistryStore::kAccessReadWrite);
    // Starts at 1 so that wrapping stays on when the value is absent.
    int nWrap = 1;
    // A value of another type leaves the default.
    (void)store.Read(kWordWrapValue, nWrap);
    // Any nonzero number counts as on, so a stored 2 reads as true.
    return nWrap != 0;
}

void CEditorSettings::StoreWordWrap(bool bWrap)
{
    CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    (void)store.Write(kWordWrapValue, bWrap ? 1 : 0);
}
