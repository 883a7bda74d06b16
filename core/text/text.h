// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small text helpers. Texts are sequences of UTF-16 code units; every function
// treats one code unit as one character, counts positions from 1, keeps no state
// and never fails: positions are brought into range and texts that are no valid
// number give the caller's default.

#include <QString>
#include <QStringList>
#include <cstdint>

// An ordered, growable array of texts indexed from 0; empty means no items.
using TStringArray = QStringList;

// The word separators of the Correct mode: blank, full stop, hyphen-minus, low
// line, comma, backslash, both parentheses, and the native path separator.
inline const QString kWordSeparators = QStringLiteral(" .-_,\\()/");

// Text with every code unit replaced by its upper-case form; same length.
QString UpperText(const QString& text);
// Text with every code unit replaced by its lower-case form; same length.
QString LowerText(const QString& text);
// The first character and every character right after one of Separators upper-cased,
// every other character lower-cased. An empty Separators upper-cases every character.
QString ProperCase(const QString& text, const QString& separators);
// ProperCase of Text written to Out, which has room for Text's code units.
void WriteProperCase(QStringView text, const QString& separators, char16_t* out);

// At most Count code units of Text from position Index (from 1) on. An Index below 1
// counts as 1, a Count below 0 as 0; the empty text when Index lies past the end.
QString CopyText(const QString& text, int index, int count);
// The first Count characters of Text.
QString LeftText(const QString& text, int count);
// The last Count characters of Text.
QString RightText(const QString& text, int count);

// Text with the native path separator appended, unless it is empty or already ends in one.
QString AddBackslash(const QString& text);
// Item alone when Accumulator is empty, else Accumulator, Separator and Item.
QString AppendLine(const QString& accumulator, const QString& item, const QString& separator);
// The non-empty pieces of Text between non-overlapping occurrences of Separator,
// found from the left; the empty array when Text or Separator is empty.
TStringArray SplitText(const QString& text, const QString& separator);
// Text with every occurrence of OldPattern replaced by NewPattern, occurrences found
// from the left without overlapping, ignoring letter case unless CaseSensitive.
// An empty Text or an empty OldPattern gives Text unchanged.
QString ReplaceText(const QString& text, const QString& oldPattern, const QString& newPattern,
                    bool caseSensitive);

// IfTrue when Condition holds, else IfFalse.
template <typename T>
T Choose(bool condition, const T& ifTrue, const T& ifFalse) {
    return condition ? ifTrue : ifFalse;
}
inline QString Choose(bool condition, const QString& ifTrue, const QString& ifFalse) {
    return condition ? ifTrue : ifFalse;
}
// The opposite of B.
inline bool Negate(bool b) {
    return !b;
}

// Text read as a signed 32-bit integer: leading blanks, an optional sign, then decimal
// digits or a hexadecimal number after "$", "x", "X", "0x" or "0X", and nothing after.
// Default when Text does not follow that form or the value does not fit.
std::int32_t TextToInt(const QString& text, std::int32_t defaultValue);
// Text read as up to 32 bits of hexadecimal digits (no sign, prefix or blank), returned
// as the signed integer with the same bits; Default for any other text.
std::int32_t HexTextToInt(const QString& text, std::int32_t defaultValue);
// Decimal digits of Value, with "-" before a negative one.
QString IntToText(std::int32_t value);
// Upper-case hexadecimal digits of Value read as unsigned 32 bits, zero-padded to at
// least Digits digits; Digits below 0 or above 32 asks for no padding.
QString IntToHexText(std::int32_t value, int digits);
// True when Text is not empty and holds only the digits 0 to 9.
bool IsDigits(const QString& text);
// The characters 0 to 9 of Text, in their order.
QString DigitsOnly(const QString& text);
