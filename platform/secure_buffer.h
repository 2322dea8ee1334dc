// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Overwrites memory in a way the optimiser keeps.
void SecureZero(void* data, size_t size);

// Memory for keys and decrypted data from libsodium's guarded allocator (sodium_malloc): locked
// into RAM so that it is never written to swap (as far as the system's limit of locked memory,
// RLIMIT_MEMLOCK, allows; beyond it the memory is still guarded and wiped), with inaccessible
// pages on both sides, left out of core files, and wiped when freed. Each buffer takes whole
// pages: for a few large buffers and long-lived keys, not for many small strings.
class CLockedBuffer
{
public:
    CLockedBuffer() = default;
    // `size` bytes, zeroed; empty (false) when the memory cannot be had.
    explicit CLockedBuffer(size_t size);
    ~CLockedBuffer();
    CLockedBuffer(CLockedBuffer&& other) noexcept;
    CLockedBuffer& operator=(CLockedBuffer&& other) noexcept;
    CLockedBuffer(const CLockedBuffer&) = delete;
    CLockedBuffer& operator=(const CLockedBuffer&) = delete;

    explicit operator bool() const { return m_pData != nullptr; }
    [[nodiscard]] uint8_t* data() const { return m_pData; }
    [[nodiscard]] size_t size() const { return m_nSize; }

private:
    uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
};

// One small secret (a key of up to kSize bytes) in locked memory: a slot of a page that
// CLockedBuffer gave, shared by many slots. A key per file in a folder of thousands of files would
// otherwise take and give back guarded pages for each (an mmap, several mprotect calls, mlock,
// munlock and munmap, each munmap flushing the address space's mappings). A slot is zeroed when
// taken and wiped when given back; the pages stay for the rest of the process, holding zeros
// wherever no slot is in use. Safe to take and give back on any thread.
class CLockedSlot
{
public:
    static constexpr size_t kSize = 32;

    // A zeroed slot; empty (false) when no locked memory can be had.
    CLockedSlot();
    ~CLockedSlot();
    CLockedSlot(CLockedSlot&& other) noexcept;
    CLockedSlot& operator=(CLockedSlot&& other) noexcept;
    CLockedSlot(const CLockedSlot&) = delete;
    CLockedSlot& operator=(const CLockedSlot&) = delete;

    explicit operator bool() const { return m_pData != nullptr; }
    [[nodiscard]] uint8_t* data() const { return m_pData; }

    // The pages the slots take so far, for all threads.
    static size_t Pages();

private:
    void Release();

    uint8_t* m_pData = nullptr;
};

// A byte string for secrets (passwords, decrypted text): zeroed when it is freed.
class CSecretString
{
public:
    CSecretString() = default;
    explicit CSecretString(std::string value) : m_str(std::move(value)) {}
    CSecretString(const CSecretString& other) : m_str(other.m_str) {}
    CSecretString& operator=(const CSecretString& other)
    {
        if (this != &other)
        {
            Clear();
            m_str = other.m_str;
        }
        return *this;
    }
    CSecretString(CSecretString&& other) noexcept : m_str(std::move(other.m_str)) { other.Clear(); }
    CSecretString& operator=(CSecretString&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            m_str.swap(other.m_str);
        }
        return *this;
    }
    ~CSecretString() { Clear(); }

    void Clear()
    {
        SecureZero(m_str.data(), m_str.capacity());
        m_str.clear();
    }
    [[nodiscard]] const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }
    [[nodiscard]] size_t size() const { return m_str.size(); }
    [[nodiscard]] bool empty() const { return m_str.empty(); }

private:
    std::string m_str;
};
