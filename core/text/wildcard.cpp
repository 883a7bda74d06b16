// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/wildcard.h"

#include "core/text/case_rules.h"

namespace {

bool SameLetter(QChar a, QChar b) {
    return a == b || UpperCaseUnit(a.unicode()) == UpperCaseUnit(b.unicode());
}

// Greedy match with backtracking to the last "*": linear in practice, never exponential.
bool MatchesPattern(QStringView name, QStringView mask) {
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starAt = m++;
            resumeAt = n;
        } else if (m < mask.size() && (mask[m] == u'?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starAt >= 0) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

bool MatchesMask(QStringView name, QStringView mask) {
    if (mask.isEmpty()) return false;
    // The masks that take every name, as a listing of everything asks.
    if (mask == u"*" || mask == u"*.*") return true;
    if (MatchesPattern(name, mask)) return true;
    return mask.endsWith(u".*") && MatchesPattern(name, mask.chopped(2));
}
