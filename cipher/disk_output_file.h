// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/output_file.h"
#include "platform/atomic_file.h"

// The output on disk: a private temporary file beside the target, synced and renamed into
// place on Commit.
class CDiskOutputFile : public IOutputFile
{
public:
    [[nodiscard]] bool Open(const std::string& target) override;
    [[nodiscard]] bool Write(const void* data, size_t size) override;
    [[nodiscard]] bool ApplyStatus(const CFileStatus& status) override;
    [[nodiscard]] bool Commit() override;
    void Discard() override;
    [[nodiscard]] bool HoldsSameBytesAs(const std::string& path) override;
    [[nodiscard]] bool CommitAsNew(const std::string& target) override;

private:
    CAtomicFile m_file;
};
