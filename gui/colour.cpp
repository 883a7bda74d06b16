// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/colour.h"

#include <iterator>

#include <QGuiApplication>
#include <QPalette>

#include "core/text/numeric.h"

namespace {

struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette role nearest to each system colour index, 0 to 30.
constexpr SystemColorRole kSystemColorRoles[] = {
    {QPalette::Active, QPalette::Mid},                // 0 scroll bar
    {QPalette::Active, QPalette::Window},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},          // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},        // 3 inactive caption
    {QPalette::Active, QPalette::Window},             // 4 menu
    {QPalette::Active, QPalette::Base},               // 5 window
    {QPalette::Active, QPalette::Shadow},             // 6 window frame
    {QPalette::Active, QPalette::WindowText},         // 7 menu text
    {QPalette::Active, QPalette::Text},               // 8 window text
    {QPalette::Active, QPalette::HighlightedText},    // 9 caption text
    {QPalette::Active, QPalette::Window},             // 10 active border
    {QPalette::Inactive, QPalette::Window},           // 11 inactive border
    {QPalette::Active, QPalette::Dark},               // 12 application workspace
    {QPalette::Active, QPalette::Highlight},          // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},    // 14 highlighted text
    {QPalette::Active, QPalette::Button},             // 15 button face
    {QPalette::Active, QPalette::Dark},               // 16 button shadow
    {QPalette::Disabled, QPalette::Text},             // 17 grey text
    {QPalette::Active, QPalette::ButtonText},         // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    {QPalette::Active, QPalette::Light},              // 20 button highlight
    {QPalette::Active, QPalette::Shadow},             // 21 dark 3-D shadow
    {QPalette::Active, QPalette::Midlight},           // 22 light 3-D
    {QPalette::Active, QPalette::ToolTipText},        // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},        // 24 tooltip background
    {QPalette::Active, QPalette::Button},             // 25 (unassigned)
    {QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},          // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},        // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},          // 29 menu highlight
    {QPalette::Active, QPalette::Window},             // 30 menu bar
};

// Colour as plain RGB, a system colour looked up in the current application palette.
TColor Resolve(TColor colour) {
    if ((colour & kSystemColorFlag) == 0) return colour;
    const std::uint32_t index = colour & 0xFFu;
    if (index >= std::size(kSystemColorRoles)) return 0;
    const SystemColorRole& entry = kSystemColorRoles[index];
    const QColor rgb = QGuiApplication::palette().color(entry.group, entry.role);
    return RgbColor(static_cast<TChannel>(rgb.red()), static_cast<TChannel>(rgb.green()),
                    static_cast<TChannel>(rgb.blue()));
}

// Colour resolved, with Delta added to each channel and each clamped to 0..255.
TColor ShiftColor(TColor colour, std::int64_t delta) {
    const TColor rgb = Resolve(colour);
    const auto shift = [delta](std::uint32_t channel) {
        return static_cast<TChannel>(ClampRange(std::int64_t{channel} + delta, 0, 255));
    };
    return RgbColor(shift(rgb & 0xFFu), shift(rgb >> 8 & 0xFFu), shift(rgb >> 16 & 0xFFu));
}

}  // namespace

TChannel GetRed(TColor colour) {
    return static_cast<TChannel>(Resolve(colour) & 0xFFu);
}

TChannel GetGreen(TColor colour) {
    return static_cast<TChannel>(Resolve(colour) >> 8 & 0xFFu);
}

TChannel GetBlue(TColor colour) {
    return static_cast<TChannel>(Resolve(colour) >> 16 & 0xFFu);
}

TColor LightenColor(TColor colour, std::int32_t amount) {
    return ShiftColor(colour, amount);
}

TColor DarkenColor(TColor colour, std::int32_t amount) {
    // In 64 bits, negating the most negative amount cannot overflow.
    return ShiftColor(colour, -std::int64_t{amount});
}

QColor ToQColor(TColor colour) {
    const TColor rgb = Resolve(colour);
    return QColor(GetRed(rgb), GetGreen(rgb), GetBlue(rgb));
}
