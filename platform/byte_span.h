// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The bytes of a text, for the functions that take bytes as a span: a string holds the bytes
// of a file or a record as chars.
inline std::span<const uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::span<uint8_t> AsWritableBytes(std::string& text)
{
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}
