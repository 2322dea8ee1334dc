// SPDX-License-Identifier: GPL-3.0-or-later
// Argon2id in lanes through libargon2 with the program's own block memory: RFC 9106's own
// vector, libsodium's bytes at one lane, the same bytes on any number of threads, and what
// happens when the memory or the threads cannot be had.
#include "cipher/argon2id.h"
#include "cipher/strong_format.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cerrno>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// A hash run's failure, or none: one value a case can be compared with.
std::optional<argon2id::EArgon2> FailureOf(const CStatus<argon2id::EArgon2>& done)
{
    return done.Ok() ? std::nullopt : std::optional(done.Error());
}
constexpr std::optional<argon2id::EArgon2> kHashed = std::nullopt;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + 31 * i + (i >> 3));
    return bytes;
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// RFC 9106, section 5.3: Argon2id with a secret and associated data, 4 lanes.
TEST(Argon2id, GivesTheVectorOfRfc9106OnAnyNumberOfThreads)
{
    const std::vector<uint8_t> password(32, 0x01);
    const std::vector<uint8_t> salt(16, 0x02);
    const std::vector<uint8_t> secret(8, 0x03);
    const std::vector<uint8_t> ad(12, 0x04);
    const std::vector<uint8_t> expected =
        FromHex("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
    for (unsigned threads : {1U, 2U, 4U, 16U})
    {
        SCOPED_TRACE(threads);
        std::vector<uint8_t> tag(32, 0xEE);
        ASSERT_EQ(FailureOf(argon2id::Hash({password, salt, secret, ad}, {3, 32, 4, threads}, tag)),
                  kHashed);
        EXPECT_EQ(tag, expected);
    }
}

// One lane is libsodium's crypto_pwhash (key derivation 1): passes, memory (multiples of 4 KiB
// and not, the least, more than one block of addresses per segment, the default cost), and
// password and output sizes around BLAKE2b's 64 bytes and its block.
TEST(Argon2id, OneLaneGivesLibsodiumsBytes)
{
    ASSERT_GE(sodium_init(), 0);
    const struct
    {
        uint32_t nPasses;
        uint32_t nMemKiB;
        size_t nPassword;
        size_t nOut;
    } cases[] = {
        {1, 8, 0, 16},      {1, 9, 1, 32},        {2, 100, 64, 64},   {3, 1000, 65, 65},
        {4, 2049, 128, 97}, {1, 4096, 129, 1024}, {10, 300, 256, 32}, {3, 65536, 25, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("t=" + std::to_string(c.nPasses) + " m=" + std::to_string(c.nMemKiB) +
                     " password=" + std::to_string(c.nPassword) + " out=" + std::to_string(c.nOut));
        const std::vector<uint8_t> password = Pattern(c.nPassword, 7);
        const std::vector<uint8_t> salt = Pattern(crypto_pwhash_SALTBYTES, 99);
        std::vector<uint8_t> expected(c.nOut);
        // libsodium takes no null password, even an empty one.
        const char* passwordBytes =
            password.empty() ? "" : reinterpret_cast<const char*>(password.data());
        ASSERT_EQ(crypto_pwhash(expected.data(), expected.size(), passwordBytes, password.size(),
                                salt.data(), c.nPasses, size_t{c.nMemKiB} * 1024,
                                crypto_pwhash_ALG_ARGON2ID13),
                  0);
        std::vector<uint8_t> out(c.nOut, 0xEE);
        ASSERT_EQ(FailureOf(argon2id::Hash({password, salt}, {c.nPasses, c.nMemKiB, 1, 4}, out)),
                  kHashed);
        EXPECT_EQ(out, expected);
    }
}

TEST(Argon2id, RefusesWhatArgon2idDoesNotTakeAndLeavesTheOutputAlone)
{
    const std::vector<uint8_t> password = Pattern(8, 1);
    const std::vector<uint8_t> salt = Pattern(16, 2);
    const std::vector<uint8_t> shortSalt = Pattern(7, 2);
    struct CBad
    {
        const char* what;
        argon2id::CParams params;
        const std::vector<uint8_t>& salt;
    };
    const CBad bad[] = {
        {"no passes", {0, 64, 4, 1}, salt},
        {"less memory than 8 blocks a lane", {1, 31, 4, 1}, salt},
        {"no lanes", {1, 64, 0, 1}, salt},
        {"a salt of 7 bytes", {1, 64, 4, 1}, shortSalt},
    };
    for (const CBad& b : bad)
    {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> out(32, 0xEE);
        EXPECT_EQ(FailureOf(argon2id::Hash({password, b.salt}, b.params, out)),
                  argon2id::EArgon2::Refused);
        EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));
    }
}

// All of the blocks' pages are taken before the work starts: a machine that cannot give them
// refuses the derivation (the Strong level: not enough memory), with nothing written; a kernel
// that does not know how to take them at once still derives the key.
TEST(Argon2id, MemoryThatCannotBeHadIsARefusal)
{
    const std::vector<uint8_t> password = Pattern(8, 1);
    const std::vector<uint8_t> salt = Pattern(16, 2);
    std::vector<uint8_t> expected(32);
    ASSERT_EQ(FailureOf(argon2id::Hash({password, salt}, {1, 4096, 4, 1}, expected)), kHashed);
    {
        const argon2id::CPopulateOverride shortOfMemory(
            [](void*, size_t)
            {
                errno = ENOMEM;
                return -1;
            });
        std::vector<uint8_t> out(32, 0xEE);
        EXPECT_EQ(FailureOf(argon2id::Hash({password, salt}, {1, 4096, 4, 1}, out)),
                  argon2id::EArgon2::NoMemory);
        EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));

        strong::CKeys keys("gravel orbit tulip sermon", strong::kMinLanesKdf);
        strong::CHeader header;
        strong::CKey key;
        EXPECT_EQ(keys.NewFile(strong::EKind::File, header, key), strong::EStatus::NoMemory);
    }
    {
        const argon2id::CPopulateOverride oldKernel(
            [](void*, size_t)
            {
                errno = EINVAL;
                return -1;
            });
        std::vector<uint8_t> out(32, 0xEE);
        EXPECT_EQ(FailureOf(argon2id::Hash({password, salt}, {1, 4096, 4, 1}, out)), kHashed);
        EXPECT_EQ(out, expected);
    }
}

// A process that may start no thread (a user at the limit of their processes) fills the lanes on
// its own thread and gets the same bytes. Needs root, to become a user with no processes left.
TEST(Argon2id, LanesAreFilledOnTheCallingThreadWhenNoThreadStarts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user at its process limit";
    const std::vector<uint8_t> password = Pattern(8, 1);
    const std::vector<uint8_t> salt = Pattern(16, 2);
    std::vector<uint8_t> expected(32);
    ASSERT_EQ(FailureOf(argon2id::Hash({password, salt}, {2, 256, 4, 1}, expected)), kHashed);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // 'n': a thread could still be started, so nothing is shown; then the result and its
        // bytes.
        const rlimit none{0, 0};
        char report[1 + 32] = {'?'};
        if (::setrlimit(RLIMIT_NPROC, &none) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
        {
            pthread_t thread;
            if (::pthread_create(
                    &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
            {
                ::pthread_join(thread, nullptr);
                report[0] = 'n';
            }
            else
            {
                uint8_t out[32] = {};
                const auto result = argon2id::Hash({password, salt}, {2, 256, 4, 4}, out);
                report[0] = result.Ok() ? 'y' : 'f';
                std::copy(out, out + 32, report + 1);
            }
        }
        (void)!::write(fds[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(fds[1]);
    char report[1 + 32] = {};
    const ssize_t got = ::read(fds[0], report, sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    ASSERT_NE(report[0], '?') << "the child could not become a user at its process limit";
    if (report[0] == 'n')
        GTEST_SKIP() << "threads still start at the process limit here";
    EXPECT_EQ(report[0], 'y') << "the key derivation failed without threads";
    EXPECT_EQ(std::vector<uint8_t>(report + 1, report + 33), expected);
}

// "Cores" are the CPUs this process may run on, so that taskset or a cpuset chooses the
// derivation as it would on a machine of that many cores.
TEST(Argon2id, UsableCoresAreThoseOfTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(argon2id::UsableCores(), static_cast<unsigned>(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned cores = argon2id::UsableCores();
    const strong::CKdfParams kdf = strong::DefaultKdf();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(cores, 1U);
    EXPECT_EQ(kdf.nKdfId, strong::kKdfArgon2id13);
}
} // namespace
