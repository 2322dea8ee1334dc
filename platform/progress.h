// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Progress of a long operation and the user's wish to stop it. The cipher reports to it and asks
// it between blocks; who shows it (a progress dialog, standard error, a test) is above.
class IProgress
{
public:
    virtual ~IProgress() = default;
    // Bytes done of bytes total for the current file.
    virtual void ReportBytes(uint64_t done, uint64_t total) = 0;
    // Checked between blocks and between files.
    [[nodiscard]] virtual bool IsCancelled() const = 0;
    // A batch is about to hand `path` to a file operation (for a count of files done).
    virtual void BeginFile(const std::string& /*path*/) {}
};
