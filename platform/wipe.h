// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// How a wipe ended.
enum class EWipe
{
    Done,       // zeroed, synced and removed
    Linked,     // the file has other names (hard links) that would be zeroed too; untouched
    NotMovable, // it may not be renamed in its folder (a sticky folder, say); untouched
    Moved,      // it was moved out of the way, but zeroing or removing it failed: it waits,
                // hidden, for the next run in its folder (leftovers.h)
    Failed,     // the file at `path` is no longer the one open, or another process holds it
                // locked; untouched
};

// Wipes the file open as `fd` under `path` so that no interruption leaves a damaged file under
// its name: it is locked and moved to a hidden name in its folder, the folder is synced, and only
// then it is zeroed through the descriptor, synced and removed. `fd` must be open for writing.
[[nodiscard]] EWipe WipeFile(const std::string& path, int fd);
