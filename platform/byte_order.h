// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Little-endian 32- and 64-bit fields, the one byte order every file format here uses.

constexpr uint32_t LoadLe32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

constexpr void StoreLe32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint64_t LoadLe64(const uint8_t* in)
{
    return static_cast<uint64_t>(LoadLe32(in)) | (static_cast<uint64_t>(LoadLe32(in + 4)) << 32);
}

constexpr void StoreLe64(uint8_t* out, uint64_t value)
{
    StoreLe32(out, static_cast<uint32_t>(value));
    StoreLe32(out + 4, static_cast<uint32_t>(value >> 32));
}

// The four bytes of `value` appended to `out`.
inline void AppendLe32(std::string& out, uint32_t value)
{
    uint8_t bytes[4] = {};
    StoreLe32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}
