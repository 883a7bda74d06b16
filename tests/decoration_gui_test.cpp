// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/decoration.h"

#include <cstdint>
#include <string>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include "core/settings/language.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "platform/services.h"

namespace {

// The window colour for every test here, and the tones derived from it by 15 and 40.
const QColor kWindow(200, 120, 40);
// Each channel of kWindow plus 15, and kShadow is each channel minus 15.
const QColor kHighlight(215, 135, 55);
const QColor kShadow(185, 105, 25);
// The blue channel, 40 - 40, lands exactly on 0, so this colour tests no clamping.
const QColor kPlainFrame(160, 80, 0);

// The palette and the startup environment belong to the whole process, not to one window, so this
// fixture puts both back after each test. Without that, a test's colour or switch would leak into
// the tests run after it.
class WindowColourTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = QGuiApplication::palette();
        QPalette palette = saved_;
        // Only the Button role changes. The tests expect the client area's background and the
        // decoration's tones to follow it.
        palette.setColor(QPalette::Button, kWindow);
        QApplication::setPalette(palette);
    }
    void TearDown() override {
        QApplication::setPalette(saved_);
        SetStartupEnvironment({}, 1033);
    }

    QPalette saved_;
};

// A run of pixels: one row over a range of columns, or one column over a range of rows.
struct Run {
    // True makes `at` a y and `from` to `to` a range of x; false swaps the two. {true, 224, 24,
    // 223} is the row y = 224 from x = 24 to x = 223, 200 pixels long.
    bool row;
    int at, from, to;  // inclusive
    QColor colour;
};

// The pixels the designed window shows in each look (client area 249 x 321, progress
// image at (25, 225), 198 x 24).
const Run kPlainRuns[] = {
    {true, 224, 24, 223, kPlainFrame},
    {true, 249, 24, 223, kPlainFrame},
    {false, 24, 224, 249, kPlainFrame},
    {false, 223, 224, 249, kPlainFrame},
};

// Where lines of different colours meet, one run stops a pixel short and the other takes the
// corner: the shadow row y = 8 ends at x = 239 because (240, 8) belongs to the highlight column.
// Runs that do share a pixel have the same colour there, so the order of the table doesn't matter.
// The outer rectangle lies 8 pixels in from each edge, as 248 - 240 = 8 and 320 - 312 = 8.
const Run kLinesRuns[] = {
    {true, 8, 8, 239, kShadow},       {false, 8, 8, 311, kShadow},
    {true, 312, 8, 240, kHighlight},  {false, 240, 8, 312, kHighlight},
    {true, 9, 9, 238, kHighlight},    {false, 9, 9, 310, kHighlight},
    {true, 311, 9, 239, kShadow},     {false, 239, 9, 311, kShadow},
    {true, 112, 24, 223, kShadow},    {true, 216, 24, 223, kShadow},
    {true, 256, 24, 223, kShadow},    {true, 113, 24, 223, kHighlight},
    {true, 217, 24, 223, kHighlight}, {true, 257, 24, 223, kHighlight},
    {true, 224, 24, 222, kShadow},    {false, 24, 224, 248, kShadow},
    {true, 249, 24, 223, kHighlight}, {false, 223, 224, 249, kHighlight},
};

// Paints the runs from begin up to, but not including, end over a background of kWindow. A later
// run would overwrite an earlier one.
QImage Expected(QSize size, const Run* begin, const Run* end) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kWindow);
    for (const Run* run = begin; run != end; ++run) {
        for (int i = run->from; i <= run->to; ++i) {
            if (run->row) {
                image.setPixelColor(i, run->at, run->colour);
            } else {
                image.setPixelColor(run->at, i, run->colour);
            }
        }
    }
    return image;
}

// grab() paints the widget with its children and works without the window being shown. Its result
// is in device pixels, so the size check in ExpectDecoration also relies on a scale factor of 1.
QImage RenderClientArea(TfrmMain& window) {
    return window.ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares every pixel of the client area that no control covers.
void ExpectDecoration(TfrmMain& window, const QImage& actual, const QImage& expected,
                      const char* look) {
    // A failed assertion returns from this helper only, and the calling test carries on. The loops
    // below use the fixed size, so they must not run on an image of another size.
    ASSERT_EQ(actual.size(), QSize(249, 321)) << look;
    QRegion controls;
    // Direct children are enough: their geometry is in client area coordinates, the same as the
    // pixels compared below. Hidden widgets count as covering their area too.
    for (QObject* child : window.ClientArea()->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) controls += widget->geometry();
    }
    int mismatches = 0;
    for (int y = 0; y < 321; ++y) {
        for (int x = 0; x < 249; ++x) {
            if (controls.contains(QPoint(x, y))) {
                // The decoration lies outside every control.
                EXPECT_EQ(expected.pixelColor(x, y), kWindow) << look << " at " << x << ", " << y;
                continue;
            }
            // The count goes up only when the colours differ, because && stops at the first false
            // operand. The first 10 differences are printed and the rest are just counted for the
            // final check.
            if (actual.pixelColor(x, y) != expected.pixelColor(x, y) && ++mismatches <= 10) {
                ADD_FAILURE() << look << " at (" << x << ", " << y << "): got "
                              << actual.pixelColor(x, y).name().toStdString() << ", expected "
                              << expected.pixelColor(x, y).name().toStdString();
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << look;
}

TEST_F(WindowColourTest, PlainLookIsOneFrameAroundTheProgressImage) {
    SetStartupEnvironment({}, 1033);
    TfrmMain window{SystemServices()};
    const QImage actual = RenderClientArea(window);
    ExpectDecoration(window, actual,
                     Expected({249, 321}, std::begin(kPlainRuns), std::end(kPlainRuns)), "plain");
    // Nothing along the edge, no separators.
    for (const QPoint p :
         {QPoint(8, 8), QPoint(9, 9), QPoint(240, 312), QPoint(24, 112), QPoint(100, 257)}) {
        // The bevelled look colours each of these points: (8, 8) is shadow there and (100, 257) is
        // highlight.
        EXPECT_EQ(actual.pixelColor(p), kWindow) << p.x() << ", " << p.y();
    }
}

TEST_F(WindowColourTest, LinesSwitchInAnyCaseGivesTheBevelledLook) {
    const QImage expected = Expected({249, 321}, std::begin(kLinesRuns), std::end(kLinesRuns));
    for (const char* argument : {"/LINES", "/lines", "/LiNeS"}) {
        // Set before the window is built, with a new window for each spelling, so no result
        // carries over from the one before.
        SetStartupEnvironment({QString::fromLatin1(argument)}, 1033);
        TfrmMain window{SystemServices()};
        const QImage actual = RenderClientArea(window);
        ExpectDecoration(window, actual, expected, argument);
        // Corner pixels go to the line drawn later.
        const std::pair<QPoint, QColor> corners[] = {
            {{8, 8}, kShadow},        {{240, 8}, kHighlight},  {{8, 312}, kHighlight},
            {{240, 312}, kHighlight}, {{9, 9}, kHighlight},    {{239, 9}, kShadow},
            {{9, 311}, kShadow},      {{239, 311}, kShadow},   {{24, 224}, kShadow},
            {{223, 224}, kHighlight}, {{24, 249}, kHighlight}, {{223, 249}, kHighlight},
        };
        for (const auto& [point, colour] : corners) {
            EXPECT_EQ(actual.pixelColor(point), colour)
                << argument << " at (" << point.x() << ", " << point.y() << ")";
        }
    }
}

// The same window is painted three times while the switch and then the palette change around it.
// Building a new window in between would hide a value remembered from construction.
TEST_F(WindowColourTest, SwitchAndColourAreLookedUpAtEveryPainting) {
    SetStartupEnvironment({}, 1033);
    TfrmMain window{SystemServices()};
    ExpectDecoration(window, RenderClientArea(window),
                     Expected({249, 321}, std::begin(kPlainRuns), std::end(kPlainRuns)), "plain");
    SetStartupEnvironment({QStringLiteral("/LINES")}, 1033);
    ExpectDecoration(window, RenderClientArea(window),
                     Expected({249, 321}, std::begin(kLinesRuns), std::end(kLinesRuns)), "lines");

    // A new window colour: white highlight, as every channel is 240 or more.
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Button, QColor(240, 245, 250));
    QApplication::setPalette(palette);
    const QImage actual = RenderClientArea(window);
    EXPECT_EQ(actual.pixelColor(0, 0), QColor(240, 245, 250));
    // 240 + 15 just reaches 255, while 245 + 15 and 250 + 15 would pass it.
    EXPECT_EQ(actual.pixelColor(9, 9), QColor(255, 255, 255));
    // The shadow is still a plain subtraction of 15 from each channel.
    EXPECT_EQ(actual.pixelColor(8, 8), QColor(225, 230, 235));
}

// The routines on a small canvas of their own, with literal colours.
class RoutineTest : public WindowColourTest {
  protected:
    // Pure red and pure blue differ from each other and from the black canvas, so Pixels can tell
    // the three apart.
    static constexpr TColor kH = RgbColor(255, 0, 0);
    static constexpr TColor kS = RgbColor(0, 0, 255);

    // A new QImage has undefined contents, so it must be filled before untouched pixels can be
    // read as black.
    RoutineTest() : image_(20, 20, QImage::Format_RGB32) { image_.fill(Qt::black); }

    // The pixels that are not black, as text, row by row: '.' black, 'H', 'S' or '?'.
    std::string Pixels(const QRect& area) const {
        // Each row ends with a newline, the last one included, and expected strings must match
        // that. A '?' marks a colour that is none of the three, such as a blended one.
        std::string out;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image_.pixelColor(x, y);
                out += c == Qt::black      ? '.'
                       : c == ToQColor(kH) ? 'H'
                       : c == ToQColor(kS) ? 'S'
                                           : '?';
            }
            out += '\n';
        }
        return out;
    }

    QImage image_;
};

TEST_F(RoutineTest, ControlBevelWithGapAndAnyStyleOtherThanRaisedIsSunken) {
    {
        // The inner block destroys the painter, which ends the painting before the image is read.
        QPainter painter(&image_);
        const TWindowCanvas window{&painter, image_.size(), kButtonFaceColor};
        // The rectangle covers x 4 to 6 and y 4 to 5. A gap of 1 and the line itself move the
        // frame out by 2, to x 2 to 8 and y 2 to 7. Style 7 comes out as sunken: shadow at the top
        // and left, highlight at the bottom and right.
        DrawControlBevel(window, QRect(4, 4, 3, 2), static_cast<FrameStyle>(7), 1, kH, kS);
    }
    EXPECT_EQ(Pixels(QRect(1, 1, 9, 8)),
              "........."
              "\n.SSSSSSH."
              "\n.S.....H."
              "\n.S.....H."
              "\n.S.....H."
              "\n.S.....H."
              "\n.HHHHHHH."
              "\n........."
              "\n");
}

TEST_F(RoutineTest, RaisedClientFrameFollowsTheCanvasSize) {
    {
        QPainter painter(&image_);
        // The canvas size is smaller than the image on purpose. With an inset of 1 the far edges
        // fall at x = 6 - 1 - 1 = 4 and y = 5 - 1 - 1 = 3, although the image goes on to 19.
        const TWindowCanvas window{&painter, QSize(6, 5), kButtonFaceColor};
        DrawClientFrame(window, FrameStyle::Raised, 1, kH, kS);
    }
    EXPECT_EQ(Pixels(QRect(0, 0, 7, 6)),
              "......."
              "\n.HHHS.."
              "\n.H..S.."
              "\n.SSSS.."
              "\n......."
              "\n......."
              "\n");
}

TEST_F(RoutineTest, EtchedLinesGoEitherWayWithTheHighlightBelowOrRight) {
    {
        QPainter painter(&image_);
        const TWindowCanvas window{&painter, image_.size(), kButtonFaceColor};
        // The end point is left out: x runs from 1 to 4. The sixth argument chooses the side of
        // the highlight, 1 for the row below, 0 and 2 for the column to the right.
        DrawEtchedLine(window, 1, 1, 5, 1, 1, kH, kS);    // horizontal, rightwards
        // Drawn leftwards, the line still includes its start and leaves out its end, so it covers
        // x = 5 down to 2.
        DrawEtchedLine(window, 5, 4, 1, 4, 1, kH, kS);    // horizontal, leftwards
        DrawEtchedLine(window, 7, 1, 7, 4, 0, kH, kS);    // vertical
        DrawEtchedLine(window, 10, 5, 10, 1, 2, kH, kS);  // vertical, upwards
        // Start and end are the same point, so leaving out the end leaves no pixel at all.
        DrawEtchedLine(window, 14, 1, 14, 1, 1, kH, kS);  // empty
    }
    EXPECT_EQ(Pixels(QRect(0, 0, 16, 7)),
              "................"
              "\n.SSSS..SH......."
              "\n.HHHH..SH.SH...."
              "\n.......SH.SH...."
              "\n..SSSS....SH...."
              "\n..HHHH....SH...."
              "\n................"
              "\n");
}

TEST_F(RoutineTest, ShadedRoutinesUseTheWindowColour) {
    {
        QPainter painter(&image_);
        const TWindowCanvas window{&painter, image_.size(), RgbColor(100, 100, 100)};
        DrawShadedEtchedLine(window, 1, 1, 3, 1, 1, 20);
        DrawShadedControlBevel(window, QRect(10, 10, 2, 2), FrameStyle::Raised, 0, 30);
        DrawShadedClientFrame(window, FrameStyle::Sunken, 0, 50);
    }
    // Shadow and highlight are the canvas colour 100 minus and plus the last argument: 80 and 120
    // for the line, 70 and 130 for the bevel, 50 and 150 for the client frame.
    EXPECT_EQ(image_.pixelColor(1, 1), QColor(80, 80, 80));
    EXPECT_EQ(image_.pixelColor(1, 2), QColor(120, 120, 120));
    EXPECT_EQ(image_.pixelColor(9, 9), QColor(130, 130, 130));
    EXPECT_EQ(image_.pixelColor(12, 12), QColor(70, 70, 70));
    EXPECT_EQ(image_.pixelColor(0, 0), QColor(50, 50, 50));
    EXPECT_EQ(image_.pixelColor(19, 19), QColor(150, 150, 150));
}

TEST_F(RoutineTest, HugeInsetsAndGapsDrawNothingInside) {
    {
        QPainter painter(&image_);
        const TWindowCanvas window{&painter, image_.size(), kButtonFaceColor};
        // Edges worked out from these values don't all fit in 32 bits: the right side of the
        // control frame would lie beyond 6 + INT32_MAX. The test wants the canvas left untouched.
        DrawClientFrame(window, FrameStyle::Raised, INT32_MAX, kH, kS);
        DrawControlFrame(window, QRect(5, 5, 2, 2), kH, INT32_MAX);
        DrawControlBevel(window, QRect(5, 5, 2, 2), FrameStyle::Sunken, INT32_MIN, kH, kS);
    }
    // Twenty rows of twenty dots, in the format Pixels gives for a canvas that is still all black.
    const std::string expected = [] {
        std::string rows;
        for (int i = 0; i < 20; ++i) rows += std::string(20, '.') + "\n";
        return rows;
    }();
    EXPECT_EQ(Pixels(image_.rect()), expected);
}

}  // namespace
