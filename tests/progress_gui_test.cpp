// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/progress.h"

#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include "core/settings/language.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "platform/services.h"

namespace {

// The window colour for every test here: RGB(200, 120, 40), so that the background is
// RGB(215, 135, 55) and a mix-up of channels shows.
const QColor kButton(200, 120, 40);
const QColor kBackground(215, 135, 55);
const QColor kBar(153, 255, 153);
const QColor kText(0, 102, 0);

class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = QGuiApplication::palette();
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, kButton);
        QApplication::setPalette(palette);
        // 0 always paints, so every test starts from a last painted value of 0.
        ASSERT_TRUE(PaintProgressPicture(198, 24, 0, kButtonFaceColor).has_value());
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    QPalette saved_;
};

QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// The bounding box of the pixels that are neither bar nor background.
QRect TextBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = Pixel(image, x, y);
            if (c != kBar && c != kBackground) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(ProgressTest, BarCoversScaledColumnsWithTheTextCentred) {
    const struct {
        std::int32_t progress;
        int barLength;
    } cases[] = {{1, 2}, {25, 50}, {50, 99}, {75, 148}, {99, 196}, {100, 198}};
    for (const auto& c : cases) {
        const std::optional<QImage> picture =
            PaintProgressPicture(198, 24, c.progress, kButtonFaceColor);
        ASSERT_TRUE(picture.has_value()) << c.progress;
        EXPECT_EQ(picture->format(), QImage::Format_RGB888) << c.progress;
        EXPECT_EQ(picture->size(), QSize(198, 24)) << c.progress;
        EXPECT_EQ(LastPaintedProgress(), c.progress);

        // The text stays inside the box its metrics give, placed by integer halves.
        const QFont font = ProgressFont();
        const QFontMetrics metrics(font, &*picture);
        const QString text = ProgressText(c.progress);
        const QPoint origin = ProgressTextOrigin(
            QSize(198, 24), QSize(metrics.horizontalAdvance(text), metrics.height()));
        const QRect allowed(origin, QSize(metrics.horizontalAdvance(text), metrics.height()));
        const QRect drawn = TextBox(*picture);
        EXPECT_FALSE(drawn.isEmpty()) << c.progress;
        EXPECT_TRUE(allowed.adjusted(-1, -1, 1, 1).contains(drawn)) << c.progress;
        // The glyphs are smoothed, but their cores are in the text colour.
        bool textColourSeen = false;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const QColor p = Pixel(*picture, x, y);
                textColourSeen = textColourSeen || (std::abs(p.red() - kText.red()) <= 8 &&
                                                    std::abs(p.green() - kText.green()) <= 8 &&
                                                    std::abs(p.blue() - kText.blue()) <= 8);
            }
        }
        EXPECT_TRUE(textColourSeen) << c.progress;

        // Outside the text, every column left of the bar's end is bar and every other
        // column background, on every row.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 198; ++x) {
                if (drawn.contains(x, y)) continue;
                const QColor expected = x < c.barLength ? kBar : kBackground;
                ASSERT_EQ(Pixel(*picture, x, y), expected)
                    << c.progress << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// At a device pixel ratio of 2 the picture holds twice the pixels each way, the bar ends
// at twice its column, and the text is drawn at that resolution: a picture painted at
// ratio 1 and enlarged would repeat every pixel in blocks of two by two.
TEST_F(ProgressTest, RatioTwoPaintsAtDeviceResolution) {
    const std::optional<QImage> single = PaintProgressPicture(198, 24, 50, kButtonFaceColor);
    const std::optional<QImage> twice = PaintProgressPicture(198, 24, 100, kButtonFaceColor, 2.0);
    const std::optional<QImage> half = PaintProgressPicture(198, 24, 50, kButtonFaceColor, 2.0);
    ASSERT_TRUE(single && twice && half);
    EXPECT_EQ(single->size(), QSize(198, 24));
    EXPECT_EQ(single->devicePixelRatio(), 1.0);
    EXPECT_EQ(half->size(), QSize(396, 48));
    EXPECT_EQ(half->devicePixelRatio(), 2.0);
    EXPECT_EQ(half->deviceIndependentSize(), QSizeF(198, 24));
    EXPECT_EQ(twice->size(), QSize(396, 48));

    // The bar of 50 % covers 99 logical columns, 198 device columns.
    for (const int y : {0, 47}) {
        EXPECT_EQ(Pixel(*half, 197, y), kBar) << y;
        EXPECT_EQ(Pixel(*half, 198, y), kBackground) << y;
    }
    // The text box is about twice as large as at ratio 1 and centred the same way.
    const QRect small = TextBox(*single);
    const QRect large = TextBox(*half);
    ASSERT_FALSE(small.isEmpty());
    EXPECT_NEAR(large.width(), 2 * small.width(), 4);
    EXPECT_NEAR(large.height(), 2 * small.height(), 4);
    EXPECT_NEAR(large.center().x(), 2 * small.center().x(), 4);
    EXPECT_NEAR(large.center().y(), 2 * small.center().y(), 4);
    // Some block of two by two pixels inside the text is not of one colour.
    bool finer = false;
    for (int y = large.top() & ~1; y + 1 <= large.bottom() && !finer; y += 2) {
        for (int x = large.left() & ~1; x + 1 <= large.right() && !finer; x += 2) {
            const QColor c = Pixel(*half, x, y);
            finer = Pixel(*half, x + 1, y) != c || Pixel(*half, x, y + 1) != c ||
                    Pixel(*half, x + 1, y + 1) != c;
        }
    }
    EXPECT_TRUE(finer);
}

TEST_F(ProgressTest, OutOfRangeValuesPaintBackgroundOnly) {
    for (const std::int32_t progress : {0, -5, 101, INT32_MIN, INT32_MAX}) {
        const std::optional<QImage> picture =
            PaintProgressPicture(198, 24, progress, kButtonFaceColor);
        ASSERT_TRUE(picture.has_value()) << progress;
        EXPECT_EQ(picture->size(), QSize(198, 24)) << progress;
        EXPECT_EQ(picture->format(), QImage::Format_RGB888) << progress;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 198; ++x) {
                ASSERT_EQ(Pixel(*picture, x, y), kBackground)
                    << progress << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ProgressTest, RepaintsOnlyChangesExceptAtZeroAndHundred) {
    // Each step: the value, and whether a new picture is made.
    const struct {
        std::int32_t progress;
        bool painted;
    } steps[] = {
        {0, true},   {0, true},    {1, true},   {1, false},  {2, true},   {2, false},
        {99, true},  {99, false},  {100, true}, {100, true}, {-5, true},  {-5, false},
        {101, true}, {101, false}, {0, true},   {50, true},  {50, false}, {0, true},
    };
    for (const auto& step : steps) {
        const std::int64_t before = ProgressPicturesMade();
        const bool painted =
            PaintProgressPicture(198, 24, step.progress, kButtonFaceColor).has_value();
        EXPECT_EQ(painted, step.painted) << step.progress;
        EXPECT_EQ(ProgressPicturesMade() - before, step.painted ? 1 : 0) << step.progress;
        EXPECT_EQ(LastPaintedProgress(), step.progress);
    }
}

TEST_F(ProgressTest, NarrowImagesAreNeverPainted) {
    ASSERT_TRUE(PaintProgressPicture(198, 24, 40, kButtonFaceColor).has_value());
    for (const int width : {99, 50, 1, 0, -10}) {
        for (const std::int32_t progress : {0, 41, 100}) {
            const std::int64_t before = ProgressPicturesMade();
            EXPECT_FALSE(PaintProgressPicture(width, 24, progress, kButtonFaceColor).has_value())
                << width << " " << progress;
            EXPECT_EQ(ProgressPicturesMade(), before) << width << " " << progress;
            EXPECT_EQ(LastPaintedProgress(), 40) << width << " " << progress;
        }
    }
    // 100 pixels is wide enough, and the picture takes the image's exact size.
    const std::optional<QImage> picture = PaintProgressPicture(100, 7, 41, kButtonFaceColor);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->size(), QSize(100, 7));
}

TEST(ProgressText, IsTheNumberAndAPercentSignCentredByIntegerHalves) {
    EXPECT_EQ(ProgressText(100), QStringLiteral("100 %"));
    EXPECT_EQ(ProgressText(7), QStringLiteral("7 %"));
    EXPECT_EQ(ProgressTextOrigin(QSize(198, 24), QSize(31, 15)), QPoint(84, 5));
    EXPECT_EQ(ProgressTextOrigin(QSize(199, 25), QSize(31, 16)), QPoint(84, 4));
    EXPECT_EQ(ProgressTextOrigin(QSize(100, 24), QSize(301, 15)), QPoint(-100, 5));
}

TEST(ProgressText, FontIsConsolasOrTheMonospaceFallbackAtTenPoints) {
    const QFont font = ProgressFont();
    EXPECT_EQ(font.family(), QStringLiteral("Consolas"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    // Whatever family is found, every character of the text is as wide as the others.
    const QFontMetrics metrics(font);
    for (const QChar ch : QStringLiteral("0123456789 "))
        EXPECT_EQ(metrics.horizontalAdvance(ch), metrics.horizontalAdvance(QLatin1Char('%')))
            << QFontInfo(font).family().toStdString() << " " << ch.toLatin1();
}

TEST_F(ProgressTest, WindowOpensWithTheEmptyBarAndPaintsThroughItsImage) {
    SetStartupEnvironment({}, 1033);
    TfrmMain window{SystemServices()};
    const QImage& opening = window.ImageProgress->Picture();
    ASSERT_EQ(opening.size(), QSize(198, 24));
    EXPECT_EQ(opening.format(), QImage::Format_RGB888);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 198; ++x)
            ASSERT_EQ(Pixel(opening, x, y), kBackground) << x << ", " << y;
    }

    window.ImageProgress->SetTag(50);
    window.PaintProgress(window.ImageProgress);
    EXPECT_EQ(Pixel(window.ImageProgress->Picture(), 98, 0), kBar);
    EXPECT_EQ(Pixel(window.ImageProgress->Picture(), 99, 0), kBackground);
    const qint64 key = window.ImageProgress->Picture().cacheKey();

    // The same value again leaves the picture alone; changing the Tag alone changes nothing.
    window.PaintProgress(window.ImageProgress);
    EXPECT_EQ(window.ImageProgress->Picture().cacheKey(), key);
    window.ImageProgress->SetTag(0);
    EXPECT_EQ(window.ImageProgress->Picture().cacheKey(), key);
    window.PaintProgress(window.ImageProgress);
    EXPECT_EQ(Pixel(window.ImageProgress->Picture(), 0, 0), kBackground);
}

}  // namespace

namespace {

// Run by ctest a second time with QT_SCALE_FACTOR=2 (progress_at_scale_2); skipped at
// ratio 1. The window's progress picture holds the screen's device pixels.
TEST(ProgressAtScale, WindowPicturesFollowTheScreensRatio) {
    const qreal ratio = qApp->devicePixelRatio();
    if (ratio <= 1.0) GTEST_SKIP() << "needs a device pixel ratio above 1 (QT_SCALE_FACTOR=2)";
    SetStartupEnvironment({}, 1033);
    TfrmMain window{SystemServices()};
    window.ImageProgress->SetTag(50);
    window.PaintProgress(window.ImageProgress);
    const QImage& picture = window.ImageProgress->Picture();
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
    EXPECT_EQ(picture.size(), QSize(qRound(198 * ratio), qRound(24 * ratio)));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(198, 24));
    // The bar of 50 % ends after 99 logical columns.
    EXPECT_EQ(Pixel(picture, qRound(99 * ratio) - 1, 0), QColor(153, 255, 153));
    EXPECT_NE(Pixel(picture, qRound(99 * ratio), 0), QColor(153, 255, 153));
}

}  // namespace
