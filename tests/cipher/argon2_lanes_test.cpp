// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/argon2_lanes.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One Argon2id run to check: passes, memory in KiB, lanes, and the byte lengths of the password,
// salt and output built from it.
struct CCase
{
    uint32_t nPasses;
    uint32_t nMemKiB;
    uint32_t nLanes;
    size_t nPassword;
    size_t nSalt;
    size_t nOut;
};

// Fixed bytes from a seed, so each run and the reference see the same input; e.g. with seed 7,
// byte 1 is 7 + 31 = 38, and byte 8 is 7 + 248 + 1 = 256, kept as 0.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + 31 * i + (i >> 3));
    return bytes;
}

// The expected bytes come from libargon2's argon2_ctx as Argon2id version 1.3. A failure there is
// recorded but the zeroed output is still returned, so the compare below fails too.
std::vector<uint8_t> Reference(const CCase& c, const std::vector<uint8_t>& password,
                               const std::vector<uint8_t>& salt)
{
    std::vector<uint8_t> out(c.nOut);
    argon2_context ctx{};
    ctx.out = out.data();
    ctx.outlen = static_cast<uint32_t>(out.size());
    ctx.pwd = const_cast<uint8_t*>(password.data());
    ctx.pwdlen = static_cast<uint32_t>(password.size());
    ctx.salt = const_cast<uint8_t*>(salt.data());
    ctx.saltlen = static_cast<uint32_t>(salt.size());
    ctx.t_cost = c.nPasses;
    ctx.m_cost = c.nMemKiB;
    ctx.lanes = c.nLanes;
    // The reference always runs on one thread, so the expected bytes do not depend on how the
    // lanes are shared out.
    ctx.threads = 1;
    ctx.version = ARGON2_VERSION_13;
    EXPECT_EQ(argon2_ctx(&ctx, Argon2_id), ARGON2_OK);
    return out;
}

// Passes, memory (multiples of 4 lanes and not, the least, more than one block of addresses per
// segment), lanes, and password, salt and output sizes around BLAKE2b's 64 bytes and its block.
const CCase kCases[] = {
    {1, 8, 1, 0, 8, 16},       {1, 32, 4, 1, 16, 32},     {3, 64, 4, 32, 16, 32},
    {2, 100, 3, 64, 16, 64},   {3, 1000, 4, 65, 17, 65},  {1, 2048, 4, 128, 16, 96},
    {2, 1536, 2, 129, 32, 97}, {4, 300, 8, 200, 64, 128}, {1, 4096, 1, 24, 16, 1024},
    {3, 4096, 4, 24, 16, 32},  {2, 640, 5, 7, 9, 33},
};

// Every case, each kernel the processor has and 1, 2, 4 and 16 threads: the bytes of the
// reference implementation.
TEST(Argon2Lanes, GivesTheReferenceBytesWithEveryKernelAndThreadCount)
{
    for (const CCase& c : kCases)
    {
        const std::vector<uint8_t> password = Pattern(c.nPassword, 7);
        const std::vector<uint8_t> salt = Pattern(c.nSalt, 99);
        const std::vector<uint8_t> expected = Reference(c, password, salt);
        for (argon2::EKernel kernel : {argon2::EKernel::Portable, argon2::EKernel::Avx2})
        {
            // A kernel this machine cannot run is skipped, not failed, so the same test passes
            // with or without it.
            if (!argon2::KernelAvailable(kernel))
                continue;
            for (unsigned threads : {1U, 2U, 4U, 16U})
            {
                SCOPED_TRACE("t=" + std::to_string(c.nPasses) + " m=" + std::to_string(c.nMemKiB) +
                             " p=" + std::to_string(c.nLanes) + " out=" + std::to_string(c.nOut) +
                             " kernel=" + std::to_string(static_cast<int>(kernel)) +
                             " threads=" + std::to_string(threads));
                // The 0xEE fill means a run that writes nothing, or too few bytes, cannot match
                // the reference.
                std::vector<uint8_t> out(c.nOut, 0xEE);
                // Threads may outnumber lanes (16 threads, 1 lane) and must still give the same
                // bytes.
                const argon2::CParams params{c.nPasses, c.nMemKiB, c.nLanes, threads, kernel};
                ASSERT_TRUE(argon2::Argon2id(password.data(), password.size(), salt.data(),
                                             salt.size(), params, out.data(), out.size()));
                EXPECT_EQ(out, expected);
            }
        }
    }
}

TEST(Argon2Lanes, RefusesWhatArgon2DoesNotTakeAndLeavesTheOutputAlone)
{
    const std::vector<uint8_t> password = Pattern(8, 1);
    const std::vector<uint8_t> salt = Pattern(16, 2);
    struct CBad
    {
        const char* what;
        argon2::CParams params;
        size_t nSalt;
        size_t nOut;
    };
    // Each entry breaks one limit, with the kernel left to its default. With 4 lanes, 31 KiB is
    // under the 32 KiB that 8 one-KiB blocks a lane would need.
    const CBad bad[] = {
        {"no passes", {0, 64, 4, 1}, 16, 32},
        {"less memory than 8 blocks a lane", {1, 31, 4, 1}, 16, 32},
        {"no lanes", {1, 64, 0, 1}, 16, 32},
        {"a salt of 7 bytes", {1, 64, 4, 1}, 7, 32},
        {"an output of 15 bytes", {1, 64, 4, 1}, 16, 15},
    };
    for (const CBad& b : bad)
    {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> out(b.nOut, 0xEE);
        EXPECT_FALSE(argon2::Argon2id(password.data(), password.size(), salt.data(), b.nSalt,
                                      b.params, out.data(), out.size()));
        // Every byte must still be 0xEE, so a refused run has written nothing to the output.
        EXPECT_EQ(out, std::vector<uint8_t>(b.nOut, 0xEE));
    }
}
} // namespace
