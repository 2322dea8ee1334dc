// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_system.h"
#include "platform/sys_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// How an attempt to give a complete output its name ended.
enum class [[nodiscard]] ECommit{
    Done,
    NameTaken,  // a file has that name: nothing was replaced, the output waits for another try
    NotDurable, // the output has the name, but syncing its folder failed: not known to be on disk
    Failed,     // the output is discarded (the failure's errno in Error())
};

// Where the file ciphers write their result: nothing is visible under any name until CommitAs
// succeeds, and an object dropped without it leaves no trace. Tests put in one that fails on
// purpose.
class IOutputFile
{
public:
    virtual ~IOutputFile() = default;
    // Opens the output for `target`, whose folder it is written in. Open, Write and ApplyStatus
    // fail with the errno of the failure.
    virtual CStatus<ESysError> Open(const std::string& target) = 0;
    virtual CStatus<ESysError> Write(std::span<const uint8_t> data) = 0;
    // Gives the output the permission bits and the last-write and last-access times of
    // `status` before it appears under its name.
    virtual CStatus<ESysError> ApplyStatus(const CFileStatus& status) = 0;
    // Makes the output durable and gives it the name `target` if no file has that name: a commit
    // never replaces a file (see ECommit).
    [[nodiscard]] virtual ECommit CommitAs(const std::string& target) = 0;
    virtual void Discard() = 0;
    // The output holds plain text: a discarded output is zeroed on disk before it is removed.
    virtual void HoldsPlainText() {}
    // True when what was written so far equals the regular file open as `fd` byte for byte. An
    // output that cannot tell says false.
    [[nodiscard]] virtual bool HoldsSameBytesAs(int fd)
    {
        (void)fd;
        return false;
    }
    // errno of the last failure, 0 when unknown.
    [[nodiscard]] virtual int Error() const { return 0; }
};

using OutputFileMaker = std::function<std::unique_ptr<IOutputFile>()>;
