#pragma once

#include <QCollator>

#include "core/text.h"

// Puts List into ascending order in place, stably: elements that compare equal keep their
// order. Numeric false orders by the collation of the user's locale (QCollator of the
// default QLocale), true by NumericKey. Never fails.
void SortList(TStringArray& list, bool numeric);

// SortList with Collator deciding the text order.
void SortList(TStringArray& list, bool numeric, const QCollator& collator);

// The number that the digits 0 to 9 of Text form, read in their order; 0 when Text has no
// digit or the number exceeds 2147483647.
std::int32_t NumericKey(const QString& text);
