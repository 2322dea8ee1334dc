// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the recent-file list is kept: string values of one section of the program's profile.
class IProfileStrings
{
public:
    virtual ~IProfileStrings() = default;
    virtual std::string GetProfileString(const std::string& section, const std::string& entry) = 0;
    // An empty value removes the entry.
    virtual bool WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) = 0;
};

// The File menu's list of the most recently opened or saved documents, newest first, kept in
// the profile as "File1" .. "File<n>" of the section "Recent File List".
class CRecentFileList
{
public:
    explicit CRecentFileList(size_t nSize = 4);

    // Puts the path at the top; an entry already in the list moves there.
    void Add(const std::string& path);
    void Remove(size_t index);
    [[nodiscard]] size_t Size() const { return m_entries.size(); }
    [[nodiscard]] size_t MaxSize() const { return m_nMaxSize; }
    const std::string& operator[](size_t index) const { return m_entries[index]; }
    [[nodiscard]] const std::vector<std::string>& Entries() const { return m_entries; }

    void ReadList(IProfileStrings& profile);
    void WriteList(IProfileStrings& profile) const;

    // The menu text of an entry: "&1 " and the path, shortened in its middle to at most
    // `nMaxChars` characters with its file name kept whole.
    static std::string MenuText(size_t index, const std::string& path, size_t nMaxChars = 50);

    static constexpr const char* kSection = "Recent File List";
    static std::string EntryName(size_t index);

private:
    size_t m_nMaxSize;
    std::vector<std::string> m_entries;
};
