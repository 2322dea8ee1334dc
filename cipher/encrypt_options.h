// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The three encryption levels. Files and settings store a level as a number (0 Moderate,
// 1 High, 2 Strong); LevelFromValue reads one at each boundary, LevelValue writes one.
enum class ELevel
{
    Moderate,
    High,
    Strong,
};

// The number a file stores for the Strong level.
inline constexpr int32_t kStrongLevel = 2;

// 0 is Moderate and kStrongLevel is Strong; any other value acts as High, as the legacy
// keystreams have always taken it.
constexpr ELevel LevelFromValue(int32_t value)
{
    if (value == 0)
        return ELevel::Moderate;
    return value == kStrongLevel ? ELevel::Strong : ELevel::High;
}

constexpr int32_t LevelValue(ELevel level)
{
    switch (level)
    {
    case ELevel::Moderate:
        return 0;
    case ELevel::High:
        return 1;
    case ELevel::Strong:
        return kStrongLevel;
    }
    return 0;
}

// How a file is to be encrypted.
struct CEncryptOptions
{
    ELevel m_eLevel = ELevel::Moderate;
    bool m_bCamouflage = false;        // a name that tells nothing of the source's
    bool m_bWipe = false;              // the source is wiped once its .vbn is complete on disk
    bool m_bIncludeSubfolders = false; // folder commands: every folder below the chosen one too
};
