// SPDX-License-Identifier: GPL-3.0-or-later
#include "cipher/name_scrambler.h"

#include <cstdint>

const char CNameScrambler::s_forbidden[11] = {'/', '\\', '*', '|', '?', '<',
                                              '>', ':',  '"', '.', ' '};

namespace
{
// Adds 12 and wraps anything above 126, or negative as unsigned, down by 93: for example, 120
// becomes 132 and then 39.
int32_t Step(int32_t v)
{
    v += 12;
    if (static_cast<uint32_t>(v) > 126u)
        v -= 93;
    return v;
}

bool IsForbidden(int32_t v)
{
    for (char c : CNameScrambler::s_forbidden)
    {
        if (v == static_cast<int32_t>(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}
} // namespace

// The first four signed bytes are multiplied and the rest are added: "ab" gives 97 * 98 = 9506.
int32_t CNameScrambler::AccumulatorOf(const std::string& text)
{
    // Signed 32-bit with wrap-around: computed unsigned, read back as signed.
    uint32_t acc = 1;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c =
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        acc = i < 4 ? acc * c : acc + c;
    }
    return static_cast<int32_t>(acc);
}

int CNameScrambler::ShiftOf(const std::string& text)
{
    // C++ % keeps the sign, so a negative r is made unsigned before % 7; 9506 % 132 = 2, which
    // gives a shift of 3.
    const int32_t r = AccumulatorOf(text) % 132;
    return static_cast<int>(static_cast<uint32_t>(r) % 7u) + 1;
}

std::string CNameScrambler::Scramble(const std::string& text) const
{
    const int shift = ShiftOf(text);
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        // The stored names were made from signed bytes: the sign is part of the format.
        int32_t v = static_cast<signed char>(ch); // NOLINT(bugprone-signed-char-misuse)
        for (int s = 0; s < shift; ++s)
            v = Step(v);
        // A character that lands on a forbidden value keeps stepping until it does not.
        while (IsForbidden(v))
            v = Step(v);
        const char outChar = static_cast<char>(static_cast<uint8_t>(v & 0xFF));
        // A zero byte ends the name early, so the result can be shorter than the input.
        if (outChar == '\0')
            break;
        out.push_back(outChar);
    }
    return out;
}
