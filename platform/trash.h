// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"

#include <string>

// The user's Trash as the freedesktop.org Trash standard lays it out: the home trash
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) for files on its file system, else the
// trash at the top of the file's own file system ($top/.Trash/$uid when $top/.Trash is a sticky
// folder and no link, else $top/.Trash-$uid). A file is moved there, never copied: its
// "info/NAME.trashinfo" (its former path and the time) is written first, then the file is
// renamed to "files/NAME".

// Why a file did not go into the Trash or come back from it; errno tells more where it is set.
enum class [[nodiscard]] ETrash{
    NotAFile,   // missing, a folder, or its absolute path cannot be had
    NoTrash,    // no Trash on its file system may take it
    InfoFailed, // its info file could not be written
    MoveFailed, // the rename failed (for a put back: its name was taken meanwhile)
    NoFreeName, // every name the Trash could give it is taken
};

// Moves `path` (a file or a symbolic link, never followed) into the Trash and gives its path
// there. On a failure the file is untouched.
CResult<std::string, ETrash> MoveToTrash(const std::string& path);

// Moves the file MoveToTrash put at `trashedAs` back to `path` and drops its info file, for a
// step that failed after making way. On a failure the file stays in the Trash: `path` was taken
// meanwhile (it is never replaced) or the rename failed.
CStatus<ETrash> PutBackFromTrash(const std::string& trashedAs, const std::string& path);
