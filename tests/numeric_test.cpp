// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/numeric.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct Triple {
    std::int64_t a, b, c;
    std::int64_t expected;
};

std::ostream& operator<<(std::ostream& out, const Triple& t) {
    return out << "(" << t.a << ", " << t.b << ", " << t.c << ")";
}

TEST(ClampRange, LimitsValueAndPrefersMinThenMax) {
    const Triple cases[] = {
        {5, 0, 255, 5},
        {-3, 0, 255, 0},
        {300, 0, 255, 255},
        {0, 0, 255, 0},
        {255, 0, 255, 255},
        {kMin, kMin, kMax, kMin},
        {kMax, 0, 255, 255},
        {kMin, 0, 255, 0},
        // Min above max: below min gives min, everything else max.
        {5, 10, 0, 10},
        {20, 10, 0, 0},
        {10, 10, 0, 0},
    };
    for (const Triple& c : cases) EXPECT_EQ(ClampRange(c.a, c.b, c.c), c.expected) << c;
}

TEST(ScaledRound, RoundsInExtendedPrecisionWithHalvesToEven) {
    const Triple cases[] = {
        // 0.295 rounds down in a 64-bit significand: 29.4999..., not 29.5.
        {59, 200, 100, 29},
        // Exact halves go to the even neighbour.
        {1, 8, 100, 12},
        {3, 8, 100, 38},
        {25, 100, 198, 50},
        {75, 100, 198, 148},
        {50, 100, 198, 99},
        {1, 100, 198, 2},
        {99, 100, 198, 196},
        {100, 100, 198, 198},
        {0, 100, 198, 0},
        // Positions in a list of n entries: part i, whole n - 1.
        {0, 9, 100, 0},
        {1, 9, 100, 11},
        {9, 9, 100, 100},
        {-1, 8, 100, -12},
        {-3, 8, 100, -38},
        {7, -2, 1, -4},
        {kMax, kMax, 100, 100},
        {kMin, kMin, 1, 1},
        // The ends of the signed 64-bit range still fit.
        {kMax, 1, 1, kMax},
        {1, 1, kMin, kMin},
    };
    for (const Triple& c : cases) EXPECT_EQ(ScaledRound(c.a, c.b, c.c), c.expected) << c;
}

TEST(ScaledRound, AnswersZeroOnEveryFault) {
    const Triple cases[] = {
        {5, 0, 100, 0},
        {0, 0, 100, 0},
        {kMin, 0, kMax, 0},
        // Results beyond the signed 64-bit range.
        {kMax, 1, 2, 0},
        {kMin, 1, 2, 0},
        {kMax, 1, kMax, 0},
        {kMin, -1, 1, 0},
        {kMin, 1, -1, 0},
    };
    for (const Triple& c : cases) EXPECT_EQ(ScaledRound(c.a, c.b, c.c), c.expected) << c;
}

#if LDBL_MANT_DIG == 64
// Where long double is the 80-bit extended format, the hardware gives the reference.
TEST(ScaledRound, AgreesWithTheExtendedFormatOfThisProcessor) {
    std::mt19937_64 random(20261217);
    const auto reference = [](std::int64_t a, std::int64_t b, std::int64_t c) -> std::int64_t {
        const long double r =
            std::nearbyintl(static_cast<long double>(a) / static_cast<long double>(b) *
                            static_cast<long double>(c));
        return r < -0x1p63L || r >= 0x1p63L ? 0 : static_cast<std::int64_t>(r);
    };
    for (int i = 0; i < 200000; ++i) {
        // Small positions and scales, as the run and the painting use, and wide ones.
        const int bits = static_cast<int>(random() % 63) + 1;
        const std::int64_t mask = (std::int64_t{1} << bits) - 1;
        std::int64_t a = static_cast<std::int64_t>(random()) & mask;
        std::int64_t b = (static_cast<std::int64_t>(random()) & mask) | 1;
        std::int64_t c = static_cast<std::int64_t>(random() % 100000);
        if (random() & 1) a = -a;
        if (random() & 1) c = -c;
        const Triple t{a, b, c, reference(a, b, c)};
        ASSERT_EQ(ScaledRound(a, b, c), t.expected) << t;
    }
}
#endif

}  // namespace
