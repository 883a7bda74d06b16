#include "core/case_table.h"

#include <array>

namespace {

// The mapping of every code unit, worked out once: the run maps every character of
// every path it renames, and a table lookup is much cheaper than asking the Unicode
// tables each time.
struct CaseTable {
    std::array<char16_t, 0x10000> upper;
    std::array<char16_t, 0x10000> lower;

    CaseTable() {
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            const auto u = static_cast<char16_t>(unit);
            const char16_t up = QChar::toUpper(u);
            upper[unit] = up != u && QChar::toLower(up) == u ? up : u;
            const char16_t down = QChar::toLower(u);
            lower[unit] = down != u && QChar::toUpper(down) == u ? down : u;
        }
    }
};

const CaseTable& Table() {
    static const CaseTable table;
    return table;
}

}  // namespace

char16_t UpperCaseUnit(char16_t unit) {
    return Table().upper[unit];
}

char16_t LowerCaseUnit(char16_t unit) {
    return Table().lower[unit];
}
