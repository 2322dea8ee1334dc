// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/result.h"

// Which part of the hardening did not take effect (the first that failed).
enum class [[nodiscard]] EHardening{
    CoreFiles, // RLIMIT_CORE could not be set to 0
    Dumpable,  // the process could not be made non-dumpable
};

// Keeps the secrets of a running editor or scrivel-cli (passwords, keys, decrypted text) out of
// core files and away from other processes of the same user: no core file is written
// (RLIMIT_CORE 0), and the process is not dumpable (no core, no ptrace attach and no reading of
// /proc/PID/mem by the user's other processes unless they hold CAP_SYS_PTRACE). Called first
// thing in main(); both are tried even when the first fails.
CStatus<EHardening> HardenProcess();
