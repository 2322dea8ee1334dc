// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/fuzz_support.h"

#include "cipher/strong_format.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// The lambda runs once per process on first use. mkdtemp fills in the XXXXXX in place, and HOME
// and XDG_DATA_HOME are pointed into the folder so that user files go there.
const std::string& FuzzRoot()
{
    static const std::string root = []
    {
        std::string pattern = (fs::temp_directory_path() / "scrivel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            FuzzFail("cannot make a private folder");
        fs::create_directories(pattern + "/work");
        fs::create_directories(pattern + "/data");
        ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        ::setenv("HOME", pattern.c_str(), 1);
        // The folder goes with the process.
        static const std::string copy = pattern;
        // A captureless lambda can be passed as a function pointer, so it reaches the folder
        // through the static copy.
        std::atexit(
            []
            {
                std::error_code ec;
                // The error_code overload keeps a failed cleanup at exit from throwing.
                fs::remove_all(copy, ec);
            });
        return pattern;
    }();
    return root;
}

std::string FuzzWork()
{
    return FuzzRoot() + "/work";
}

std::string PutInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string work = FuzzWork();
    std::error_code ec;
    // The work folder is emptied first so that it holds only this input; removal errors are
    // ignored.
    for (const auto& entry : fs::directory_iterator(work, ec))
        fs::remove_all(entry.path(), ec);
    const std::string path = JoinPath(work, name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        FuzzFail("cannot write the input");
    return path;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void FuzzFail(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void CheckNothingOutside()
{
    if (NamesIn(FuzzRoot()) != std::vector<std::string>{"data", "work"})
        FuzzFail("something was written beside the work folder");
    const std::vector<std::string> data = NamesIn(FuzzRoot() + "/data");
    // The data folder may be empty or hold only a Trash.
    if (!data.empty() && data != std::vector<std::string>{"Trash"})
        FuzzFail("something was written into the data folder");
}

const std::string kSeedStrongPassword = "p\xC3\xA4ss w\xC3\xB6rd \xF0\x9F\x94\x91";

bool AsksDearerKeyDerivation(const uint8_t* data, size_t size)
{
    constexpr strong::CKdfParams kSeedCost{2, 1024};
    strong::CHeader header;
    // The input must parse as a Strong header and ask more operations than 2 or more memory than
    // 1024 KiB.
    return size >= 4 && strong::LooksStrong({data, size}) &&
           strong::CHeader::Parse({data, size}, header) == strong::EStatus::Ok &&
           (header.kdf.nOps > kSeedCost.nOps || header.kdf.nMemKiB > kSeedCost.nMemKiB);
}
