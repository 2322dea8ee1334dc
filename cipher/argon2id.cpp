// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/argon2id.h"

#include "platform/file_descriptor.h"
#include "platform/secure_buffer.h"

#include <argon2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace argon2id
{
namespace
{
constexpr size_t kHugePage = size_t{2} << 20;

int PopulateForWriting(void* data, size_t size)
{
    return ::madvise(data, size, MADV_POPULATE_WRITE);
}

std::atomic<PopulateFunction> s_populate{PopulateForWriting};

size_t RoundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

size_t PageSize()
{
    static const size_t s_nPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return s_nPage;
}

// libargon2's allocator: the blocks in anonymous memory of their own, aligned to a huge page
// when they fill one (the references jump all over the blocks, and fewer, larger pages spare
// most misses of the address cache). Every page is taken here, so that a machine short of memory
// refuses now instead of killing the process halfway; a kernel without MADV_POPULATE_WRITE
// (EINVAL) gives the pages as they are first written.
int AllocateBlocks(uint8_t** memory, size_t size)
{
    *memory = nullptr;
    const size_t length = RoundUp(size, PageSize());
    const bool huge = length >= kHugePage;
    const size_t mapped = huge ? length + kHugePage : length;
    void* base =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return -1;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t data = huge ? RoundUp(start, kHugePage) : start;
    // Only the aligned part stays mapped, so that FreeBlocks knows the mapping from its size.
    if (data > start)
        ::munmap(base, data - start);
    if (start + mapped > data + length)
        ::munmap(reinterpret_cast<void*>(data + length), start + mapped - data - length);
    void* blocks = reinterpret_cast<void*>(data);
    if (huge)
        (void)::madvise(blocks, length, MADV_HUGEPAGE);
    (void)::madvise(blocks, length, MADV_DONTDUMP);
    if (s_populate.load()(blocks, length) != 0 && errno != EINVAL)
    {
        ::munmap(blocks, length);
        return -1;
    }
    *memory = static_cast<uint8_t*>(blocks);
    return 0;
}

void FreeBlocks(uint8_t* memory, size_t size)
{
    if (memory == nullptr)
        return;
    SecureZero(memory, size);
    ::munmap(memory, RoundUp(size, PageSize()));
}

uint8_t* Bytes(std::span<const uint8_t> bytes)
{
    // libargon2 takes its inputs through non-const pointers; without the clearing flags it only
    // reads them.
    return bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data());
}
} // namespace

CStatus<EArgon2> Hash(const CInput& input, const CParams& params, std::span<uint8_t> out)
{
    const size_t outSize = out.size();
    constexpr size_t kMax = 0xFFFFFFFFu;
    if (outSize > kMax || input.password.size() > kMax || input.salt.size() > kMax ||
        input.secret.size() > kMax || input.ad.size() > kMax)
        return Fail(EArgon2::Refused);
    argon2_context ctx{};
    ctx.out = out.data();
    ctx.outlen = static_cast<uint32_t>(outSize);
    ctx.pwd = Bytes(input.password);
    ctx.pwdlen = static_cast<uint32_t>(input.password.size());
    ctx.salt = Bytes(input.salt);
    ctx.saltlen = static_cast<uint32_t>(input.salt.size());
    ctx.secret = Bytes(input.secret);
    ctx.secretlen = static_cast<uint32_t>(input.secret.size());
    ctx.ad = Bytes(input.ad);
    ctx.adlen = static_cast<uint32_t>(input.ad.size());
    ctx.t_cost = params.nPasses;
    ctx.m_cost = params.nMemKiB;
    ctx.lanes = params.nLanes;
    ctx.threads = std::clamp<uint32_t>(params.nThreads, 1, std::max<uint32_t>(params.nLanes, 1));
    ctx.version = ARGON2_VERSION_13;
    ctx.allocate_cbk = AllocateBlocks;
    ctx.free_cbk = FreeBlocks;
    ctx.flags = ARGON2_DEFAULT_FLAGS;
    int rc = argon2_ctx(&ctx, Argon2_id);
    if (rc == ARGON2_THREAD_FAIL && ctx.threads > 1)
    {
        // No thread to be had: the lanes are filled one after the other here.
        ctx.threads = 1;
        rc = argon2_ctx(&ctx, Argon2_id);
    }
    if (rc == ARGON2_OK)
        return Success();
    return Fail(rc == ARGON2_MEMORY_ALLOCATION_ERROR ? EArgon2::NoMemory : EArgon2::Refused);
}

unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1U);
}

bool HugePagesForAll()
{
    // The mode in use is the one in brackets: "[always] madvise never".
    const CFileDescriptor mode(
        ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC));
    uint8_t text[128] = {};
    if (!mode.IsOpen())
        return false;
    const auto got = mode.ReadFully(std::span(text).first(sizeof text - 1));
    return got && *got > 0 &&
           std::strstr(reinterpret_cast<const char*>(text), "[always]") != nullptr;
}

CPopulateOverride::CPopulateOverride(PopulateFunction populate)
    : m_previous(s_populate.exchange(populate))
{
}

CPopulateOverride::~CPopulateOverride()
{
    s_populate.store(m_previous);
}
} // namespace argon2id
