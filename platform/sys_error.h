// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"

#include <cerrno>

// The errno of a failed system call as the code of a result, for the functions of platform/
// whose callers tell the user the system's own reason (or decide by it: ENOENT, EEXIST). The
// enum names no values but None: it holds any errno.
enum class [[nodiscard]] ESysError : int{
    None = 0,
};

// errno now, as a code.
inline ESysError LastSysError()
{
    return ESysError{errno};
}
// The failure of a system call that just failed: `return FailWithErrno();`
inline CFailure<ESysError> FailWithErrno()
{
    return Fail(LastSysError());
}
inline int ErrnoOf(ESysError code)
{
    return static_cast<int>(code);
}
