// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/vlt_file.h"

#include "platform/atomic_file.h"
#include "platform/byte_span.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

// The search covers the whole path, folders included: "/notes.vlt/a.txt" and "a.vlt.bak" both
// count.
bool IsEncryptedTextName(const std::string& path)
{
    return path.find(".vlt") != std::string::npos;
}

std::string VltPathFor(const std::string& sourcePath)
{
    // The file name starts after the last '/', so a dot in a folder is never taken: "/a.b/file"
    // has its dot at 2, before nameStart 5, and gives "/a.b/file.vlt".
    const size_t slash = sourcePath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return sourcePath + ".vlt";
    // A name whose only dot is its first character is cut there: ".profile" gives ".vlt", and
    // "notes.txt" gives "notes.vlt".
    return sourcePath.substr(0, dot) + ".vlt";
}

CVltFileResult WriteVltFile(const std::string& path, const CCodeString& record)
{
    std::string bytes;
    record.StoreTo(bytes);
    // On failure the result carries the atomic file's own error number instead of errno.
    CAtomicFile file;
    // Strong records are private to their owner.
    if (!file.Open(path, record.IsStrong() ? 0600 : 0666).Ok() ||
        !file.Write(AsBytes(bytes)).Ok() || !file.Commit().Ok())
        return {EVltFileError::Write, file.Error(), ECodeStringStatus::Ok};
    return {};
}

CVltFileResult ReadVltFile(const std::string& path, CCodeString& record)
{
    // The stat runs first so that a directory (EISDIR) or any other non-regular file (EINVAL) is
    // refused before the stream opens it.
    struct stat st
    {
    };
    std::ifstream in;
    if (::stat(path.c_str(), &st) != 0)
        return {EVltFileError::Open, errno, ECodeStringStatus::Ok};
    if (!S_ISREG(st.st_mode))
        return {EVltFileError::Open, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, ECodeStringStatus::Ok};
    in.open(path, std::ios::binary);
    if (!in)
        return {EVltFileError::Open, errno, ECodeStringStatus::Ok};
    // The size from stat bounds how much LoadFrom may take from the stream.
    const ECodeStringStatus status = record.LoadFrom(in, static_cast<uint64_t>(st.st_size));
    if (status != ECodeStringStatus::Ok)
        return {EVltFileError::Record, 0, status};
    return {};
}
