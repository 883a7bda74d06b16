// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what painting the progress bar costs the run: a pass over a list of 100,000
// entries, storing ScaledRound(i, n - 1, 100) and painting as the window does, and the
// cost of one picture when every call paints.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <QGuiApplication>

#include "core/text/numeric.h"
#include "gui/colour.h"
#include "gui/progress.h"
#include "platform/runtime_folder.h"

namespace {

// Reads the steady clock, which changes to the system time do not move, and keeps fractions of a
// second by converting to double.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, which picks its platform plugin when constructed; a
    // value already set stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    SetRuntimeFolderIfUnset();
    QGuiApplication app(argc, argv);

    constexpr std::int64_t kEntries = 100000;
    const std::int64_t madeBefore = ProgressPicturesMade();
    auto start = std::chrono::steady_clock::now();
    std::int64_t shown = 0;
    for (std::int64_t i = 0; i < kEntries; ++i) {
        const auto progress = static_cast<std::int32_t>(ScaledRound(i, kEntries - 1, 100));
        if (PaintProgressPicture(198, 24, progress, kButtonFaceColor)) ++shown;
    }
    // Ends the pass at 0 inside the timed span; a picture made here counts as made but is not
    // added to shown.
    PaintProgressPicture(198, 24, 0, kButtonFaceColor);
    const double runSeconds = SecondsSince(start);
    std::printf("run of %lld entries: %.3f s painting, %lld pictures made (%lld shown)\n",
                static_cast<long long>(kEntries), runSeconds,
                static_cast<long long>(ProgressPicturesMade() - madeBefore),
                static_cast<long long>(shown));

    constexpr int kPictures = 2000;
    start = std::chrono::steady_clock::now();
    // The percentage runs from 1 to 99 and starts over (i = 98 gives 99, i = 99 gives 1), so two
    // calls in a row never ask for the same one.
    for (int i = 0; i < kPictures; ++i) PaintProgressPicture(198, 24, 1 + i % 99, kButtonFaceColor);
    const double pictureSeconds = SecondsSince(start) / kPictures;
    std::printf("one 198 x 24 picture with bar and text: %.1f us\n", pictureSeconds * 1e6);

    constexpr int kSkipped = 1000000;
    // The loop above ends on 20, as 1999 % 99 is 19, so this untimed call takes the change to 42
    // and the timed ones only repeat its arguments.
    PaintProgressPicture(198, 24, 42, kButtonFaceColor);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSkipped; ++i) PaintProgressPicture(198, 24, 42, kButtonFaceColor);
    std::printf("one skipped call: %.1f ns\n", SecondsSince(start) / kSkipped * 1e9);
    return 0;
}
