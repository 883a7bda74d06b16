// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/numeric.h"

#include <bit>

namespace {

using u64 = unsigned long long;
using u128 = unsigned __int128;

// A positive value Significand * 2^Exponent.
struct Extended {
    u128 significand;
    int exponent;
};

int BitLength(u128 value) {
    const u64 high = static_cast<u64>(value >> 64);
    return high != 0 ? 128 - std::countl_zero(high)
                     : 64 - std::countl_zero(static_cast<u64>(value));
}

// Value shifted right by Shift bits (0 < Shift < 128) and rounded to nearest, ties to
// even, from the bits shifted out.
u128 ShiftRightRounded(u128 value, int shift) {
    const u128 kept = value >> shift;
    const u128 dropped = value & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    const bool up = dropped > half || (dropped == half && (kept & 1) != 0);
    return kept + (up ? 1 : 0);
}

// Value rounded to a 64-bit significand, to nearest with ties to even.
Extended RoundTo64Bits(Extended value) {
    const int length = BitLength(value.significand);
    if (length <= 64) return value;
    const int shift = length - 64;
    value.significand = ShiftRightRounded(value.significand, shift);
    value.exponent += shift;
    if (BitLength(value.significand) > 64) {  // rounding carried into a 65th bit
        value.significand >>= 1;
        ++value.exponent;
    }
    return value;
}

// A / B rounded to a 64-bit significand, to nearest with ties to even; A and B not 0.
Extended Quotient(u64 a, u64 b) {
    // Scaled so that the integer quotient has 64 or 65 bits; A << Shift fits in 128 bits.
    const int shift = 64 - BitLength(a) + BitLength(b);
    const u128 numerator = u128{a} << shift;
    const u128 quotient = numerator / b;
    const u128 remainder = numerator % b;
    if (BitLength(quotient) > 64) {
        // The quotient's last bit and the remainder decide the rounding together.
        const bool halfBit = (quotient & 1) != 0;
        u128 kept = quotient >> 1;
        const bool up = halfBit && (remainder != 0 || (kept & 1) != 0);
        return RoundTo64Bits({kept + (up ? 1 : 0), 1 - shift});
    }
    const u128 twice = remainder * 2;
    const bool up = twice > b || (twice == b && (quotient & 1) != 0);
    return RoundTo64Bits({quotient + (up ? 1 : 0), -shift});
}

u64 Magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<u64>(value) : static_cast<u64>(value);
}

}  // namespace

std::int64_t ClampRange(std::int64_t value, std::int64_t min, std::int64_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

std::int64_t ScaledRound(std::int64_t part, std::int64_t whole, std::int64_t scale) {
    if (whole == 0 || part == 0 || scale == 0) return 0;
    // Worked out exactly in integers as the 80-bit extended format would: every 64-bit
    // integer is exact there, and each operation rounds to a 64-bit significand.
    const bool negative = ((part < 0) != (whole < 0)) != (scale < 0);
    const Extended quotient = Quotient(Magnitude(part), Magnitude(whole));
    const Extended product =
        RoundTo64Bits({quotient.significand * Magnitude(scale), quotient.exponent});
    // The product to the nearest integer, halves to even.
    u128 rounded = 0;
    if (product.exponent >= 0) {
        if (product.exponent + BitLength(product.significand) > 64) return 0;
        rounded = product.significand << product.exponent;
    } else if (product.exponent > -128) {
        rounded = ShiftRightRounded(product.significand, -product.exponent);
    }
    // The signed 64-bit range is [-2^63, 2^63).
    const u128 limit = u128{1} << 63;
    if (negative ? rounded > limit : rounded >= limit) return 0;
    return negative ? static_cast<std::int64_t>(0 - static_cast<u64>(rounded))
                    : static_cast<std::int64_t>(rounded);
}
