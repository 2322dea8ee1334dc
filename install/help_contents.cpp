// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/help_contents.h"

#include <cctype>

static std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // std::isspace also counts '\r', so text with "\r\n" line breaks parses the same as text with
    // '\n' alone.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

CHelpContents CHelpContents::Parse(const std::string& text)
{
    CHelpContents contents;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        // end + 1 steps past the '\n'; on the last line it passes size() and ends the loop.
        start = end + 1;
        if (line.empty())
            continue;
        if (line[0] == ':')
        {
            const size_t blank = line.find(' ');
            const std::string command = line.substr(0, blank);
            const std::string argument =
                blank == std::string::npos ? std::string() : Trimmed(line.substr(blank + 1));
            // Unknown commands are ignored. A command with no argument sets an empty value.
            if (command == ":Base")
                contents.m_strBase = argument;
            else if (command == ":Title")
                contents.m_strTitle = argument;
            continue;
        }
        size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        // An entry line is one or two digits and then a space, as in "2 Open a file=open.htm".
        // Three digits or a bare number are skipped, and std::stoi below cannot overflow.
        if (digits == 0 || digits > 2 || digits == line.size() || line[digits] != ' ')
            continue;
        CEntry entry;
        entry.nLevel = std::stoi(line.substr(0, digits));
        if (entry.nLevel < 1)
            continue;
        const std::string rest = Trimmed(line.substr(digits + 1));
        // Split at the last '=', so a title may hold '='. For example, "a=b=c.htm" gives title
        // "a=b" and topic "c.htm".
        const size_t equals = rest.rfind('=');
        if (equals == std::string::npos)
        {
            entry.strTitle = rest;
        }
        else
        {
            entry.strTitle = Trimmed(rest.substr(0, equals));
            entry.strTopic = Trimmed(rest.substr(equals + 1));
        }
        // An entry with no title, such as "1 =topic", is dropped.
        if (!entry.strTitle.empty())
            contents.m_entries.push_back(std::move(entry));
    }
    return contents;
}
