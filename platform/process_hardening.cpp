// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

// The core limit and dumpability are both set before either result is checked; when both fail,
// CoreFiles is the code returned.
CStatus<EHardening> HardenProcess()
{
    // Both the soft and the hard limit are 0, so an unprivileged process cannot raise its core
    // limit again.
    const rlimit noCore{0, 0};
    const bool bNoCore = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool bNotDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    if (!bNoCore)
        return Fail(EHardening::CoreFiles);
    if (!bNotDumpable)
        return Fail(EHardening::Dumpable);
    return Success();
}
