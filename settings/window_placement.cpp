// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_placement.h"

#include "settings/registry_store.h"

#include <algorithm>
#include <cstdio>

std::string CWindowPlacement::Format() const
{
    return std::to_string(m_nX) + "," + std::to_string(m_nY) + "," + std::to_string(m_nWidth) +
           "," + std::to_string(m_nHeight) + "," + (m_bMaximized ? "1" : "0");
}

std::optional<CWindowPlacement> CWindowPlacement::Parse(const std::string& text)
{
    CWindowPlacement placement;
    int nMaximized = 0;
    int nUsed = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%n", &placement.m_nX, &placement.m_nY,
                    &placement.m_nWidth, &placement.m_nHeight, &nMaximized, &nUsed) != 5 ||
        static_cast<size_t>(nUsed) != text.size() || placement.m_nWidth <= 0 ||
        placement.m_nHeight <= 0 || (nMaximized != 0 && nMaximized != 1))
        return std::nullopt;
    placement.m_bMaximized = nMaximized == 1;
    return placement;
}

CWindowPlacement PlaceWindow(const std::optional<CWindowPlacement>& saved,
                             const CWindowPlacement& screen, const CWindowFrame& frame)
{
    // The free area for the window's inside, once its frame is around it.
    const int nLeft = screen.m_nX + frame.m_nLeft;
    const int nTop = screen.m_nY + frame.m_nTop;
    const int nWidth = std::max(1, screen.m_nWidth - frame.m_nLeft - frame.m_nRight);
    const int nHeight = std::max(1, screen.m_nHeight - frame.m_nTop - frame.m_nBottom);
    CWindowPlacement place;
    if (!saved)
    {
        place.m_nWidth = screen.m_nWidth * 3 / 4;
        place.m_nHeight = screen.m_nHeight * 3 / 4;
        place.m_nX = screen.m_nX + (screen.m_nWidth - place.m_nWidth) / 2;
        place.m_nY = screen.m_nY + (screen.m_nHeight - place.m_nHeight) / 2;
    }
    else
    {
        place = *saved;
    }
    // No larger than the screen, and wholly on it: a screen that has become smaller, or is gone,
    // never leaves the window out of reach. A window whose contents need more than the screen
    // has keeps its top left corner, title bar included, on it.
    place.m_nWidth = std::max(std::min(place.m_nWidth, nWidth), frame.m_nMinWidth);
    place.m_nHeight = std::max(std::min(place.m_nHeight, nHeight), frame.m_nMinHeight);
    place.m_nX = std::max(std::min(place.m_nX, nLeft + nWidth - place.m_nWidth), nLeft);
    place.m_nY = std::max(std::min(place.m_nY, nTop + nHeight - place.m_nHeight), nTop);
    return place;
}

std::optional<CWindowPlacement> CWindowPlacementSetting::Load()
{
    const CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                               CRegistryStore::kAccessReadWrite);
    std::string text;
    if (!store.ValueExists(kValueName))
        return std::nullopt;
    store.Read(kValueName, text);
    return CWindowPlacement::Parse(text);
}

void CWindowPlacementSetting::Store(const CWindowPlacement& placement)
{
    CRegistryStore store(kSettingsKey, CRegistryStore::kHiveCurrentUser,
                         CRegistryStore::kAccessReadWrite);
    store.Write(kValueName, placement.Format());
}
