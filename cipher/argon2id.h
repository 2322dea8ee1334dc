// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Argon2id version 1.3 (RFC 9106) in lanes, through libargon2. Its blocks live in memory of our
// own: anonymous pages in huge pages where the system gives them, left out of core files, all
// taken before the work starts (a shortage is a refusal then, not a process killed halfway) and
// wiped before they are given back.
namespace argon2id
{
struct CInput
{
    std::span<const uint8_t> password = {};
    std::span<const uint8_t> salt = {};
    std::span<const uint8_t> secret = {};
    std::span<const uint8_t> ad = {};
};

struct CParams
{
    uint32_t nPasses = 3;
    uint32_t nMemKiB = 64 * 1024;
    uint32_t nLanes = 4;
    unsigned nThreads = 1; // at most the lanes are used; 0 counts as 1
};

// Why no hash was made.
enum class [[nodiscard]] EArgon2{
    NoMemory, // the blocks could not be had
    Refused,  // parameters Argon2id does not take
};

// Writes the hash (as many bytes as `out` holds) to `out`, which is left alone on a failure.
// When no thread can be started, the lanes are filled on the calling thread.
CStatus<EArgon2> Hash(const CInput& input, const CParams& params, std::span<uint8_t> out);

// The CPUs this process may run on: those of its affinity mask (taskset, cpusets), which a
// cgroup's CPU quota does not change; at least 1.
unsigned UsableCores();

// True when the system gives every program's large memory huge pages (transparent huge pages
// "always"), not only memory that asks for them ("madvise") or none ("never"): then libsodium's
// Argon2id has them as well as this one.
bool HugePagesForAll();

// How the blocks' pages are taken at once: madvise(MADV_POPULATE_WRITE), as the system call
// returns (0, or -1 with errno). A test puts in one that fails, as a machine short of memory does.
using PopulateFunction = int (*)(void* data, size_t size);
class CPopulateOverride
{
public:
    explicit CPopulateOverride(PopulateFunction populate);
    ~CPopulateOverride();
    CPopulateOverride(const CPopulateOverride&) = delete;
    CPopulateOverride& operator=(const CPopulateOverride&) = delete;

private:
    PopulateFunction m_previous;
};
} // namespace argon2id
