// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: a second process that writes settings while a test watches.
//
//   registry_writer TAG COUNT
//
// Opens HKEY_CURRENT_USER\Software\Race, prints "ready" and waits for one byte on standard
// input (so that several writers start together); then writes COUNT string values TAG0, TAG1, ...
// holding "TAG:i" and prints "i" on a line of its own after each write has returned success.
// Exit status 3 when a write fails, 2 for bad arguments.
#include "settings/registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string tag = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    CRegKey key;
    if (RegCreateKey(kHKeyCurrentUser, "Software\\Race", kKeyAllAccess, key.Receive()) !=
        kErrorSuccess)
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    char start = 0;
    if (read(STDIN_FILENO, &start, 1) != 1)
        return 2;
    for (long i = 0; i < count; ++i)
    {
        const std::string name = tag + std::to_string(i);
        const std::string data = tag + ":" + std::to_string(i);
        if (RegSetValue(key.Get(), name, kRegSz,
                        reinterpret_cast<const std::uint8_t*>(data.c_str()),
                        static_cast<std::uint32_t>(data.size() + 1)) != kErrorSuccess)
        {
            std::fprintf(stderr, "write %ld failed\n", i);
            return 3;
        }
        std::printf("%ld\n", i);
        std::fflush(stdout);
        // A moment between writes, as between a user's changes: another writer waiting on the
        // database gets its turn, and the writes of the two interleave.
        usleep(2000);
    }
    return 0;
}
