// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

// Current time in whole seconds since 1970-01-01 00:00 UTC. Tests replace it.
using ClockFunction = std::function<int64_t()>;

int64_t SystemSecondsNow();
