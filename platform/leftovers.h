// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/sys_error.h"

#include <cstdint>
#include <optional>
#include <string>

// What a run of this program killed halfway leaves in a folder: temporary files of CAtomicFile
// (".scrivel-tmp-*", perhaps partial plain text) and sources a wipe had moved out of the way
// (".scrivel-wipe-*", whose encrypted file was complete on disk before they were moved). A
// leftover is one that no process holds locked. Each is zeroed, synced and removed; one that
// cannot be zeroed stays for a later run.

// Finishes the leftovers of one folder (not of its subfolders).
void FinishLeftovers(const std::string& folder);
// The same, once per folder for the life of the process: for code that writes many files into
// one folder.
void FinishLeftoversOnce(const std::string& folder);
// Why the one leftover at a path was not finished.
enum class [[nodiscard]] ELeftover{
    InUse,        // a process holds it locked: it is being written or wiped
    NotALeftover, // it cannot be opened, is no regular file, or its name now is another file
    Unfinished,   // zeroing, syncing or removing it failed: it stays for a later run
};
// Finishes the one leftover at `path`.
CStatus<ELeftover> FinishLeftover(const std::string& path);

// A source whose wipe a killed run left unfinished, as FinishLeftovers met it.
struct CWipeLeftover
{
    std::string m_strHiddenPath; // where it was moved aside
    bool m_bFinished = false;    // zeroed and removed now; else it is still there
};
// The wipe leftover of the source named `name` in `folder` that FinishLeftovers met in this
// process; none when there was none (or the file system keeps no name with it).
std::optional<CWipeLeftover> FindWipeLeftover(const std::string& folder, const std::string& name);

// Overwrites the first `size` bytes of an open file with zeros and syncs it.
CStatus<ESysError> ZeroAndSync(int fd, uint64_t size);
