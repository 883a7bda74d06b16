// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's decoration: frames, bevels and etched lines of one-pixel lines drawn
// straight onto the client area. Every line covers the pixels from its start point
// up to, not including, its end point; where two lines share a pixel the later wins.

#include <cstdint>

#include <QRect>
#include <QSize>

#include "gui/colour.h"

class QPainter;

// How a two-colour rectangle looks: Raised draws the top and left edges in the
// highlight colour and the bottom and right edges in the shadow colour, Sunken the
// other way round. Any value other than Raised counts as Sunken.
enum class FrameStyle : std::int32_t { Sunken = 0, Raised = 1 };

// The window being decorated: a painter on its client area, the client area's size
// and the window's colour, from which the shaded routines derive their tones.
struct TWindowCanvas {
    QPainter* canvas;
    QSize clientSize;
    TColor color;
};

// A two-colour rectangle Inset pixels in from the edge of the client area.
void DrawClientFrame(const TWindowCanvas& window, FrameStyle style, std::int32_t inset,
                     TColor highlight, TColor shadow);
// A one-colour rectangle around Control (its geometry in client coordinates), with Gap
// empty pixels between them.
void DrawControlFrame(const TWindowCanvas& window, const QRect& control, TColor colour,
                      std::int32_t gap);
// A two-colour rectangle around Control, with Gap empty pixels between them.
void DrawControlBevel(const TWindowCanvas& window, const QRect& control, FrameStyle style,
                      std::int32_t gap, TColor highlight, TColor shadow);
// A shadow line from (X1, Y1) to (X2, Y2) with a highlight line one pixel below it
// when Horizontal is 1, else one pixel to its right.
void DrawEtchedLine(const TWindowCanvas& window, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                    std::int32_t y2, std::int32_t horizontal, TColor highlight, TColor shadow);

// DrawClientFrame in the window colour lightened and darkened by Amount.
void DrawShadedClientFrame(const TWindowCanvas& window, FrameStyle style, std::int32_t inset,
                           std::int32_t amount);
// DrawControlBevel in the window colour lightened and darkened by Amount.
void DrawShadedControlBevel(const TWindowCanvas& window, const QRect& control, FrameStyle style,
                            std::int32_t gap, std::int32_t amount);
// DrawEtchedLine in the window colour lightened and darkened by Amount.
void DrawShadedEtchedLine(const TWindowCanvas& window, std::int32_t x1, std::int32_t y1,
                          std::int32_t x2, std::int32_t y2, std::int32_t horizontal,
                          std::int32_t amount);
