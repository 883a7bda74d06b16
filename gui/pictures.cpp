// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws the program's pictures with QPainter. The two button pictures are painted in fixed pixel
// coordinates on an opaque image filled with a key colour, which TransparentPixmap turns into a
// mask. The icon is painted on an image with an alpha channel, in fractions of its size, once for
// each size wanted.
QImage BlankPicture(int size, QRgb background) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

QImage IconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which would show around the tile.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintApplicationIcon(painter, size);
    return image;
}

}  // namespace

QImage FolderPicture() {
    QImage image = BlankPicture(16, kPictureBackground);
    QPainter p(&image);
    const QColor outline(128, 96, 0);
    // Back of the folder with its tab.
    p.setPen(outline);
    p.setBrush(QColor(230, 180, 40));
    p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 4}, {13, 4}, {13, 13}, {1, 13}}));
    // The open front, tilted forward.
    p.setBrush(QColor(255, 220, 80));
    p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
    return image;
}

QImage RunPicture() {
    QImage image = BlankPicture(16, kPictureBackground);
    QPainter p(&image);
    // Smoothed edges would blend with the key colour into shades that the mask, which matches one
    // exact colour, leaves visible.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 110, 0));
    p.setBrush(QColor(30, 170, 40));
    // The one-pixel outline adds to the 15 x 15 rectangle, so the disc fills all 16 pixels.
    p.drawEllipse(0, 0, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(4, 7, 5, 2);
    p.drawPolygon(QPolygon({{8, 4}, {12, 8}, {8, 12}}));
    return image;
}

QPixmap TransparentPixmap(const QImage& picture) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setMask(pixmap.createMaskFromColor(QColor::fromRgb(kPictureBackground)));
    return pixmap;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256})
        icon.addPixmap(QPixmap::fromImage(IconImage(size)));
    return icon;
}

void PaintApplicationIcon(QPainter& p, qreal s) {
    // A letter-case sign: a capital and a small letter on a rounded tile.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, QColor(52, 120, 210));
    gradient.setColorAt(1, QColor(24, 70, 150));
    // At 256 pixels the outline is 8 wide; at 16 it would be 0.5 and is held at 1.
    p.setPen(QPen(QColor(16, 48, 110), std::max(1.0, s / 32)));
    p.setBrush(gradient);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Cut to whole pixels: 143 at size 256, 8 at size 16.
    font.setPixelSize(std::max(6, static_cast<int>(s * 0.56)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, s * 0.02, s * 0.58, s * 0.96), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("A"));
    p.setPen(QColor(255, 214, 90));
    // This box starts at 0.50, left of the capital's right edge at 0.58, and lies 0.08 lower.
    p.drawText(QRectF(s * 0.50, s * 0.10, s * 0.46, s * 0.96), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("a"));
}
