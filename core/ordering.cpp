// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ordering.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <QHash>
#include <QLocale>

#include "core/path_separator.h"

// Text order
// ----------
// The lists to order are paths below one folder. A stable merge sort that asks the
// collator about whole paths spends its time on the beginnings that the paths share, and
// asks about n log n pairs. Here the paths are ordered one folder level at a time:
//
// - All paths of a level begin with the same text, which ends in a separator. The
//   collator is asked only from that separator on: it would pass over the identical
//   beginning itself, and a separator is part of no contraction and no context, so the
//   answer is the same.
// - At a level, the paths that continue with the same folder name K form a group. Every
//   path of the group lies between "/K/" and "/K/" followed by U+FFFF, the character
//   that the collation places after every other, there to bound the strings that begin
//   alike. When the collator puts the end of one group (or a path standing alone) before
//   the beginning of the next, nothing of the one can mix with the other, and the group
//   is ordered within itself one level further down.
// - Groups and paths whose ranges overlap (names that differ only in letter case, say)
//   are ordered together by plain comparisons of their paths.
//
// The result is the order of a stable sort comparing whole paths with the collator, given
// the two properties named above: a separator starts no contraction and takes part in no
// context, and U+FFFF sorts after every other character. The collations of the Unicode
// collation algorithm have both; a list in which U+FFFF itself occurs is ordered by plain
// comparisons throughout.

namespace {

// The character that the collation places after every other.
constexpr char16_t kBeyondEverything = 0xFFFF;

// Puts List into the order of Indexes: element i becomes the former List[indexes[i]].
void Permute(TStringArray& list, const std::vector<qsizetype>& indexes) {
    TStringArray ordered;
    ordered.reserve(list.size());
    for (const qsizetype index : indexes) ordered.append(std::move(list[index]));
    list = std::move(ordered);
}

void SortNumeric(TStringArray& list) {
    std::vector<std::pair<std::int32_t, qsizetype>> keys;
    keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) keys.emplace_back(NumericKey(list[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<qsizetype> indexes;
    indexes.reserve(keys.size());
    for (const auto& key : keys) indexes.push_back(key.second);
    Permute(list, indexes);
}

// Index of the first code unit at which A and B differ; the length of the shorter when
// one begins with the other. Compares four code units at a time.
qsizetype FirstDifference(QStringView a, QStringView b) {
    const qsizetype length = std::min(a.size(), b.size());
    const char16_t* left = a.utf16();
    const char16_t* right = b.utf16();
    qsizetype at = 0;
    for (; at + 4 <= length; at += 4) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, left + at, sizeof x);
        std::memcpy(&y, right + at, sizeof y);
        if (x == y) continue;
        const std::uint64_t bits = x ^ y;
        const int same = std::endian::native == std::endian::little ? std::countr_zero(bits)
                                                                    : std::countl_zero(bits);
        return at + same / 16;
    }
    while (at < length && left[at] == right[at]) ++at;
    return at;
}

// Orders paths that share everything before a given position, at which each has a path
// separator (or the start of the text).
class TextSorter {
  public:
    TextSorter(const TStringArray& list, const QCollator& collator)
        : list_(list), collator_(collator) {}

    // Appends the indexes of Members (ascending) to Order, in text order. Every member
    // has the same text before At.
    void Sort(const std::vector<qsizetype>& members, qsizetype at,
              std::vector<qsizetype>& order) const;

    // Sort by plain comparisons of the paths of Members.
    void SortPlainly(std::vector<qsizetype> members, qsizetype at,
                     std::vector<qsizetype>& order) const;

  private:
    // A path standing alone, or the group of paths that continue with one folder name.
    struct Item {
        QStringView lower;   // the path from At on, or "/K/" for a group
        QString upper;       // "/K/" followed by U+FFFF; empty for a path
        qsizetype next = 0;  // where the group's separator after K stands
        std::vector<qsizetype> members;
    };

    // The collator's answer for A and B, asked from the last separator before they
    // differ. Both begin at a separator or at the start of their texts.
    int Compare(QStringView a, QStringView b) const {
        const qsizetype differ = FirstDifference(a, b);
        if (differ == a.size() && differ == b.size()) return 0;
        qsizetype cut = differ;
        while (cut > 0 && a[cut - 1] != kPathSeparator) --cut;
        if (cut > 0) --cut;
        return collator_.compare(a.sliced(cut), b.sliced(cut));
    }

    // Where the range of Item ends: the path itself, or the group's bound.
    static QStringView End(const Item& item) {
        return item.upper.isEmpty() ? item.lower : QStringView(item.upper);
    }

    // True when everything in A comes before everything in B, B beginning no earlier.
    bool Before(const Item& a, const Item& b) const {
        if (a.upper.isEmpty()) return Compare(a.lower, b.lower) < 0;
        return Compare(a.upper, b.lower) <= 0;
    }

    void SortTogether(const std::vector<const Item*>& items, qsizetype at,
                      std::vector<qsizetype>& order) const;

    const TStringArray& list_;
    const QCollator& collator_;
};

void TextSorter::Sort(const std::vector<qsizetype>& members, qsizetype at,
                      std::vector<qsizetype>& order) const {
    if (members.size() == 1) {
        order.push_back(members.front());
        return;
    }
    std::vector<Item> items;
    QHash<QStringView, std::size_t> groups;
    std::size_t last = 0;
    for (const qsizetype member : members) {
        const QStringView text = QStringView(list_[member]).sliced(at);
        const qsizetype separator = text.indexOf(kPathSeparator, text.startsWith(kPathSeparator));
        if (separator < 0) {
            items.push_back({text, QString(), 0, {member}});
            continue;
        }
        const QStringView name = text.first(separator + 1);
        // Paths below one folder mostly stand together in the list.
        if (last < items.size() && items[last].lower == name) {
            items[last].members.push_back(member);
            continue;
        }
        const auto group = groups.constFind(name);
        if (group == groups.constEnd()) {
            last = items.size();
            groups.insert(name, last);
            items.push_back({name, QString(), at + separator, {member}});
        } else {
            last = *group;
            items[last].members.push_back(member);
        }
    }
    if (items.size() == 1 && items.front().members.size() > 1) {
        Sort(items.front().members, items.front().next, order);
        return;
    }
    for (Item& item : items) {
        if (item.members.size() == 1) {
            item.lower = QStringView(list_[item.members.front()]).sliced(at);
            item.next = 0;
        } else {
            item.upper = item.lower.toString() + QChar(kBeyondEverything);
        }
    }
    std::vector<const Item*> sorted;
    sorted.reserve(items.size());
    for (const Item& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [this](const Item* a, const Item* b) {
        return Compare(a->lower, b->lower) < 0;
    });

    // Runs of items whose ranges overlap are ordered together. Reach is the item of the
    // run whose range ends last; a path ends later than a group that ends where it stands.
    std::vector<const Item*> run;
    const Item* reach = nullptr;
    const auto flush = [&] {
        if (run.size() == 1 && run.front()->upper.isEmpty()) {
            order.push_back(run.front()->members.front());
        } else if (run.size() == 1) {
            Sort(run.front()->members, run.front()->next, order);
        } else {
            SortTogether(run, at, order);
        }
        run.clear();
    };
    for (const Item* item : sorted) {
        if (!run.empty() && Before(*reach, *item)) flush();
        if (run.empty()) {
            reach = item;
        } else {
            const int further = Compare(End(*item), End(*reach));
            if (further > 0 || (further == 0 && item->upper.isEmpty())) reach = item;
        }
        run.push_back(item);
    }
    flush();
}

void TextSorter::SortTogether(const std::vector<const Item*>& items, qsizetype at,
                              std::vector<qsizetype>& order) const {
    std::vector<qsizetype> members;
    for (const Item* item : items)
        members.insert(members.end(), item->members.begin(), item->members.end());
    std::sort(members.begin(), members.end());
    SortPlainly(std::move(members), at, order);
}

void TextSorter::SortPlainly(std::vector<qsizetype> members, qsizetype at,
                             std::vector<qsizetype>& order) const {
    std::stable_sort(members.begin(), members.end(), [&](qsizetype a, qsizetype b) {
        return Compare(QStringView(list_[a]).sliced(at), QStringView(list_[b]).sliced(at)) < 0;
    });
    order.insert(order.end(), members.begin(), members.end());
}

// Where the separator that ends the folder shared by every text of List stands; 0 when
// the texts share none.
qsizetype SharedFolderEnd(const TStringArray& list) {
    QStringView shared = list.front();
    for (const QString& text : list) {
        shared.truncate(FirstDifference(shared, text));
        if (shared.isEmpty()) return 0;
    }
    return std::max<qsizetype>(shared.lastIndexOf(kPathSeparator), 0);
}

void SortText(TStringArray& list, const QCollator& collator) {
    std::vector<qsizetype> members(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) members[i] = i;
    std::vector<qsizetype> order;
    order.reserve(list.size());
    const TextSorter sorter(list, collator);
    // The bound of a group is its name followed by U+FFFF; a path in which U+FFFF itself
    // follows a name could lie beyond it.
    const bool bounded = std::none_of(list.begin(), list.end(), [](const QString& text) {
        return text.contains(QChar(kBeyondEverything));
    });
    if (bounded) {
        sorter.Sort(members, SharedFolderEnd(list), order);
    } else {
        sorter.SortPlainly(std::move(members), SharedFolderEnd(list), order);
    }
    Permute(list, order);
}

}  // namespace

std::int32_t NumericKey(const QString& text) {
    return TextToInt(DigitsOnly(text), 0);
}

QCollator CollatorForLocale(const QString& name) {
    // QLocale reads the language and territory of a POSIX name and passes over its
    // codeset and modifier; C, POSIX and names it does not know give the C locale.
    return QCollator(QLocale(name));
}

void SortList(TStringArray& list, bool numeric, const QString& collationLocale) {
    if (list.size() < 2) return;
    SortList(list, numeric, CollatorForLocale(collationLocale));
}

void SortList(TStringArray& list, bool numeric, const QCollator& collator) {
    if (list.size() < 2) return;
    if (numeric) {
        SortNumeric(list);
    } else {
        SortText(list, collator);
    }
}
