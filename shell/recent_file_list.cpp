// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/recent_file_list.h"

#include <algorithm>

CRecentFileList::CRecentFileList(size_t nSize) : m_nMaxSize(nSize) {}

std::string CRecentFileList::EntryName(size_t index)
{
    // Index 0 gives "File1" and index 3 gives "File4".
    return "File" + std::to_string(index + 1);
}

void CRecentFileList::Add(const std::string& path)
{
    // An empty path or a list of size 0 leaves the list unchanged.
    if (path.empty() || m_nMaxSize == 0)
        return;
    // The old copy is removed first so each path appears once: Add("b") on [a,b,c] gives [b,a,c].
    const auto it = std::find(m_entries.begin(), m_entries.end(), path);
    if (it != m_entries.end())
        m_entries.erase(it);
    m_entries.insert(m_entries.begin(), path);
    // Past the limit the oldest entries drop: with a maximum of 4, Add("e") on [a,b,c,d] gives
    // [e,a,b,c].
    if (m_entries.size() > m_nMaxSize)
        m_entries.resize(m_nMaxSize);
}

void CRecentFileList::Remove(size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentFileList::ReadList(IProfileStrings& profile)
{
    m_entries.clear();
    for (size_t i = 0; i < m_nMaxSize; ++i)
    {
        const std::string path = profile.GetProfileString(kSection, EntryName(i));
        // Empty and repeated values are skipped, so File1=a, File2 empty and File3=b read as
        // [a,b].
        if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(path);
    }
}

void CRecentFileList::WriteList(IProfileStrings& profile) const
{
    // Each write is made durable on its own, which the user waits for at exit: an entry that
    // holds its value already is left alone.
    for (size_t i = 0; i < m_nMaxSize; ++i)
    {
        // Slots past the end of the list are written empty, which removes them from the profile.
        const std::string value = i < m_entries.size() ? m_entries[i] : std::string();
        if (profile.GetProfileString(kSection, EntryName(i)) != value)
            (void)profile.WriteProfileString(kSection, EntryName(i), value);
    }
}

std::string CRecentFileList::MenuText(size_t index, const std::string& path, size_t nMaxChars)
{
    std::string shown = path;
    if (shown.size() > nMaxChars)
    {
        const size_t slash = shown.rfind('/');
        const std::string name = slash == std::string::npos ? shown : shown.substr(slash);
        // With nMaxChars 20, "/home/user/documents/notes.vlt" (30 characters) keeps the name
        // "/notes.vlt" (10 characters) and gives nHead = 20-10-3 = 7, so the text is
        // "/home/u.../notes.vlt". When the name and "..." leave no room, nHead is 0.
        const size_t nHead = nMaxChars > name.size() + 3 ? nMaxChars - name.size() - 3 : 0;
        shown = shown.substr(0, nHead) + "..." + name;
    }
    // A '&' in a path would otherwise underline the next character.
    std::string escaped;
    for (const char c : shown)
    {
        if (c == '&')
            escaped.push_back('&');
        escaped.push_back(c);
    }
    // Index 0 gives "&1 ", so the number is the item's mnemonic.
    std::string text = "&";
    text += std::to_string(index + 1);
    text += ' ';
    text += escaped;
    return text;
}
