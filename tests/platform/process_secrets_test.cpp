// What keeps secrets in the process: no core file and no dumping (HardenProcess), and memory for
// keys and decrypted data that is locked into RAM and wiped when freed (CLockedBuffer).

#include "platform/process_hardening.h"
#include "platform/secure_buffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>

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
    EXPECT_TRUE(HardenProcess());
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
            EXPECT_GE(LockedKiB(), before + 64);

        // Moving hands the memory over; the moved-from buffer is empty.
        buffer.data()[0] = 0x5A;
        CLockedBuffer moved(std::move(buffer));
        EXPECT_FALSE(buffer);
        EXPECT_EQ(moved.data()[0], 0x5A);
    }
    EXPECT_EQ(LockedKiB(), before);
    EXPECT_FALSE(CLockedBuffer(0));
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
