// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_system.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Where the file ciphers write their result: nothing is visible under the target's name until
// Commit succeeds, and an object dropped without Commit leaves no trace. Tests put in one that
// fails on purpose.
class IOutputFile
{
public:
    virtual ~IOutputFile() = default;
    [[nodiscard]] virtual bool Open(const std::string& target) = 0;
    [[nodiscard]] virtual bool Write(const void* data, size_t size) = 0;
    // Gives the output the permission bits and the last-write and last-access times of
    // `status` before it appears under its name.
    [[nodiscard]] virtual bool ApplyStatus(const CFileStatus& status) = 0;
    // Makes the output durable and puts it in place of the target.
    [[nodiscard]] virtual bool Commit() = 0;
    virtual void Discard() = 0;
    // True when what was written so far equals the file at `path` byte for byte (never for a
    // symbolic link). An output that cannot tell says false.
    [[nodiscard]] virtual bool HoldsSameBytesAs(const std::string& path)
    {
        (void)path;
        return false;
    }
    // As Commit, under `target` instead, which must not exist yet.
    [[nodiscard]] virtual bool CommitAsNew(const std::string& target)
    {
        (void)target;
        return false;
    }
};

using OutputFileMaker = std::function<std::unique_ptr<IOutputFile>()>;
