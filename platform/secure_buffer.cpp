#include "platform/secure_buffer.h"

#include <cstring>
#include <sodium.h>
#include <utility>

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
