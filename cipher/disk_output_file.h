// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/output_file.h"
#include "platform/atomic_file.h"

// The output on disk: a private temporary file beside the target, synced and renamed into
// place on CommitAs.
class CDiskOutputFile : public IOutputFile
{
public:
    CStatus<ESysError> Open(const std::string& target) override;
    CStatus<ESysError> Write(std::span<const uint8_t> data) override;
    CStatus<ESysError> ApplyStatus(const CFileStatus& status) override;
    [[nodiscard]] ECommit CommitAs(const std::string& target) override;
    void Discard() override;
    void HoldsPlainText() override { m_file.ZeroOnDiscard(); }
    [[nodiscard]] bool HoldsSameBytesAs(int fd) override;
    [[nodiscard]] int Error() const override { return m_file.Error(); }

private:
    CAtomicFile m_file;
};
