// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/registry_profile.h"

#include "settings/registry_store.h"

// The path joins the key and the application name with a backslash: key "K" and name "A" give
// "K\A".
CRegistryProfile::CRegistryProfile(std::string strRegistryKey, std::string strAppName)
    : m_strProductPath(std::move(strRegistryKey) + "\\" + std::move(strAppName))
{
}

std::string CRegistryProfile::GetProfileString(const std::string& section, const std::string& entry)
{
    CRegistryStore store(m_strProductPath, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessRead);
    store.Descend(section);
    std::string value;
    store.Read(entry, value);
    return value;
}

bool CRegistryProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                          const std::string& value)
{
    CRegistryStore store(m_strProductPath, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Descend(section);
    // If the key or its section cannot be opened for writing, the call fails before anything is
    // written.
    if (!store.IsOpen())
        return false;
    if (value.empty())
    {
        const RegStatus status = RegDeleteValue(store.Handle(), entry);
        // Deleting an entry that is not there counts as success, so clearing an empty slot returns
        // true.
        return status == kErrorSuccess || status == kErrorFileNotFound;
    }
    store.Write(entry, value);
    // Success is judged by reading back that the value now exists.
    return store.ValueExists(entry);
}
