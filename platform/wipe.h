// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <string>

// How a wipe ended.
enum class [[nodiscard]] EWipe{
    Done,        // zeroed, synced and removed
    Linked,      // the file has other names (hard links) that would be zeroed too; untouched
    NotMovable,  // it may not be renamed in its folder (a sticky folder, say); untouched
    Moved,       // it was moved out of the way, but zeroing or removing it failed: it waits,
                 // hidden, for the next run in its folder (leftovers.h)
    Changed,     // it is no longer what was read (its size, times or inode differ, or another file
                 // took its name); untouched
    InUse,       // another process has it open or locked; untouched
    NotWritable, // it cannot be opened for writing; untouched
    WrittenTo,   // another process opened it for writing while it was zeroed: it was put back
                 // under its name, where that process writes on (what it held before is zeroed)
};

// Wipes the file `path` that was read through `source` (open for reading only; status `read`
// when it was read), so that no interruption leaves a damaged file under its name and nothing but
// what was read is destroyed. The file must still be what was read (size, last write, last
// change, inode, one name), and no other process may have it open for writing: a read lease
// (F_SETLEASE) proves that where the file system grants leases. `source` is closed (its lock let
// go) once the file is open for writing; under a write lease, when no one else has it open at all,
// any later open waits until the wipe is over. The file is locked, moved to a hidden name in its
// folder (which must still be the inode that was read, else it goes back), the folder is synced,
// and only then it is zeroed, synced and removed; a process that asked to write to it meanwhile
// gets it back under its name.
EWipe WipeFile(const std::string& path, CFileDescriptor& source, const CFileStatus& read);

// The extended attribute in which a file moved aside for its wipe keeps its former name, so that a
// later run can tell which source the leftover was.
inline constexpr const char* kWipedNameAttribute = "user.scrivel.wiped-name";
