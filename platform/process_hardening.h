// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the secrets of a running editor or scrivel-cli (passwords, keys, decrypted text) out of
// core files and away from other processes of the same user: no core file is written
// (RLIMIT_CORE 0), and the process is not dumpable (no core, no ptrace attach and no reading of
// /proc/PID/mem by the user's other processes unless they hold CAP_SYS_PTRACE). Called first
// thing in main(). True when both took effect.
[[nodiscard]] bool HardenProcess();
