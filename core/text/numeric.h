// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small integer helpers of the drawing code and the run: a clamp and the scaled
// rounding that turns a position in a list into a percentage and a percentage into
// a length in pixels.

#include <cstdint>

// Min when Value < Min, else Max when Value > Max, else Value. Min is not checked
// against Max: with Min > Max a value below Min gives Min and every other value Max.
std::int64_t ClampRange(std::int64_t value, std::int64_t min, std::int64_t max);

// Part / Whole * Scale in 80-bit extended precision (64-bit significand): the
// quotient and then the product each rounded to nearest with ties to even, the
// product then rounded to the nearest integer with halves to even. Exact on every
// compiler and processor, whatever its own long double is. Fails with 0 when
// Whole is 0 or the result is not finite or lies outside the signed 64-bit range.
std::int64_t ScaledRound(std::int64_t part, std::int64_t whole, std::int64_t scale);
