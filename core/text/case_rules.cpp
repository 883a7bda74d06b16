// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/case_rules.h"

#include <algorithm>
#include <array>

#include "core/text/text.h"

namespace {

// The mapping of every code unit, worked out once: the run maps every character of
// every name it renames, and a table lookup is much cheaper than asking the Unicode
// tables each time.
struct CaseTable {
    std::array<char16_t, 0x10000> upper;
    std::array<char16_t, 0x10000> lower;

    CaseTable() {
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            const auto u = static_cast<char16_t>(unit);
            if (InCaselessBlock(u)) {
                upper[unit] = u;
                lower[unit] = u;
                continue;
            }
            char16_t up = QChar::toUpper(u);
            // Where the full upper case is longer than one unit, Qt leaves the unit
            // alone; the title case is then its one-unit capital.
            if (up == u) up = QChar::toTitleCase(u);
            upper[unit] = up != u && QChar::toLower(up) == u ? up : u;
        }
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            const auto u = static_cast<char16_t>(unit);
            if (InCaselessBlock(u)) continue;
            const char16_t down = QChar::toLower(u);
            lower[unit] = down != u && upper[down] == u ? down : u;
        }
    }
};

const CaseTable& Table() {
    static const CaseTable table;
    return table;
}

}  // namespace

bool InCaselessBlock(char16_t unit) {
    return (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF) ||
           (unit >= 0xAC00 && unit <= 0xF8FF);
}

char16_t UpperCaseUnit(char16_t unit) {
    return Table().upper[unit];
}

const char16_t* UpperCaseUnits() {
    return Table().upper.data();
}

const char16_t* LowerCaseUnits() {
    return Table().lower.data();
}

QString FoldCase(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) c = QChar(UpperCaseUnit(c.unicode()));
    return folded;
}

bool EqualIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    const char16_t* upper = UpperCaseUnits();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y && upper[x] != upper[y]) return false;
    }
    return true;
}

bool CaseChangedNameInto(QStringView name, CaseMode mode, bool folder, QString* result,
                         NamePart part) {
    if (mode == CaseMode::None) return false;
    const qsizetype size = name.size();
    result->resize(size);
    auto* out = reinterpret_cast<char16_t*>(result->data());
    const char16_t* converted = mode == CaseMode::Lower ? LowerCaseUnits() : UpperCaseUnits();
    if (folder && part == NamePart::ExtensionOnly) {
        // A folder has no extension: its name stays as it is.
        std::copy(name.utf16(), name.utf16() + size, out);
        return true;
    }
    if (folder || part == NamePart::NameAndExtension) {
        // Correct proper-cases the name up to its extension, or all of a folder's name;
        // what follows is upper-cased, as the whole name is in Upper.
        qsizetype properEnd = 0;
        if (mode == CaseMode::Correct) {
            const qsizetype dot = folder ? -1 : name.lastIndexOf(u'.');
            properEnd = dot < 0 ? size : dot;
        }
        WriteProperCase(name.first(properEnd), kWordSeparators, out);
        for (qsizetype i = properEnd; i < size; ++i) out[i] = converted[name[i].unicode()];
        return true;
    }
    // A file's name or its extension: the part [begin, end) changes, the rest is copied.
    // A dot at the start makes a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype nameEnd = dot > 0 ? dot : size;
    const bool nameOnly = part == NamePart::NameOnly;
    const qsizetype begin = nameOnly ? 0 : std::min(nameEnd + 1, size);
    const qsizetype end = nameOnly ? nameEnd : size;
    std::copy(name.utf16(), name.utf16() + size, out);
    if (mode == CaseMode::Correct && nameOnly) {
        WriteProperCase(name.first(end), kWordSeparators, out);
    } else {
        for (qsizetype i = begin; i < end; ++i) out[i] = converted[name[i].unicode()];
    }
    return true;
}
