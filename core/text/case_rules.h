// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The case rule in one place: how one code unit changes case, when two names are the
// same ignoring case, and what name an entry gets in each case mode.

#include <QChar>
#include <QString>

// One-to-one case mapping of single UTF-16 code units. A code unit changes only
// when its image maps back to it, so the micro sign, long s, dotless i and final
// sigma keep their form, and lower-casing an upper-cased name gives back its
// lower-case form. Letters whose full upper case is longer than one unit (Greek
// letters with iota subscript) pair with their one-unit title case. Surrogates and
// code units without a case are returned as they are.
char16_t UpperCaseUnit(char16_t unit);
// Whether Unit lies in a block of code units that no case mapping touches: the CJK
// ideographs (U+3400-4DBF, U+4E00-9FFF), and the Hangul syllables, surrogates and
// private use area (U+AC00-F8FF). The tables are worked out without asking about them.
bool InCaselessBlock(char16_t unit);
// The same mappings as tables indexed by the code unit, for loops over whole texts.
const char16_t* UpperCaseUnits();
const char16_t* LowerCaseUnits();

// Text with every code unit upper-cased by UpperCaseUnit: equal for two texts exactly
// when EqualIgnoringCase holds for them.
QString FoldCase(const QString& text);
// True when a and b are equal once every code unit is upper-cased by UpperCaseUnit.
bool EqualIgnoringCase(const QString& a, const QString& b);

// The case modes; None selects none (a window whose case group has no item chosen).
enum class CaseMode { None, Upper, Lower, Correct };

// The name that an entry called Name gets under Mode, written over Result, whose memory is
// used again where it is large enough; false for CaseMode::None. Upper and Lower convert the
// whole name; Correct proper-cases a folder's name, and for a file proper-cases the base name
// and upper-cases the extension (from the last "." on).
bool CaseChangedNameInto(QStringView name, CaseMode mode, bool folder, QString* result);
