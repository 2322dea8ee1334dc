// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/bin_path_setting.h"

#include "settings/registry_store.h"

std::string CBinPathSetting::Load()
{
    const CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                               CRegistryStore::kAccessReadWrite);
    std::string folder;
    // Reads only when the value exists, so a missing BinPath returns the empty string unchanged.
    if (store.ValueExists(kValueName))
        store.Read(kValueName, folder);
    return folder;
}

void CBinPathSetting::Store(const std::string& folder)
{
    // Opens with the same key, current-user hive and read-write access that Load uses, so both
    // reach one value.
    CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write(kValueName, folder);
}
