// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// Writing the files that installation puts in place. Each is written whole to a temporary file
// beside its target and only then given its name, so a crash or a full disk never leaves a
// half-written file under the real name.
class CInstallFile
{
public:
    // True when something of that name exists (a dangling symbolic link counts).
    [[nodiscard]] static bool Exists(const std::string& path);
    // Writes the file only if nothing of that name exists; never replaces what is there, even
    // when the name appears between the test and the write. True when this call created it.
    [[nodiscard]] static bool WriteIfMissing(const std::string& path, const void* data, size_t size,
                                             mode_t mode);
    // Writes the file, replacing what is there.
    [[nodiscard]] static bool Write(const std::string& path, const void* data, size_t size,
                                    mode_t mode);
    // Creates a folder and its missing parents with the given mode (platform MakeFolders: a link
    // is followed only when it and its folder are the user's or root's). True if it is a folder
    // after.
    [[nodiscard]] static bool MakeFolders(const std::string& path, mode_t mode);
};
