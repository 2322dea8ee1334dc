// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

// Names of Group Text File Encode: each source is saved as the encrypted text document beside it
// (May.txt as May.vlt, notes.old.txt as notes.old.vlt, a name without a '.' with ".vlt" added to
// the whole name). Two sources of one pass can give the same name (notes.txt and notes.htm); the
// document written first keeps it, and a later source that would overwrite it is skipped.
class CGroupEncodeNames
{
public:
    // The encrypted document's path for the document at `sourcePath`.
    [[nodiscard]] static std::string TargetFor(const std::string& sourcePath);

    // The source whose document was written to `target` earlier in this pass, or null.
    [[nodiscard]] const std::string* EarlierSourceOf(const std::string& target) const;
    // `source` has been written to `target`.
    void Record(const std::string& target, const std::string& source);

    // The notice for a source that is skipped because its name is taken.
    [[nodiscard]] static std::string SameNameNotice(const std::string& source,
                                                    const std::string& target,
                                                    const std::string& earlierSource);
    // The notice for a source that is an encoded document already: encrypting the noise it
    // shows would replace its cipher text for good.
    [[nodiscard]] static std::string AlreadyEncodedNotice(const std::string& source);

private:
    std::map<std::string, std::string> m_written; // target -> source
};
