// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The user's Trash as the freedesktop.org Trash standard lays it out: the home trash
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) for files on its file system, else the
// trash at the top of the file's own file system ($top/.Trash/$uid when $top/.Trash is a sticky
// folder and no link, else $top/.Trash-$uid). A file is moved there, never copied: its
// "info/NAME.trashinfo" (its former path and the time) is written first, then the file is
// renamed to "files/NAME".

// Moves `path` (a file or a symbolic link, never followed) into the Trash; `trashedAs` gets its
// path there. False when no Trash on its file system can take it; the file is then untouched.
[[nodiscard]] bool MoveToTrash(const std::string& path, std::string* trashedAs = nullptr);

// Moves the file MoveToTrash put at `trashedAs` back to `path` and drops its info file, for a
// step that failed after making way. False, the file staying in the Trash, when `path` was taken
// meanwhile (it is never replaced) or the rename failed.
[[nodiscard]] bool PutBackFromTrash(const std::string& trashedAs, const std::string& path);
