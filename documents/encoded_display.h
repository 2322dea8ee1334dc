// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/plain_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the view of an encoded document shows, and how decrypted bytes become its text again.

// The noise byte shown where the noise generator's draw is 0 mod 255. The draw never gives this
// byte itself (noise bytes are 1 to 254), and it is not 0, so the noise keeps its length.
inline constexpr unsigned char kNoiseZeroDrawByte = 0xFF;

// `count` noise bytes from the noise generator seeded with `seconds`: byte i is the draw i mod
// 255, or kNoiseZeroDrawByte where that is 0.
std::string MakeNoiseText(size_t count, int64_t seconds);

// After encryption the cipher leaves noise in the text buffer but keeps the plain character
// where its draw was 0 mod 255. Those positions (and any where the noise happens to equal the
// character) get kNoiseZeroDrawByte, so that no character of the text shows through.
void HidePlainCharacters(std::string& noise, std::string_view plain);

// The noise as the view's text (UTF-16, as the editor holds text): each byte is one character, read
// as Latin-1, except the control codes (0x01 to 0x1F, 0x7F, 0x80 to 0x9F), which have no glyph of
// their own and show as the PC character set (code page 437) draws those bytes. So noise never
// breaks a line or jumps to a tab stop, and every byte is a visible character.
std::u16string NoiseDisplayText(std::string_view noise);

// Decrypted bytes as the editor's text. A Windows-1252 document stays Windows-1252; otherwise the
// bytes are UTF-8 when valid, else Windows-1252. The line-break style is that of the bytes, or
// the document's own when they hold no line break. A zero byte (only a wrong password gives one)
// shows as '?', so the text keeps its length.
CDecodedText DecodeDecryptedText(std::string_view bytes, const CPlainTextFormat& current);

// Where each row of a one-paragraph text starts when it wraps at `width`: characters' advances
// add up along a row, and a row ends before the character that would cross the width; every row
// holds at least one character. Only a view that never shapes the whole text needs this: it
// draws the rows it shows, one at a time. An empty text has no rows.
template <class FAdvance>
std::vector<size_t> WrapRows(std::u16string_view text, double width, FAdvance&& advance)
{
    std::vector<size_t> starts;
    double x = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const double w = advance(text[i]);
        if (starts.empty() || (x + w > width && x > 0))
        {
            starts.push_back(i);
            x = 0;
        }
        x += w;
    }
    return starts;
}
