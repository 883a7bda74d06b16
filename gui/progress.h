// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The painted progress bar: a 24-bit picture of a percentage, painted again only
// when the percentage changes (and always at 0 and 100).

#include <cstdint>
#include <optional>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include "gui/colour.h"

// Bar colour: red 153, green 255, blue 153.
inline constexpr TColor kProgressBarColor = 0x99FF99u;
// Text colour: red 0, green 102, blue 0.
inline constexpr TColor kProgressTextColor = 0x006600u;

// The progress picture for Progress on a Width x Height image whose window has the
// colour WindowColour: all background (WindowColour lightened by 15); for 1 to 99 a
// bar over the first ScaledRound(Progress, 100, Width) columns, for 100 over all,
// each with the text "N %" centred. Returns no picture, and remembers nothing, when
// Width is below 100; returns no picture when Progress equals the last painted
// value and is neither 0 nor 100. Otherwise remembers Progress as the last painted
// value and returns a new picture (Format_RGB888, exactly Width x Height).
// With a DevicePixelRatio above 1 the picture holds that many device pixels for each
// of its Width x Height logical ones and says so, so that the bar and the text are
// painted at the screen's own resolution; sizes and positions stay logical.
std::optional<QImage> PaintProgressPicture(int width, int height, std::int32_t progress,
                                           TColor windowColour, qreal devicePixelRatio = 1.0);

// The Progress of the last picture that PaintProgressPicture made; 0 before the first.
std::int32_t LastPaintedProgress();
// How many pictures PaintProgressPicture has made since the program started.
std::int64_t ProgressPicturesMade();

// The font of the progress text: "Consolas", 10 points, regular, or the platform's
// monospace font where Consolas is missing.
QFont ProgressFont();
// The progress text for Progress: its decimal form, a blank and a percent sign.
QString ProgressText(std::int32_t progress);
// Top-left corner of a text of size Text centred on a picture of size Picture, by
// halving each size separately with integer division.
QPoint ProgressTextOrigin(QSize picture, QSize text);
