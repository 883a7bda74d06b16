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

// Which part of a name a run changes. A file's extension is the text after the last "." of
// its name; a name whose only "." is its first (a hidden name) or that has none has no
// extension. A folder's name is changed whole, and not at all for ExtensionOnly.
enum class NamePart { NameAndExtension, NameOnly, ExtensionOnly };

// The name that an entry called Name gets under Mode, written over Result, whose memory is
// used again where it is large enough; false for CaseMode::None. Upper and Lower convert the
// part of the name that Part selects; Correct proper-cases a folder's name and a file's name
// up to its extension, and upper-cases the extension. For NameAndExtension a file's
// extension is taken from its last "." on, so that a hidden name is upper-cased after its
// dot, as it always was.
bool CaseChangedNameInto(QStringView name, CaseMode mode, bool folder, QString* result,
                         NamePart part = NamePart::NameAndExtension);
