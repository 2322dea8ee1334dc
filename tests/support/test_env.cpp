// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

// mkdtemp fills in the trailing X's in place, which is why the template is a writable string
// handed over through data(); a failure throws before any environment variable is touched.
CTestHome::CTestHome()
{
    std::string templ = (std::filesystem::temp_directory_path() / "scrivel-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = templ;
    // The six subfolders exist before the variables point at them, so code under test never has to
    // create its home or XDG folders itself.
    for (const char* sub : {"home", "config", "data", "state", "registry", "work"})
        std::filesystem::create_directories(m_root / sub);
    // The final 1 overwrites any value already set, so the whole process sees the temporary
    // folders from here on.
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);
    setenv("SCRIVEL_REGISTRY_DIR", (m_root / "registry").c_str(), 1);
}

CTestHome::~CTestHome()
{
    // Errors go into ec instead of exceptions because a destructor must not throw; a failed walk
    // only stops the loop, and remove_all is still tried.
    std::error_code ec;
    // Tests may leave read-only files and folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        // Owner permissions are added so remove_all can delete from read-only folders; links are
        // skipped so a link pointing out of the root never changes its target's permissions.
        if (!it->is_symlink())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(m_root, ec);
}

std::filesystem::path TestDataDir()
{
    return SCRIVEL_TEST_DATA_DIR;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // The empty braces are the end-of-stream iterator, so the whole file is read, in binary mode
    // with no newline translation.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // trunc drops any older contents; the stream state is checked only after the write, so a
    // failed open and a failed write both throw.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
