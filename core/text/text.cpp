// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/text/case_rules.h"
#include "core/text/path_separator.h"

namespace {

// Map must have an entry for each of the 65536 code units. One unit replaces one unit, so the
// length and all positions stay the same, which ReplaceText relies on.
QString MapUnits(const QString& text, const char16_t* map) {
    QString result = text;
    for (QChar& c : result) c = QChar(map[c.unicode()]);
    return result;
}

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(QChar c) {
    if (IsDecimalDigit(c)) return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return -1;
}

// Digits from position `at` to the end as an unsigned 32-bit hexadecimal number.
std::optional<std::uint32_t> ReadHex(const QString& text, qsizetype at) {
    // A prefix without digits, such as "$" alone, is no number.
    if (at >= text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = HexDigitValue(text[at]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so that the 64-bit value cannot overflow however long the text
        // is; leading zeros do no harm.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

QString UpperText(const QString& text) {
    return MapUnits(text, UpperCaseUnits());
}

QString LowerText(const QString& text) {
    return MapUnits(text, LowerCaseUnits());
}

QString ProperCase(const QString& text, const QString& separators) {
    QString result(text.size(), Qt::Uninitialized);
    WriteProperCase(text, separators, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

// Out needs room for as many units as Text has; no terminator is written. Each character's case is
// decided by the one before it, so "ab-cd" with "-" as separator becomes "Ab-Cd".
void WriteProperCase(QStringView text, const QString& separators, char16_t* out) {
    bool capitalise = true;
    const char16_t* upper = UpperCaseUnits();
    const char16_t* lower = LowerCaseUnits();
    for (const QChar c : text) {
        *out++ = capitalise ? upper[c.unicode()] : lower[c.unicode()];
        // Without separators the flag stays true, and the whole text is upper-cased.
        if (!separators.isEmpty()) capitalise = separators.contains(c);
    }
}

// Index counts from 1. An index below 1 is moved to 1 without shortening Count, so ("abcd", -1, 2)
// gives "ab"; a Count past the end is cut there.
QString CopyText(const QString& text, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0 || index > text.size()) return QString();
    return text.mid(index - 1, count);
}

QString LeftText(const QString& text, int count) {
    return CopyText(text, 1, count);
}

QString RightText(const QString& text, int count) {
    const qsizetype length = text.size();
    // For "abcde" and 2 the start is 5 - 2 + 1 = 4, giving "de". A Count above the length gives a
    // start below 1, which is raised to 1 and takes the whole text.
    const std::int64_t start = static_cast<std::int64_t>(length) - count + 1;
    return CopyText(text, static_cast<int>(std::max<std::int64_t>(start, 1)), count);
}

QString AddBackslash(const QString& text) {
    // An empty text stays empty, since a separator alone would name the root folder.
    if (text.isEmpty() || RightText(text, 1) == kPathSeparator) return text;
    return text + kPathSeparator;
}

QString AppendLine(const QString& accumulator, const QString& item, const QString& separator) {
    // An empty accumulator counts as no lines yet, so empty items at the beginning leave no trace,
    // while later ones still add a separator.
    if (accumulator.isEmpty()) return item;
    return accumulator + separator + item;
}

TStringArray SplitText(const QString& text, const QString& separator) {
    TStringArray pieces;
    if (text.isEmpty() || separator.isEmpty()) return pieces;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(separator, from, Qt::CaseSensitive);
        if (at < 0) {
            pieces.append(text.mid(from));
            break;
        }
        // Empty pieces are left out: "a,,b," split at "," gives only "a" and "b".
        if (at > from) pieces.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    return pieces;
}

QString ReplaceText(const QString& text, const QString& oldPattern, const QString& newPattern,
                    bool caseSensitive) {
    if (text.isEmpty() || oldPattern.isEmpty()) return text;
    // UpperText keeps the length, so positions in the search copy are positions in Text.
    const QString haystack = caseSensitive ? text : UpperText(text);
    const QString needle = caseSensitive ? oldPattern : UpperText(oldPattern);
    QString result;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = haystack.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0) break;
        // Copied from Text and not from the search copy, so that what lies between matches keeps
        // its case.
        result += QStringView(text).mid(from, at - from);
        result += newPattern;
        // The search goes on after the match and never looks at inserted text: replacing "aa" by
        // "b" in "aaa" gives "ba".
        from = at + needle.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

// Accepts leading spaces, one sign, then decimal or prefixed hexadecimal digits up to the very
// end; a trailing space already gives the default.
std::int32_t TextToInt(const QString& text, std::int32_t defaultValue) {
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at >= text.size()) return defaultValue;

    qsizetype hexAt = -1;
    if (text[at] == u'$' || text[at] == u'x' || text[at] == u'X') {
        hexAt = at + 1;
    } else if (text[at] == u'0' && at + 1 < text.size() &&
               (text[at + 1] == u'x' || text[at + 1] == u'X')) {
        hexAt = at + 2;
    }
    if (hexAt >= 0) {
        const std::optional<std::uint32_t> bits = ReadHex(text, hexAt);
        if (!bits) return defaultValue;
        // The 32 bits are taken as a signed number, so "$FFFFFFFF" gives -1 and "-$10" gives -16.
        const auto value = static_cast<std::int32_t>(*bits);
        // Negating the most negative value keeps its bits, as 32-bit arithmetic does.
        return negative ? static_cast<std::int32_t>(0u - *bits) : value;
    }

    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (!IsDecimalDigit(text[at])) return defaultValue;
        value = value * 10 + (text[at].unicode() - u'0');
        // The limit is one above INT32_MAX so that the digits of "-2147483648" get through;
        // without a sign, the range check after the loop refuses them. Stopping here also keeps
        // long digit runs from overflowing.
        if (value > 2147483648LL) return defaultValue;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return defaultValue;
    return static_cast<std::int32_t>(value);
}

std::int32_t HexTextToInt(const QString& text, std::int32_t defaultValue) {
    // The added "$" makes everything after it count as hex digits, so a sign, a space or a "0x" in
    // Text gives the default.
    return TextToInt(QStringLiteral("$") + text, defaultValue);
}

QString IntToText(std::int32_t value) {
    return QString::number(value);
}

QString IntToHexText(std::int32_t value, int digits) {
    // Going through the unsigned type gives a negative value its 32-bit form: -1 becomes
    // "FFFFFFFF".
    QString hex = QString::number(static_cast<std::uint32_t>(value), 16).toUpper();
    // Digits is a least width and never shortens: 255 with 4 gives "00FF", with 1 "FF". A width
    // outside 0 to 32 adds no zeros.
    if (digits > 32 || digits < 0) return hex;
    if (hex.size() < digits) hex.prepend(QString(digits - hex.size(), u'0'));
    return hex;
}

bool IsDigits(const QString& text) {
    // The empty text needs its own test, because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

// Signs and points are dropped like any other character, so "-1.5" gives "15"; the result may be
// empty.
QString DigitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (IsDecimalDigit(c)) digits.append(c);
    }
    return digits;
}
