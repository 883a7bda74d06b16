#include "drawing/numeric.h"

#include <cmath>

std::int64_t ClampRange(std::int64_t value, std::int64_t min, std::int64_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

std::int64_t ScaledRound(std::int64_t part, std::int64_t whole, std::int64_t scale) {
    if (whole == 0) return 0;
    // long double is the x87 extended format on x86-64: every 64-bit integer converts
    // exactly, and each operation rounds to a 64-bit significand in the current
    // (default: to nearest, ties to even) rounding mode.
    const long double quotient = static_cast<long double>(part) / static_cast<long double>(whole);
    const long double product = quotient * static_cast<long double>(scale);
    const long double rounded = std::nearbyintl(product);
    if (!std::isfinite(rounded)) return 0;
    // The signed 64-bit range is [-2^63, 2^63).
    constexpr long double kLimit = 0x1p63L;
    if (rounded < -kLimit || rounded >= kLimit) return 0;
    return static_cast<std::int64_t>(rounded);
}
