// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry_store.h"

#include "platform/byte_order.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <type_traits>

// Set with SetMemoryFailureHandler and called by ShowMemoryFailure when a buffer cannot be had;
// when it is empty, a failure shows nothing.
CRegistryStore::MemoryFailureFunction CRegistryStore::s_onMemoryFailure;
// When null, Allocate falls back to a nothrow new[]. Any function set here must return memory that
// delete[] can release, since CBuffer frees every buffer with delete[].
CRegistryStore::AllocateFunction CRegistryStore::s_pfnAllocate = nullptr;

namespace
{
constexpr std::uint32_t kReadModeRights = 0x20019;  // query, enumerate, notify, read control
constexpr std::uint32_t kWriteModeRights = 0x20026; // set value, create sub-key, create link

// Numbers are written and read in the C locale: a value written on a desktop with a decimal
// comma reads back the same on any other.
class CCLocaleScope
{
public:
    // uselocale changes the locale of the calling thread only, so other threads keep theirs. If
    // newlocale fails, nothing is switched and numbers use whatever locale the thread already has.
    CCLocaleScope()
    {
        m_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (m_cLocale != static_cast<locale_t>(nullptr))
            m_previous = uselocale(m_cLocale);
    }
    // The previous locale is put back before the C locale is freed, so the thread is never left
    // using a freed locale object.
    ~CCLocaleScope()
    {
        if (m_cLocale != static_cast<locale_t>(nullptr))
        {
            uselocale(m_previous);
            freelocale(m_cLocale);
        }
    }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_cLocale = static_cast<locale_t>(nullptr);
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// "%f" gives six decimals, e.g. 2.5f becomes "2.500000". When snprintf reports more characters
// than the 64-byte buffer holds, a string of exactly that length is made and written again; the
// size passed is one more so that the terminating zero fits.
std::string FormatFloat(float fValue)
{
    CCLocaleScope scope;
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(fValue));
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer)
        return buffer;
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", static_cast<double>(fValue));
    return text;
}

// "%.17e" gives 18 significant digits, enough for the double to read back unchanged; 0.1 becomes
// "1.00000000000000006e-01".
std::string FormatDouble(double dValue)
{
    CCLocaleScope scope;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", dValue);
    return buffer;
}

// As atof: the leading number of the text, 0 when there is none.
double ToNumber(const std::string& strText)
{
    // With the C locale, "1.5" reads as 1.5 on every desktop, while "1,5" stops at the comma and
    // reads as 1.
    CCLocaleScope scope;
    return std::strtod(strText.c_str(), nullptr);
}

// Maps a hive number to its root handle and the product's path below it, e.g. kHiveUsers with
// "App\\Tool" gives kHKeyUsers and ".DEFAULT\\Software\\App\\Tool". An unknown hive returns false
// and leaves both outputs untouched.
bool ProductKey(const std::string& strProductPath, int nHive, RegHandle* phRoot,
                std::string* pstrPath)
{
    switch (nHive)
    {
    case CRegistryStore::kHiveCurrentUser:
        *phRoot = kHKeyCurrentUser;
        *pstrPath = "Software\\" + strProductPath;
        return true;
    case CRegistryStore::kHiveUsers:
        *phRoot = kHKeyUsers;
        *pstrPath = ".DEFAULT\\Software\\" + strProductPath;
        return true;
    case CRegistryStore::kHiveLocalMachine:
        *phRoot = kHKeyLocalMachine;
        *pstrPath = "SOFTWARE\\" + strProductPath;
        return true;
    default:
        return false;
    }
}

// The variable's bits as the 4-byte buffer of a DWORD read (signed types sign-extended).
template <typename T> std::uint32_t LoadBuffer(T nValue)
{
    // For example, an int8_t of -1 gives 0xFFFFFFFF and a uint16_t of 65535 gives 0x0000FFFF.
    return static_cast<std::uint32_t>(nValue);
}

// What a DWORD gives a variable of type T: the low bits for a narrower one; for a 64-bit long,
// the 32 bits sign-extended (an unsigned long zero-extended), as for a 32-bit long.
template <typename T> T FromDword(std::uint32_t nDword)
{
    // For example, 0xFFFFFFFF gives -1 for a 64-bit long, 4294967295 for an unsigned long and -1
    // for an int16_t, whose low 16 bits are all set.
    if constexpr (sizeof(T) > 4 && std::is_signed_v<T>)
        return static_cast<T>(static_cast<std::int32_t>(nDword));
    else
        return static_cast<T>(nDword);
}

// A first query reads only the type. A missing value, or one that is not a DWORD, returns that
// first status and leaves nValue as it was, so the caller's default survives.
template <typename T> RegStatus ReadInteger(RegHandle hKey, const std::string& strName, T& nValue)
{
    std::uint32_t nType = kRegNone;
    RegStatus status = RegQueryValue(hKey, strName, &nType, nullptr, nullptr);
    if (nType != kRegDword)
        return status;
    // The buffer is filled with the current value first: any of the four bytes that the second
    // query does not write keep the current value's bytes.
    const std::uint32_t nCurrent = LoadBuffer(nValue);
    std::uint8_t buffer[4] = {};
    StoreLe32(buffer, nCurrent);
    std::uint32_t nSize = sizeof buffer;
    status = RegQueryValue(hKey, strName, nullptr, buffer, &nSize);
    if (status == kErrorSuccess)
    {
        nValue = FromDword<T>(LoadLe32(buffer));
    }
    return status;
}

// Releases a buffer of the store's allocator on every path.
class CBuffer
{
public:
    // Takes ownership of p, which may be null. Copying is deleted so each buffer is freed exactly
    // once.
    explicit CBuffer(char* p) : m_p(p) {}
    ~CBuffer() { delete[] m_p; }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    [[nodiscard]] char* Get() const { return m_p; }

private:
    char* m_p;
};
} // namespace

// With an unknown hive, Open is never called and the members keep their initial values.
CRegistryStore::CRegistryStore(const std::string& strProductPath, int nHive, std::uint32_t nAccess)
{
    RegHandle hRoot = kNullRegHandle;
    std::string strPath;
    if (ProductKey(strProductPath, nHive, &hRoot, &strPath))
        Open(hRoot, strPath, nAccess);
}

CRegistryStore::CRegistryStore(RegHandle hRoot, const std::string& strPath, std::uint32_t nAccess)
{
    Open(hRoot, strPath, nAccess);
}

CRegistryStore::~CRegistryStore()
{
    Close();
}

// Keeps the access mode already set. An unknown hive clears the root, the paths and the access.
void CRegistryStore::OpenProductKey(const std::string& strProductPath, int nHive)
{
    Close();
    RegHandle hRoot = kNullRegHandle;
    std::string strPath;
    if (ProductKey(strProductPath, nHive, &hRoot, &strPath))
        Open(hRoot, strPath, m_nAccess);
    else
        SetClosed();
}

void CRegistryStore::OpenKey(RegHandle hRoot, const std::string& strPath)
{
    Close();
    Open(hRoot, strPath, m_nAccess);
}

// Reopens at the base path, not the current one, so a position reached with Descend is lost.
void CRegistryStore::SetAccess(std::uint32_t nAccess)
{
    Close();
    Open(m_hRoot, m_strBasePath, nAccess);
}

// Only the handle is dropped. The root, the paths and the access stay, so Reopen and SetAccess can
// open again from them.
void CRegistryStore::Close()
{
    if (m_hKey != kNullRegHandle)
        (void)RegCloseKey(m_hKey); // fails only for a handle that is not open
    // Cleared so that a later close never reaches a handle that is no longer ours.
    m_hKey = kNullRegHandle;
}

// Both paths start at strPath, which becomes the limit that Ascend will not go above. If the key
// cannot be had, SetClosed wipes the access as well.
void CRegistryStore::Open(RegHandle hRoot, const std::string& strPath, std::uint32_t nAccess)
{
    m_hRoot = hRoot;
    m_strBasePath = strPath;
    m_strCurrentPath = strPath;
    m_nAccess = nAccess;
    OpenCurrent();
    if (m_hKey == kNullRegHandle)
        SetClosed();
}

// On failure m_hKey is left as it was. Every caller closes first, so it is then null.
void CRegistryStore::OpenCurrent()
{
    RegHandle hKey = kNullRegHandle;
    if (RegCreateKey(m_hRoot, m_strCurrentPath, Rights(), &hKey) == kErrorSuccess)
        m_hKey = hKey;
}

void CRegistryStore::SetClosed()
{
    m_hRoot = kNullRegHandle;
    m_strBasePath.clear();
    m_hKey = kNullRegHandle;
    m_strCurrentPath.clear();
    m_nAccess = 0;
}

// For example, read and write together give 0x20019 | 0x20026 = 0x2003F, and an access of 0 asks
// for no rights at all.
std::uint32_t CRegistryStore::Rights() const
{
    return ((m_nAccess & kAccessRead) != 0 ? kReadModeRights : 0) |
           ((m_nAccess & kAccessWrite) != 0 ? kWriteModeRights : 0);
}

// When the key cannot be opened, everything is cleared except the base path.
void CRegistryStore::Reopen()
{
    Close();
    OpenCurrent();
    if (m_hKey == kNullRegHandle)
    {
        const std::string strBase = m_strBasePath;
        SetClosed();
        m_strBasePath = strBase;
    }
}

// For example, "Software\\App" with "Sub" becomes "Software\\App\\Sub" before the reopen.
void CRegistryStore::Descend(const std::string& strName)
{
    m_strCurrentPath += '\\';
    m_strCurrentPath += strName;
    Reopen();
}

// Never climbs above the base path. "Software\\App\\Sub" becomes "Software\\App", and a path
// without a backslash becomes empty.
void CRegistryStore::Ascend()
{
    if (m_strCurrentPath == m_strBasePath)
        return;
    const std::size_t nCut = m_strCurrentPath.rfind('\\');
    m_strCurrentPath.resize(nCut == std::string::npos ? 0 : nCut);
    Reopen();
}

bool CRegistryStore::ValueExists(const std::string& strName) const
{
    return RegQueryValue(m_hKey, strName, nullptr, nullptr, nullptr) == kErrorSuccess;
}

// The probe uses the store's own rights, so a sub-key that exists but cannot be opened with those
// rights counts as absent.
bool CRegistryStore::SubKeyExists(const std::string& strName) const
{
    CRegKey probe;
    return RegOpenKey(m_hKey, strName, Rights(), probe.Receive()) == kErrorSuccess;
}

// The bytes are stored little-endian whatever the host's byte order.
RegStatus CRegistryStore::WriteDword(const std::string& strName, std::uint32_t nValue)
{
    std::uint8_t bytes[4] = {};
    StoreLe32(bytes, nValue);
    return RegSetValue(m_hKey, strName, kRegDword, bytes, sizeof bytes);
}

// Conversions to std::uint32_t sign-extend signed types and zero-extend unsigned ones.
RegStatus CRegistryStore::Write(const std::string& strName, std::int8_t nValue)
{
    // For example, -2 is stored as 0xFFFFFFFE and reads back as -2 into any signed type.
    return WriteDword(strName, static_cast<std::uint32_t>(nValue));
}
RegStatus CRegistryStore::Write(const std::string& strName, std::uint8_t nValue)
{
    return WriteDword(strName, nValue);
}
RegStatus CRegistryStore::Write(const std::string& strName, std::int16_t nValue)
{
    return WriteDword(strName, static_cast<std::uint32_t>(nValue));
}
RegStatus CRegistryStore::Write(const std::string& strName, std::uint16_t nValue)
{
    return WriteDword(strName, nValue);
}
RegStatus CRegistryStore::Write(const std::string& strName, int nValue)
{
    return WriteDword(strName, static_cast<std::uint32_t>(nValue));
}
RegStatus CRegistryStore::Write(const std::string& strName, unsigned int nValue)
{
    return WriteDword(strName, nValue);
}
// Where long has 64 bits, only the low 32 are kept; 0x100000005 is stored as 5.
RegStatus CRegistryStore::Write(const std::string& strName, long nValue)
{
    return WriteDword(strName, static_cast<std::uint32_t>(nValue));
}
RegStatus CRegistryStore::Write(const std::string& strName, unsigned long nValue)
{
    return WriteDword(strName, static_cast<std::uint32_t>(nValue));
}

// For example, "abc" is stored as four bytes. The status of the write is discarded.
void CRegistryStore::Write(const std::string& strName, const std::string& strValue)
{
    // The characters and the terminating zero.
    (void)RegSetValue(m_hKey, strName, kRegSz,
                      reinterpret_cast<const std::uint8_t*>(strValue.c_str()),
                      static_cast<std::uint32_t>(strValue.size() + 1));
}

// A null pointer is written as an empty string.
void CRegistryStore::Write(const std::string& strName, const char* pszValue)
{
    Write(strName, std::string(pszValue != nullptr ? pszValue : ""));
}

void CRegistryStore::Write(const std::string& strName, float fValue)
{
    Write(strName, FormatFloat(fValue));
}

void CRegistryStore::Write(const std::string& strName, double dValue)
{
    Write(strName, FormatDouble(dValue));
}

RegStatus CRegistryStore::Read(const std::string& strName, std::int8_t& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, std::uint8_t& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, std::int16_t& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, std::uint16_t& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, int& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, unsigned int& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, long& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}
RegStatus CRegistryStore::Read(const std::string& strName, unsigned long& nValue) const
{
    return ReadInteger(m_hKey, strName, nValue);
}

// When the value is missing or is not a string, strValue is left as it was. nSize from the first
// query sizes the buffer, and the second query may update it.
void CRegistryStore::Read(const std::string& strName, std::string& strValue) const
{
    std::uint32_t nType = kRegNone;
    std::uint32_t nSize = 0;
    if (RegQueryValue(m_hKey, strName, &nType, nullptr, &nSize) != kErrorSuccess || nType != kRegSz)
        return;
    // One byte at least: the first byte is set before the query, even for an empty value.
    const CBuffer buffer(Allocate(std::max<std::uint32_t>(nSize, 1)));
    if (buffer.Get() == nullptr)
    {
        ShowMemoryFailure();
        return;
    }
    buffer.Get()[0] = '\0';
    if (RegQueryValue(m_hKey, strName, nullptr, reinterpret_cast<std::uint8_t*>(buffer.Get()),
                      &nSize) == kErrorSuccess)
    {
        // The text ends at its zero, or at the end of the data if it was stored without one.
        strValue.assign(buffer.Get(), strnlen(buffer.Get(), nSize));
    }
}

// The current value is formatted first, so a missing value reads back as itself to six decimals,
// e.g. 0.25 becomes "0.250000" and then 0.25 again. Text that starts with no number gives 0.
void CRegistryStore::Read(const std::string& strName, float& fValue) const
{
    std::string strText = FormatFloat(fValue);
    Read(strName, strText);
    fValue = static_cast<float>(ToNumber(strText));
}

void CRegistryStore::Read(const std::string& strName, double& dValue) const
{
    std::string strText = FormatDouble(dValue);
    Read(strName, strText);
    dValue = ToNumber(strText);
}

// The 1 or 0 returned is also the starting position for GetNextValueName.
int CRegistryStore::HasValues() const
{
    return HasEntries(true);
}

std::string CRegistryStore::GetNextValueName(int& nPosition) const
{
    return GetNextName(true, nPosition);
}

int CRegistryStore::HasSubKeys() const
{
    return HasEntries(false);
}

std::string CRegistryStore::GetNextSubKeyName(int& nPosition) const
{
    return GetNextName(false, nPosition);
}

namespace
{
// Returns 0 when the key cannot be queried, so callers still get a one-byte buffer.
std::uint32_t LongestName(RegHandle hKey, bool bValues)
{
    CRegKeyInfo info;
    if (RegQueryInfoKey(hKey, &info) != kErrorSuccess)
        return 0;
    return bValues ? info.nMaxValueNameLength : info.nMaxSubKeyNameLength;
}

RegStatus EnumName(RegHandle hKey, bool bValues, std::uint32_t nIndex, char* pszName,
                   std::uint32_t* pnLength)
{
    return bValues ? RegEnumValue(hKey, nIndex, pszName, pnLength, nullptr, nullptr, nullptr)
                   : RegEnumKey(hKey, nIndex, pszName, pnLength);
}

// An entry is there when the answer is success or "more data" (the name did not fit). Every
// other answer ends a walk: on a closed store or a vanished key nothing comes next.
bool IsEntry(RegStatus status)
{
    return status == kErrorSuccess || status == kErrorMoreData;
}
} // namespace

// Asks for entry 0 with room for the longest name plus its zero, and returns 1 when there is one.
int CRegistryStore::HasEntries(bool bValues) const
{
    const std::uint32_t nLongest = LongestName(m_hKey, bValues);
    const CBuffer buffer(Allocate(std::size_t(nLongest) + 1));
    if (buffer.Get() == nullptr)
    {
        ShowMemoryFailure();
        return 0;
    }
    std::uint32_t nLength = nLongest + 1;
    return IsEntry(EnumName(m_hKey, bValues, 0, buffer.Get(), &nLength)) ? 1 : 0;
}

// nPosition is one-based: entry nPosition-1 is read, then entry nPosition is probed to set the
// next position, or 0 at the end. With sub-keys "a" and "bb", position 1 returns "a" and the probe
// of "bb" in a one-byte buffer answers "more data", which gives position 2; position 2 returns
// "bb" and then gives 0.
std::string CRegistryStore::GetNextName(bool bValues, int& nPosition) const
{
    const std::uint32_t nLongest = LongestName(m_hKey, bValues);
    const CBuffer buffer(Allocate(std::size_t(nLongest) + 1));
    if (buffer.Get() == nullptr)
    {
        ShowMemoryFailure();
        return std::string();
    }
    buffer.Get()[0] = '\0';
    std::uint32_t nLength = nLongest + 1;
    const RegStatus status = EnumName(m_hKey, bValues, static_cast<std::uint32_t>(nPosition - 1),
                                      buffer.Get(), &nLength);
    const std::string strName =
        status == kErrorSuccess ? std::string(buffer.Get(), nLength) : std::string();
    // The probe gets the length just returned as its size: a longer next name answers "more
    // data", which still counts as a further entry.
    const RegStatus probe =
        EnumName(m_hKey, bValues, static_cast<std::uint32_t>(nPosition), buffer.Get(), &nLength);
    nPosition = IsEntry(probe) ? nPosition + 1 : 0;
    return strName;
}

// Works on the store itself: it reopens at strPath so that Ascend stops there, and returns the sum
// of RegStatusNumber over every delete tried. Afterwards the old root and current path are
// reopened, and that path becomes the new base path.
long CRegistryStore::DeleteTree(RegHandle hRoot, const std::string& strPath)
{
    const RegHandle hOldRoot = m_hRoot;
    const std::string strOldPath = m_strCurrentPath;
    OpenKey(hRoot, strPath);

    long nTotal = 0;
    // 0 when the key has no sub-key, and also when OpenKey could not open it.
    int nPosition = HasSubKeys();
    if (nPosition != 0)
    {
        Descend(GetNextSubKeyName(nPosition));
        // Down the first sub-key of every level to a key without sub-keys, delete it, one up.
        // A store that an open has closed cannot walk on, and a key that cannot be deleted
        // would be met again and again: both end the walk.
        while (IsOpen())
        {
            nPosition = HasSubKeys();
            // Back at the top with nothing below: only strPath itself is left, and it is deleted
            // after the loop.
            if (nPosition == 0 && m_strCurrentPath == strPath)
                break;
            while (nPosition != 0)
            {
                Descend(GetNextSubKeyName(nPosition));
                nPosition = HasSubKeys();
            }
            if (!IsOpen())
                break;
            // Deletes by its full path from the root rather than through the open handle.
            const RegStatus status = RegDeleteKey(m_hRoot, m_strCurrentPath);
            nTotal += RegStatusNumber(status);
            if (status != kErrorSuccess)
                break;
            Ascend();
        }
    }
    // Runs even when the walk stopped early, and its status is added to the total as well.
    nTotal += RegStatusNumber(RegDeleteKey(hRoot, strPath));

    OpenKey(hOldRoot, strOldPath);
    return nTotal;
}

void CRegistryStore::SetMemoryFailureHandler(MemoryFailureFunction onFailure)
{
    s_onMemoryFailure = std::move(onFailure);
}

void CRegistryStore::SetAllocator(AllocateFunction pfnAllocate)
{
    s_pfnAllocate = pfnAllocate;
}

// nBytes of 0 cannot reach this, because every caller asks for at least one byte.
char* CRegistryStore::Allocate(std::size_t nBytes)
{
    if (s_pfnAllocate != nullptr)
        return s_pfnAllocate(nBytes);
    return new (std::nothrow) char[nBytes];
}

void CRegistryStore::ShowMemoryFailure()
{
    if (s_onMemoryFailure)
        s_onMemoryFailure();
}
