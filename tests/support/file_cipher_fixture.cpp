// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/file_cipher_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

// directory_iterator yields entries in no set order and skips "." and "..", so sorting is what
// lets a test compare the listing with a fixed list; a missing folder throws a filesystem_error
// rather than giving an empty list.
std::vector<std::string> CFileCipherTest::Listing(const std::filesystem::path& dir) const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string PatternBytes(size_t size, uint32_t seed)
{
    // std::mt19937 output is fixed by the standard for a given seed, so the same seed yields the
    // same bytes with any standard library; each byte is the low 8 bits of one draw.
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

std::string ReferenceVbn(const std::string& storedName, const std::string& storedExt, int32_t level,
                         std::string_view password, const std::string& data)
{
    CKeyTable table(LevelFromValue(level));
    EXPECT_TRUE(table.Generate(password, data.size() + 56).Ok());
    // Output is a 60-byte header then the data, zero-filled first, so unused name and extension
    // bytes stay zero; the name fits in the 50 bytes from 4 to 54 and the extension in the 6 from
    // 54 to 60.
    std::string out(60 + data.size(), '\0');
    const auto lv = static_cast<uint32_t>(level);
    // The level goes in as 4 little-endian bytes, e.g. level 2 gives 02 00 00 00.
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((lv >> (8 * i)) & 0xFF);
    // One counter runs through name, extension and data, so each byte of the name and extension
    // uses the low byte of its own table entry, and the data continues from the next entry.
    size_t k = 0;
    for (size_t i = 0; i < storedName.size(); ++i)
        out[4 + i] = static_cast<char>(static_cast<uint8_t>(storedName[i]) ^ (table[k++] & 0xFF));
    for (size_t j = 0; j < storedExt.size(); ++j)
        out[54 + j] = static_cast<char>(static_cast<uint8_t>(storedExt[j]) ^ (table[k++] & 0xFF));
    // The data is taken as little-endian 16-bit words, each XORed with a whole entry; for 5 data
    // bytes, words m=0 and m=1 cover bytes 0 to 3.
    for (size_t m = 0; 2 * m + 1 < data.size(); ++m)
    {
        const uint16_t w = static_cast<uint16_t>(static_cast<uint8_t>(data[2 * m]) |
                                                 (static_cast<uint8_t>(data[2 * m + 1]) << 8));
        const uint16_t e = static_cast<uint16_t>(w ^ table[k++]);
        out[60 + 2 * m] = static_cast<char>(e & 0xFF);
        out[60 + 2 * m + 1] = static_cast<char>(e >> 8);
    }
    // An odd last byte has no partner word and is copied unchanged, e.g. byte 4 of 5 lands in
    // out[64].
    if (data.size() % 2 == 1)
        out.back() = data.back();
    return out;
}

void SetLastWrite(const std::filesystem::path& path, time_t seconds, long nanoseconds)
{
    // Access and modification times are both set to the same value; AT_SYMLINK_NOFOLLOW changes a
    // link itself, not its target.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // ASSERT_EQ here returns only from this helper, so the calling test goes on after recording
    // the failure.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

timespec LastWrite(const std::filesystem::path& path)
{
    // Zero-initialised, so a failed lstat gives a zero time along with the recorded failure.
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

bool IsReadOnly(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    // Only the owner's write bit is looked at.
    return (st.st_mode & S_IWUSR) == 0;
}

void MakeReadOnly(const std::filesystem::path& path)
{
    // All three write bits are removed and the other permission bits are left as they are.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}
