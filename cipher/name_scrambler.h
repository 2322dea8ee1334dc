// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Turns a file name into a camouflaged one of the same length. The result never holds one of
// the eleven characters of s_forbidden when the input is printable ASCII.
class CNameScrambler
{
public:
    // base + "_" + extension in; the camouflaged name (without ".vbn") out. A zero byte in the
    // result ends it there.
    [[nodiscard]] std::string Scramble(const std::string& text) const;

    // The nine characters a stored name may not hold, then the dot and the space.
    static const char s_forbidden[11];

    // How far every character moves (1 to 7 steps), from the whole text.
    static int ShiftOf(const std::string& text);
    // The accumulator that ShiftOf reduces, exposed for checking.
    static int32_t AccumulatorOf(const std::string& text);
};
