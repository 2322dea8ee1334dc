// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// A temporary folder that is HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and
// SCRIVEL_REGISTRY_DIR for as long as the object lives; removed afterwards. No test touches the
// real home.
class CTestHome
{
public:
    CTestHome();
    ~CTestHome();
    CTestHome(const CTestHome&) = delete;
    CTestHome& operator=(const CTestHome&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Work() const { return m_root / "work"; }
    std::filesystem::path State() const { return m_root / "state"; }

private:
    std::filesystem::path m_root;
};

std::filesystem::path TestDataDir();
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
