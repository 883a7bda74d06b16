// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/progress.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "core/text/numeric.h"
#include "core/text/text.h"

namespace {

// Pictures narrower than this are never painted.
constexpr int kMinimumWidth = 100;

// One value for the whole program, not one per bar: a percentage painted for one caller counts as
// already painted for the next.
std::int32_t lastPaintedProgress = 0;
std::int64_t picturesMade = 0;

}  // namespace

std::optional<QImage> PaintProgressPicture(int width, int height, std::int32_t progress,
                                           TColor windowColour, qreal devicePixelRatio) {
    if (width < kMinimumWidth) return std::nullopt;
    // Only the percentage is compared: a second 42 in a row gives no picture even at another
    // width, colour or ratio.
    if (progress == lastPaintedProgress && progress != 0 && progress != 100) return std::nullopt;
    lastPaintedProgress = progress;

    // At a ratio of 1 the picture is exactly Width x Height pixels, as it always was.
    const qreal ratio = devicePixelRatio > 1.0 ? devicePixelRatio : 1.0;
    // For example, 200 x 20 at a ratio of 1.5 allocates 300 x 30 pixels.
    QImage picture(qRound(width * ratio), qRound(std::max(height, 0) * ratio),
                   QImage::Format_RGB888);
    // Set before the painter opens, so that the painting below can use logical coordinates.
    picture.setDevicePixelRatio(ratio);
    ++picturesMade;
    picture.fill(ToQColor(LightenColor(windowColour, 15)));
    // A height of 0 or less gives a null image, which cannot be painted on; it is still returned,
    // counted and remembered. A progress such as 101 gets the background alone.
    if (picture.isNull() || progress < 1 || progress > 100) return picture;

    QPainter painter(&picture);
    const int barLength =
        progress == 100 ? width : static_cast<int>(ScaledRound(progress, 100, width));
    painter.fillRect(0, 0, barLength, height, ToQColor(kProgressBarColor));

    // Only the glyphs are painted; the bar and the background show between them.
    const QFont font = ProgressFont();
    const QString text = ProgressText(progress);
    const QFontMetrics metrics(font, &picture);
    const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
    const QPoint origin = ProgressTextOrigin(QSize(width, std::max(height, 0)), textSize);
    painter.setFont(font);
    painter.setPen(ToQColor(kProgressTextColor));
    painter.setBrush(Qt::NoBrush);
    // drawText takes the baseline, not the top edge, hence the added ascent.
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), text);
    return picture;
}

std::int32_t LastPaintedProgress() {
    return lastPaintedProgress;
}

std::int64_t ProgressPicturesMade() {
    return picturesMade;
}

QFont ProgressFont() {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QString ProgressText(std::int32_t progress) {
    return IntToText(progress) + QStringLiteral(" %");
}

QPoint ProgressTextOrigin(QSize picture, QSize text) {
    // Halving separately can differ by a pixel from halving the difference: 100 and 51 give 50 -
    // 25 = 25, not 24. A text larger than the picture can give negative coordinates.
    return QPoint(picture.width() / 2 - text.width() / 2, picture.height() / 2 - text.height() / 2);
}
