#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Overwrites memory in a way the optimiser keeps.
void SecureZero(void* data, size_t size);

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
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }
    size_t size() const { return m_str.size(); }
    bool empty() const { return m_str.empty(); }

private:
    std::string m_str;
};
