// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/group_encode_names.h"

#include "cipher/vlt_file.h"

std::string CGroupEncodeNames::TargetFor(const std::string& sourcePath)
{
    return VltPathFor(sourcePath);
}

// The pointer refers into m_written; std::map nodes do not move on later inserts, so it stays
// valid as long as this object lives.
const std::string* CGroupEncodeNames::EarlierSourceOf(const std::string& target) const
{
    const auto it = m_written.find(target);
    return it == m_written.end() ? nullptr : &it->second;
}

void CGroupEncodeNames::Record(const std::string& target, const std::string& source)
{
    // emplace leaves an existing key alone: recording the same target twice keeps the first
    // source.
    m_written.emplace(target, source);
}

std::string CGroupEncodeNames::SameNameNotice(const std::string& source, const std::string& target,
                                              const std::string& earlierSource)
{
    // Lines are joined with \r\n pairs; the blank line sets the path apart from the explanation.
    return source + "\r\n\r\nwas not encrypted.\r\nIts encrypted document " + target +
           " has just been written from " + earlierSource + " and is not overwritten.";
}

std::string CGroupEncodeNames::AlreadyEncodedNotice(const std::string& source)
{
    return source + "\r\n\r\nwas not encrypted.\r\nThis document is already encoded.";
}
