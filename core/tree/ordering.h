// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>

#include "core/text/text.h"
#include "core/tree/path_list.h"
#include "platform/threads.h"

// The collator of the POSIX locale name Name, such as "sv_SE.UTF-8" or "sv_FI@euro": the
// collation of its language and territory. C, POSIX, the empty name and names that no
// collation is known for order by code unit.
QCollator CollatorForLocale(const QString& name);

// Puts List into ascending order in place, stably: elements that compare equal keep their
// order. Numeric false orders by the collation of the locale CollationLocale (the user's
// is CollationLocaleName), true by NumericKey. A long list is ordered partly on a second
// thread that Threads starts, or on the thread in hand where it starts none. Never fails.
void SortList(TStringArray& list, bool numeric, const QString& collationLocale, Threads& threads);

// SortList with Collator deciding the text order.
void SortList(TStringArray& list, bool numeric, const QCollator& collator, Threads& threads);

// SortList of the text order for a PathList: the same order as for its Paths(), asked of
// the collator without building them.
void SortList(PathList& list, const QCollator& collator, Threads& threads);

// The number that the digits 0 to 9 of Text form, read in their order; 0 when Text has no
// digit or the number exceeds 2147483647.
std::int32_t NumericKey(const QString& text);
