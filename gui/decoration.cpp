// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/decoration.h"

#include <algorithm>

#include <QPainter>

namespace {

// Coordinates are worked out in 64 bits, so that no inset or gap can overflow, and
// brought into a range that Qt paints safely; every pixel of a client area lies well
// inside it.
constexpr std::int64_t kFarAway = std::int64_t{1} << 24;

int Bounded(std::int64_t coordinate) {
    return static_cast<int>(std::clamp(coordinate, -kFarAway, kFarAway));
}

// Sets the pixels from (X1, Y1) up to, not including, (X2, Y2) in Colour.
void DrawLine(const TWindowCanvas& window, TColor colour, std::int64_t x1, std::int64_t y1,
              std::int64_t x2, std::int64_t y2) {
    QPainter& painter = *window.canvas;
    const QColor pen = ToQColor(colour);
    if (y1 == y2) {
        // Leftwards, the end point excluded is the left one.
        const int left = Bounded(x1 < x2 ? x1 : x2 + 1);
        const int right = Bounded(x1 < x2 ? x2 : x1 + 1);
        painter.fillRect(left, Bounded(y1), right - left, 1, pen);
    } else if (x1 == x2) {
        const int top = Bounded(y1 < y2 ? y1 : y2 + 1);
        const int bottom = Bounded(y1 < y2 ? y2 : y1 + 1);
        painter.fillRect(Bounded(x1), top, 1, bottom - top, pen);
    } else {
        // Slanted lines (the window draws none) follow Qt's rasterisation; a flat cap
        // leaves out the end point.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen line(pen, 1, Qt::SolidLine, Qt::FlatCap);
        line.setCosmetic(true);
        painter.setPen(line);
        painter.drawLine(Bounded(x1), Bounded(y1), Bounded(x2), Bounded(y2));
        painter.restore();
    }
}

// The four edges around Control, Gap pixels away, in the first colour for the top and
// left edges and the second for the bottom and right ones.
void DrawAroundControl(const TWindowCanvas& window, const QRect& control, std::int32_t gap,
                       TColor first, TColor second) {
    const std::int64_t l = control.x();
    const std::int64_t t = control.y();
    const std::int64_t w = control.width();
    const std::int64_t h = control.height();
    const std::int64_t g = gap;
    const std::int64_t e = g + 1;
    DrawLine(window, first, l - e, t - e, l + w + e, t - e);
    DrawLine(window, first, l - e, t - e, l - e, t + h + e);
    DrawLine(window, second, l - e, t + h + g, l + w + e, t + h + g);
    DrawLine(window, second, l + w + g, t - e, l + w + g, t + h + e);
}

}  // namespace

void DrawClientFrame(const TWindowCanvas& window, FrameStyle style, std::int32_t inset,
                     TColor highlight, TColor shadow) {
    const bool raised = style == FrameStyle::Raised;
    const std::int64_t i = inset;
    const std::int64_t cw = window.clientSize.width();
    const std::int64_t ch = window.clientSize.height();
    const TColor first = raised ? highlight : shadow;
    const TColor second = raised ? shadow : highlight;
    DrawLine(window, first, i, i, cw - i, i);
    DrawLine(window, first, i, i, i, ch - i);
    DrawLine(window, second, i, ch - i - 1, cw - i, ch - i - 1);
    DrawLine(window, second, cw - i - 1, i, cw - i - 1, ch - i);
}

void DrawControlFrame(const TWindowCanvas& window, const QRect& control, TColor colour,
                      std::int32_t gap) {
    DrawAroundControl(window, control, gap, colour, colour);
}

void DrawControlBevel(const TWindowCanvas& window, const QRect& control, FrameStyle style,
                      std::int32_t gap, TColor highlight, TColor shadow) {
    const bool raised = style == FrameStyle::Raised;
    DrawAroundControl(window, control, gap, raised ? highlight : shadow,
                      raised ? shadow : highlight);
}

void DrawEtchedLine(const TWindowCanvas& window, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                    std::int32_t y2, std::int32_t horizontal, TColor highlight, TColor shadow) {
    DrawLine(window, shadow, x1, y1, x2, y2);
    if (horizontal == 1) {
        DrawLine(window, highlight, x1, std::int64_t{y1} + 1, x2, std::int64_t{y2} + 1);
    } else {
        DrawLine(window, highlight, std::int64_t{x1} + 1, y1, std::int64_t{x2} + 1, y2);
    }
}

void DrawShadedClientFrame(const TWindowCanvas& window, FrameStyle style, std::int32_t inset,
                           std::int32_t amount) {
    const TColor highlight = LightenColor(window.color, amount);
    const TColor shadow = DarkenColor(window.color, amount);
    DrawClientFrame(window, style, inset, highlight, shadow);
}

void DrawShadedControlBevel(const TWindowCanvas& window, const QRect& control, FrameStyle style,
                            std::int32_t gap, std::int32_t amount) {
    const TColor highlight = LightenColor(window.color, amount);
    const TColor shadow = DarkenColor(window.color, amount);
    DrawControlBevel(window, control, style, gap, highlight, shadow);
}

void DrawShadedEtchedLine(const TWindowCanvas& window, std::int32_t x1, std::int32_t y1,
                          std::int32_t x2, std::int32_t y2, std::int32_t horizontal,
                          std::int32_t amount) {
    const TColor highlight = LightenColor(window.color, amount);
    const TColor shadow = DarkenColor(window.color, amount);
    DrawEtchedLine(window, x1, y1, x2, y2, horizontal, highlight, shadow);
}
