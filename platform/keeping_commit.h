// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/atomic_file.h"

#include <string>

// How CommitKeepingOlder ended.
enum class [[nodiscard]] EKeepingCommit{
    Done,         // nothing was under the name, or a file with the very same bytes (it stays)
    OlderTrashed, // a file with other bytes was under the name: it is in the Trash now
    Failed,       // nothing was put in place (errno in the file's Error()); an older file that
                  // went to the Trash was put back where its name was still free
};

// Puts `file` (open, complete) in place of its target without ever replacing what it did not
// look at: a file with other bytes under the name goes to the Trash first, and a file another
// program puts there in the meantime is looked at the same way. A name that cannot be looked at,
// a folder, and an older file that no Trash takes (it would have to be replaced) fail. `trashedAs`
// gets where the older file went.
EKeepingCommit CommitKeepingOlder(CAtomicFile& file, std::string* trashedAs = nullptr);
