/*
 * Maps a UTF-16 unit to its other case only where mapping back restores it.
 */
#include "platform/case_table.h"

char16_t UpperCaseUnit(char16_t unit) {
    const char16_t upper = QChar::toUpper(unit);
    // U+0131 uppercases to I, which lowercases to i, so U+0131 stays.
    return upper != unit && QChar::toLower(upper) == unit ? upper : unit;
}

char16_t LowerCaseUnit(char16_t unit) {
    const char16_t lower = QChar::toLower(unit);
    return lower != unit && QChar::toUpper(lower) == unit ? lower : unit;
}
