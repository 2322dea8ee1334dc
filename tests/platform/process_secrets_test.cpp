// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps secrets in the process: no core file and no dumping (HardenProcess), and memory for
// keys and decrypted data that is locked into RAM and wiped when freed (CLockedBuffer, and the
// key slots that share its pages, CLockedSlot).

#include "platform/process_hardening.h"
#include "platform/secure_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
// The process's locked memory in KiB, as the kernel counts it.
long LockedKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmLck:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

TEST(ProcessSecrets, HardeningTurnsCoreFilesAndDumpingOff)
{
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "a test process starts dumpable";
    EXPECT_TRUE(HardenProcess().Ok());
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
    EXPECT_EQ(core.rlim_max, 0u);
}

// AddressSanitizer makes mlock do nothing (it would lock its shadow memory), so the test build
// cannot see the lock; the other builds check it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLockIsVisible = false;
#else
constexpr bool kLockIsVisible = true;
#endif

TEST(ProcessSecrets, LockedBuffersAreLockedZeroedAndGiveTheirLockBack)
{
    const long before = LockedKiB();
    ASSERT_GE(before, 0);
    {
        CLockedBuffer buffer(64 * 1024);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer.size(), 64u * 1024);
        for (size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer.data()[i], 0) << i;
        if (kLockIsVisible)
        {
            EXPECT_GE(LockedKiB(), before + 64);
        }

        // Moving hands the memory over; the moved-from buffer is empty.
        buffer.data()[0] = 0x5A;
        CLockedBuffer moved(std::move(buffer));
        EXPECT_FALSE(buffer);
        EXPECT_EQ(moved.data()[0], 0x5A);
    }
    EXPECT_EQ(LockedKiB(), before);
    EXPECT_FALSE(CLockedBuffer(0));
}

bool IsZero(const uint8_t* data, size_t size)
{
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

// Key slots share pages: a slot given back is wiped before another key can take it, a slot in use
// is never handed out twice (on any thread), and taking and giving back slots takes no new pages.
TEST(ProcessSecrets, LockedSlotsAreZeroedWipedWhenGivenBackAndNeverShared)
{
    uint8_t* reused = nullptr;
    {
        CLockedSlot slot;
        ASSERT_TRUE(slot);
        EXPECT_TRUE(IsZero(slot.data(), CLockedSlot::kSize));
        std::fill_n(slot.data(), CLockedSlot::kSize, uint8_t{0xA5});
        reused = slot.data();

        // Moving hands the slot over: the moved-from one gives nothing back.
        CLockedSlot moved(std::move(slot));
        EXPECT_FALSE(slot);
        EXPECT_EQ(moved.data(), reused);
        EXPECT_EQ(moved.data()[CLockedSlot::kSize - 1], 0xA5);
    }
    // The page is the pool's for the rest of the process: what was in the slot is gone, and the
    // next key takes the same slot, zeroed.
    EXPECT_TRUE(IsZero(reused, CLockedSlot::kSize));
    {
        CLockedSlot next;
        EXPECT_EQ(next.data(), reused);
        EXPECT_TRUE(IsZero(next.data(), CLockedSlot::kSize));
    }

    // Many keys at once, some of them on other threads, take slots of their own.
    std::vector<CLockedSlot> held(300);
    std::vector<std::vector<CLockedSlot>> others(2);
    std::vector<std::thread> threads;
    for (std::vector<CLockedSlot>& other : others)
        threads.emplace_back([&other] { other.resize(200); });
    for (std::thread& thread : threads)
        thread.join();
    std::set<const uint8_t*> distinct;
    for (const CLockedSlot& slot : held)
        distinct.insert(slot.data());
    for (const std::vector<CLockedSlot>& other : others)
        for (const CLockedSlot& slot : other)
            distinct.insert(slot.data());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(distinct.size(), 700u);

    // One key per file of a long batch: no page is taken beyond those already held.
    const size_t pages = CLockedSlot::Pages();
    for (int file = 0; file < 10000; ++file)
    {
        CLockedSlot key;
        ASSERT_TRUE(key);
        ASSERT_TRUE(IsZero(key.data(), CLockedSlot::kSize)) << file;
        key.data()[file % CLockedSlot::kSize] = 1;
    }
    EXPECT_EQ(CLockedSlot::Pages(), pages);
}

// The byte after a buffer is an inaccessible guard page: an overrun stops the process instead of
// reading or writing other memory.
TEST(ProcessSecretsDeathTest, AnOverrunHitsTheGuardPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CLockedBuffer buffer(100);
            volatile uint8_t* p = buffer.data();
            p[buffer.size()] = 1;
        },
        "");
}
} // namespace
