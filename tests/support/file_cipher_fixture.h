// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "cipher/keystream.h"
#include "platform/progress.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Records the progress of a pass and asks it to stop once `limit` bytes are reported done.
class CStopAfterBytes : public IProgress
{
public:
    explicit CStopAfterBytes(uint64_t limit = UINT64_MAX) : m_nLimit(limit) {}
    void ReportBytes(uint64_t done, uint64_t total) override
    {
        m_nDone = done;
        m_nTotal = total;
    }
    bool IsCancelled() const override { return m_nDone >= m_nLimit; }
    uint64_t m_nDone = 0;
    uint64_t m_nTotal = 0;

private:
    uint64_t m_nLimit;
};

// A private work folder for the file operations.
class CFileCipherTest : public ::testing::Test
{
protected:
    std::filesystem::path Dir() const { return m_home.Work(); }
    std::string PathOf(const std::string& name) const { return (Dir() / name).string(); }
    std::string Make(const std::string& name, const std::string& bytes) const
    {
        WriteFileBytes(Dir() / name, bytes);
        return PathOf(name);
    }
    // Names in the folder, sorted; temporary files included, so leftovers show.
    std::vector<std::string> Listing(const std::filesystem::path& dir) const;
    std::vector<std::string> Listing() const { return Listing(Dir()); }

    CTestHome m_home;
};

// Bytes of pattern `seed`, deterministic.
std::string PatternBytes(size_t size, uint32_t seed);

// The .vbn of a source as the format defines it, built from a whole key table made first.
std::string ReferenceVbn(const std::string& storedName, const std::string& storedExt, int32_t level,
                         std::string_view password, const std::string& data);

void SetLastWrite(const std::filesystem::path& path, time_t seconds, long nanoseconds = 0);
timespec LastWrite(const std::filesystem::path& path);
bool IsReadOnly(const std::filesystem::path& path);
void MakeReadOnly(const std::filesystem::path& path);
