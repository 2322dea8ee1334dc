// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secure_buffer.h"

#include <cstring>
#include <mutex>
#include <sodium.h>
#include <utility>
#include <vector>

void SecureZero(void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size-- != 0)
        *p++ = 0;
}

CLockedBuffer::CLockedBuffer(size_t size)
{
    // sodium_init is thread-safe and returns 1 once it already ran.
    static const int s_nInit = sodium_init();
    if (s_nInit < 0 || size == 0)
        return;
    m_pData = static_cast<uint8_t*>(sodium_malloc(size));
    if (m_pData == nullptr)
        return;
    m_nSize = size;
    std::memset(m_pData, 0, size);
}

CLockedBuffer::~CLockedBuffer()
{
    // Wipes, unlocks and gives the pages back.
    sodium_free(m_pData);
}

CLockedBuffer::CLockedBuffer(CLockedBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nSize(std::exchange(other.m_nSize, 0))
{
}

CLockedBuffer& CLockedBuffer::operator=(CLockedBuffer&& other) noexcept
{
    if (this != &other)
    {
        sodium_free(m_pData);
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
    }
    return *this;
}

namespace
{
constexpr size_t kSlotPage = 4096;
static_assert(kSlotPage % CLockedSlot::kSize == 0);

// The free slots and the pages they are in. Never destroyed: a slot given back by an object
// destroyed at exit still finds it. Every slot not in use holds zeros.
struct CSlotPool
{
    std::mutex m_mutex;
    std::vector<CLockedBuffer> m_pages;
    std::vector<uint8_t*> m_free;
};

CSlotPool& SlotPool()
{
    static CSlotPool* const s_pPool = new CSlotPool;
    return *s_pPool;
}
} // namespace

CLockedSlot::CLockedSlot()
{
    CSlotPool& pool = SlotPool();
    const std::lock_guard<std::mutex> lock(pool.m_mutex);
    if (pool.m_free.empty())
    {
        CLockedBuffer page(kSlotPage);
        if (!page)
            return;
        // Room for every slot of every page, so that giving one back never allocates.
        pool.m_free.reserve((pool.m_pages.size() + 1) * (kSlotPage / kSize));
        // The first slot of the page is taken first.
        for (size_t offset = kSlotPage; offset != 0; offset -= kSize)
            pool.m_free.push_back(page.data() + offset - kSize);
        pool.m_pages.push_back(std::move(page));
    }
    m_pData = pool.m_free.back();
    pool.m_free.pop_back();
}

CLockedSlot::~CLockedSlot()
{
    Release();
}

CLockedSlot::CLockedSlot(CLockedSlot&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr))
{
}

CLockedSlot& CLockedSlot::operator=(CLockedSlot&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_pData = std::exchange(other.m_pData, nullptr);
    }
    return *this;
}

void CLockedSlot::Release()
{
    if (m_pData == nullptr)
        return;
    sodium_memzero(m_pData, kSize);
    CSlotPool& pool = SlotPool();
    const std::lock_guard<std::mutex> lock(pool.m_mutex);
    // Within the room taken with the pages: no allocation.
    pool.m_free.push_back(std::exchange(m_pData, nullptr));
}

size_t CLockedSlot::Pages()
{
    CSlotPool& pool = SlotPool();
    const std::lock_guard<std::mutex> lock(pool.m_mutex);
    return pool.m_pages.size();
}
