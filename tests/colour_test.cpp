// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/colour.h"
#include "gui/busy.h"

#include <cstdint>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Sets the application palette's button colour, which the system button-face colour
// stands for, and restores the previous palette when it goes out of scope.
class ButtonColourScope {
  public:
    // The copy in saved_ is taken before the change, and the new palette starts from it, so that
    // only the button role differs while the scope lives.
    explicit ButtonColourScope(const QColor& button) : saved_(QGuiApplication::palette()) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, button);
        QApplication::setPalette(palette);
    }
    ~ButtonColourScope() { QApplication::setPalette(saved_); }

  private:
    QPalette saved_;
};

// Red is the lowest byte and blue the third: 0x123456 gives red 0x56, green 0x34 and blue 0x12,
// and 0x7F above them changes nothing.
TEST(Colour, ChannelsComeFromTheirBytesAndIgnoreTheTopByte) {
    const struct {
        TColor colour;
        int red, green, blue;
    } cases[] = {
        {0x000000u, 0, 0, 0},
        {0xFFFFFFu, 255, 255, 255},
        {0x0000FFu, 255, 0, 0},
        {0x00FF00u, 0, 255, 0},
        {0xFF0000u, 0, 0, 255},
        {0x123456u, 0x56, 0x34, 0x12},
        {0x7F123456u, 0x56, 0x34, 0x12},
        {RgbColor(10, 20, 30), 10, 20, 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetRed(c.colour), c.red) << std::hex << c.colour;
        EXPECT_EQ(GetGreen(c.colour), c.green) << std::hex << c.colour;
        EXPECT_EQ(GetBlue(c.colour), c.blue) << std::hex << c.colour;
    }
}

// Each channel stops at 0 or 255 by itself: 240 + 40 gives 255, and 10 - 15 gives 0 while 30 - 15
// still gives 15. A negative amount swaps the two functions. INT32_MIN has no positive counterpart
// in 32 bits, so darkening by it cannot be done by negating the amount in that type.
TEST(Colour, LightenAndDarkenClampEachChannel) {
    const struct {
        TColor colour;
        std::int32_t amount;
        TColor lightened, darkened;
    } cases[] = {
        {RgbColor(240, 240, 240), 15, RgbColor(255, 255, 255), RgbColor(225, 225, 225)},
        {RgbColor(240, 240, 240), 40, RgbColor(255, 255, 255), RgbColor(200, 200, 200)},
        {RgbColor(10, 20, 30), 15, RgbColor(25, 35, 45), RgbColor(0, 5, 15)},
        {RgbColor(10, 20, 30), -15, RgbColor(0, 5, 15), RgbColor(25, 35, 45)},
        {RgbColor(200, 120, 40), 0, RgbColor(200, 120, 40), RgbColor(200, 120, 40)},
        // The top byte is dropped from the result.
        {0x7F808080u, 1, RgbColor(129, 129, 129), RgbColor(127, 127, 127)},
        {RgbColor(1, 128, 254), INT32_MAX, RgbColor(255, 255, 255), RgbColor(0, 0, 0)},
        {RgbColor(1, 128, 254), INT32_MIN, RgbColor(0, 0, 0), RgbColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        // The hex flag stays set on the stream, so dec is needed for a negative amount to be
        // printed with its sign.
        EXPECT_EQ(LightenColor(c.colour, c.amount), c.lightened)
            << std::hex << c.colour << " " << std::dec << c.amount;
        EXPECT_EQ(DarkenColor(c.colour, c.amount), c.darkened)
            << std::hex << c.colour << " " << std::dec << c.amount;
    }
}

// Two palettes follow one another in the same process, so a button colour remembered from the
// first block would fail the second.
TEST(Colour, ButtonFaceIsTheCurrentPaletteButtonColourAtEveryCall) {
    {
        ButtonColourScope scope(QColor(240, 240, 240));
        EXPECT_EQ(GetRed(kButtonFaceColor), 240);
        EXPECT_EQ(LightenColor(kButtonFaceColor, 15), RgbColor(255, 255, 255));
        EXPECT_EQ(DarkenColor(kButtonFaceColor, 40), RgbColor(200, 200, 200));
        // QColor's equality compares alpha as well, so the converted colour must be opaque.
        EXPECT_EQ(ToQColor(kButtonFaceColor), QColor(240, 240, 240));
    }
    {
        // Three different channels, so that a mix-up of red, green and blue shows, which the grey
        // above would hide.
        ButtonColourScope scope(QColor(200, 120, 40));
        EXPECT_EQ(GetRed(kButtonFaceColor), 200);
        EXPECT_EQ(GetGreen(kButtonFaceColor), 120);
        EXPECT_EQ(GetBlue(kButtonFaceColor), 40);
        EXPECT_EQ(LightenColor(kButtonFaceColor, 15), RgbColor(215, 135, 55));
        EXPECT_EQ(DarkenColor(kButtonFaceColor, 15), RgbColor(185, 105, 25));
        EXPECT_EQ(LightenColor(kButtonFaceColor, -15), DarkenColor(kButtonFaceColor, 15));
        // Only the low byte names the system colour.
        EXPECT_EQ(GetRed(kSystemColorFlag | 0x7FFF000Fu), 200);
    }
}

TEST(Colour, OtherSystemColoursFollowTheirPaletteRoles) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    // Set for the active group alone, unlike the highlight above, which is set for every group;
    // the lookup of 8 must therefore read the active group.
    palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
    // Taken before setPalette, since the changed copy above does not touch the application. The
    // checks up to the restore are EXPECT, which carry on after a failure; an ASSERT there would
    // return and leave this palette to later tests.
    const QPalette saved = QGuiApplication::palette();
    QApplication::setPalette(palette);
    EXPECT_EQ(LightenColor(kSystemColorFlag | 13u, 0), RgbColor(1, 2, 3));   // highlight
    EXPECT_EQ(LightenColor(kSystemColorFlag | 8u, 0), RgbColor(4, 5, 6));    // window text
    EXPECT_EQ(LightenColor(kSystemColorFlag | 200u, 0), RgbColor(0, 0, 0));  // no such colour
    QApplication::setPalette(saved);
}

// Qt keeps override cursors on a stack. Two busy calls followed by one normal call must leave it
// empty; a plain push and pop would leave one wait cursor behind.
TEST(Cursor, BusyAndNormalDoNotNest) {
    SetBusyCursor();
    SetBusyCursor();
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetNormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SetNormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A cursor someone else stacked is cleared as well: the last call wins.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    SetBusyCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetNormalCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(PendingMessages, RunsQueuedWorkWithoutWaiting) {
    // Declared before receiver, so it is destroyed after it: a call still queued is dropped with
    // the receiver and cannot write to a dead counter.
    int calls = 0;
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [&calls] { ++calls; }, Qt::QueuedConnection);
    // A queued call is only posted as an event, even within the same thread, so nothing has run
    // until the messages are processed.
    EXPECT_EQ(calls, 0);
    ProcessPendingMessages();
    EXPECT_EQ(calls, 1);
    // An empty queue returns at once.
    ProcessPendingMessages();
    // Still 1: the queued call was used up by the first pass and does not run again.
    EXPECT_EQ(calls, 1);
}

}  // namespace
