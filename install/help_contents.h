// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// The help contents file: ":Base <help file>", ":Title <title>", then one line per entry of the
// tree: a level number, a blank, the title and, for a page, "=" and its topic identifier.
// Entries without a topic are books that hold the entries of the deeper levels below them.
class CHelpContents
{
public:
    struct CEntry
    {
        int nLevel = 1;
        std::string strTitle;
        std::string strTopic; // empty for a book
    };

    // Reads the text of a contents file; lines it does not understand are skipped.
    static CHelpContents Parse(const std::string& text);

    [[nodiscard]] const std::string& Base() const { return m_strBase; }
    [[nodiscard]] const std::string& Title() const { return m_strTitle; }
    [[nodiscard]] const std::vector<CEntry>& Entries() const { return m_entries; }

private:
    std::string m_strBase;
    std::string m_strTitle;
    std::vector<CEntry> m_entries;
};
