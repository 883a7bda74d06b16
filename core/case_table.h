#pragma once

#include <QChar>

// One-to-one case mapping of single UTF-16 code units. A code unit changes only
// when its image maps back to it, so the micro sign, long s, dotless i and final
// sigma keep their form, and lower-casing an upper-cased name gives back its
// lower-case form. Surrogates and code units without a case are returned as they are.
char16_t UpperCaseUnit(char16_t unit);
char16_t LowerCaseUnit(char16_t unit);
