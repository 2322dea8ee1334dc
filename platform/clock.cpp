// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <ctime>

// std::time with a null argument only returns the time and stores it nowhere.
int64_t SystemSecondsNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}
