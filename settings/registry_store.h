// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/registry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One open key of the settings store, made where it is needed and destroyed with the operation
// that made it. Every open creates the key and its missing parents. An open that is refused
// leaves the store closed, silently: writes then fail, reads leave their variables unchanged and
// existence tests answer no.
class CRegistryStore
{
public:
    // Access modes.
    static constexpr std::uint32_t kAccessRead = 1;
    static constexpr std::uint32_t kAccessWrite = 2;
    static constexpr std::uint32_t kAccessReadWrite = 3;

    // Hive selectors of the product-relative opens.
    static constexpr int kHiveCurrentUser = 0;  // current user, "Software\<product path>"
    static constexpr int kHiveUsers = 1;        // users, ".DEFAULT\Software\<product path>"
    static constexpr int kHiveLocalMachine = 2; // local machine, "SOFTWARE\<product path>"

    CRegistryStore(const std::string& strProductPath, int nHive, std::uint32_t nAccess);
    CRegistryStore(RegHandle hRoot, const std::string& strPath, std::uint32_t nAccess);
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    void OpenProductKey(const std::string& strProductPath, int nHive);
    void OpenKey(RegHandle hRoot, const std::string& strPath);
    void SetAccess(std::uint32_t nAccess);
    void Close();

    // Navigation below the base path.
    void Descend(const std::string& strName);
    void Ascend();

    [[nodiscard]] bool ValueExists(const std::string& strName) const;
    [[nodiscard]] bool SubKeyExists(const std::string& strName) const;

    // Integers are stored as 32-bit DWORDs: signed types sign-extended, unsigned zero-extended,
    // 64-bit longs cut to their low 32 bits. The result is the status code.
    RegStatus Write(const std::string& strName, std::int8_t nValue);
    RegStatus Write(const std::string& strName, std::uint8_t nValue);
    RegStatus Write(const std::string& strName, std::int16_t nValue);
    RegStatus Write(const std::string& strName, std::uint16_t nValue);
    RegStatus Write(const std::string& strName, int nValue);
    RegStatus Write(const std::string& strName, unsigned int nValue);
    RegStatus Write(const std::string& strName, long nValue);
    RegStatus Write(const std::string& strName, unsigned long nValue);
    // Texts are stored as strings with their terminating zero; floats as "%f", doubles as
    // "%.17e" text (digits in the C locale, whatever the user's locale).
    void Write(const std::string& strName, const std::string& strValue);
    void Write(const std::string& strName, const char* pszValue);
    void Write(const std::string& strName, float fValue);
    void Write(const std::string& strName, double dValue);

    // An integer read takes only a DWORD value; a narrower variable receives its low-order bits,
    // a long its 32 bits sign-extended (an unsigned long zero-extended). A value of another type
    // returns success and leaves the variable as it was; a missing one returns its status.
    RegStatus Read(const std::string& strName, std::int8_t& nValue) const;
    RegStatus Read(const std::string& strName, std::uint8_t& nValue) const;
    RegStatus Read(const std::string& strName, std::int16_t& nValue) const;
    RegStatus Read(const std::string& strName, std::uint16_t& nValue) const;
    RegStatus Read(const std::string& strName, int& nValue) const;
    RegStatus Read(const std::string& strName, unsigned int& nValue) const;
    RegStatus Read(const std::string& strName, long& nValue) const;
    RegStatus Read(const std::string& strName, unsigned long& nValue) const;
    // A text read takes only a plain string value; anything else leaves the variable unchanged.
    void Read(const std::string& strName, std::string& strValue) const;
    // The variable's own value, formatted, is the default when the string cannot be read.
    void Read(const std::string& strName, float& fValue) const;
    void Read(const std::string& strName, double& dValue) const;

    // Enumeration: positions are 1-based, 0 means there are no more.
    [[nodiscard]] int HasValues() const;
    std::string GetNextValueName(int& nPosition) const;
    [[nodiscard]] int HasSubKeys() const;
    std::string GetNextSubKeyName(int& nPosition) const;

    // Deletes `strPath` below `hRoot` with all its sub-keys; the sum of the status codes of the
    // single deletions (0 when all succeeded). The key that was current before is opened again
    // afterwards (created again if it lay inside the tree) and becomes the base path.
    long DeleteTree(RegHandle hRoot, const std::string& strPath);

    [[nodiscard]] bool IsOpen() const { return m_hKey != kNullRegHandle; }
    [[nodiscard]] RegHandle Root() const { return m_hRoot; }
    [[nodiscard]] RegHandle Handle() const { return m_hKey; }
    [[nodiscard]] const std::string& BasePath() const { return m_strBasePath; }
    [[nodiscard]] const std::string& CurrentPath() const { return m_strCurrentPath; }
    [[nodiscard]] std::uint32_t Access() const { return m_nAccess; }

    // Called when a buffer for a value or a name could not be had; the program that owns the
    // store tells its user. Empty: nothing is told.
    using MemoryFailureFunction = std::function<void()>;
    static void SetMemoryFailureHandler(MemoryFailureFunction onFailure);
    // The buffers of the string read and the name enumerations come from here and are released
    // with delete[]; a function that returns null stands for a failed allocation. Null restores
    // the default.
    using AllocateFunction = char* (*)(std::size_t nBytes);
    static void SetAllocator(AllocateFunction pfnAllocate);

private:
    void Open(RegHandle hRoot, const std::string& strPath, std::uint32_t nAccess);
    void OpenCurrent();
    // Opens the current path in place of the open key; a failure closes the store but keeps its
    // base path.
    void Reopen();
    void SetClosed();
    [[nodiscard]] std::uint32_t Rights() const;
    RegStatus WriteDword(const std::string& strName, std::uint32_t nValue);
    RegStatus ReadDword(const std::string& strName, std::uint32_t& nValue) const;
    [[nodiscard]] int HasEntries(bool bValues) const;
    std::string GetNextName(bool bValues, int& nPosition) const;
    static void ShowMemoryFailure();
    static char* Allocate(std::size_t nBytes);

    RegHandle m_hRoot = kNullRegHandle;
    std::string m_strBasePath;
    RegHandle m_hKey = kNullRegHandle;
    std::string m_strCurrentPath;
    std::uint32_t m_nAccess = 0;

    static MemoryFailureFunction s_onMemoryFailure;
    static AllocateFunction s_pfnAllocate;
};
