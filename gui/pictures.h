// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own pictures, painted in code.

#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

// The colour that a button picture's background is drawn in and that is shown as transparent.
inline constexpr QRgb kPictureBackground = 0xFFFF00FF;

// 16 x 16 yellow open folder on the picture background.
QImage FolderPicture();
// 16 x 16 green disc with a white arrow pointing right, on the picture background.
QImage RunPicture();
// Picture with its background colour made transparent.
QPixmap TransparentPixmap(const QImage& picture);
// The program's icon in 16, 24, 32, 48 and 256 pixels.
QIcon ApplicationIcon();
// Paints the program's icon on Painter's device, in a square of Size x Size from the
// origin. The window's icon and the installed icon files are all painted here.
void PaintApplicationIcon(QPainter& painter, qreal size);
