// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Colours as the window's painting code handles them, and the two shading operations
// that derive lighter and darker tones from the window colour.

#include <cstdint>

#include <QColor>

// A colour: with its top bit set it names a system colour whose index is its low
// byte and whose RGB value is looked up at every use; otherwise red in bits 0 to 7,
// green in bits 8 to 15 and blue in bits 16 to 23 (bits 24 to 31 are ignored).
using TColor = std::uint32_t;
// An 8-bit colour channel.
using TChannel = std::uint8_t;

inline constexpr TColor kSystemColorFlag = 0x80000000u;
// The system colour of button faces and of the window; it resolves to the button
// colour of the application palette.
inline constexpr TColor kButtonFaceColor = kSystemColorFlag | 15u;

// The plain RGB colour with the given channels.
constexpr TColor RgbColor(TChannel red, TChannel green, TChannel blue) {
    return TColor{red} | TColor{green} << 8 | TColor{blue} << 16;
}

// The red, green or blue channel of Colour, after resolving a system colour to its
// current value (button face to the palette's button colour, the other indexes to
// the nearest palette role, unknown indexes to black). Never fails.
TChannel GetRed(TColor colour);
TChannel GetGreen(TColor colour);
TChannel GetBlue(TColor colour);

// Colour with Amount added to each channel, each clamped to 0..255, as a plain RGB
// colour (top byte zero, also for a system colour). A negative Amount darkens.
TColor LightenColor(TColor colour, std::int32_t amount);
// Colour with Amount subtracted from each channel, each clamped to 0..255, as a
// plain RGB colour. A negative Amount lightens.
TColor DarkenColor(TColor colour, std::int32_t amount);

// Colour resolved to an opaque Qt colour for painting.
QColor ToQColor(TColor colour);
