// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/ordering.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <QHash>
#include <QLocale>

#include "core/text/path_separator.h"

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

// Indexes into a list; those of a whole large list lie in large pages.
using Indexes = LargeVector<qsizetype>;

// The character that the collation places after every other.
constexpr char16_t kBeyondEverything = 0xFFFF;

// Puts List into the order of Indexes: element i becomes the former List[indexes[i]].
void Permute(TStringArray& list, const Indexes& indexes) {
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
    Indexes indexes;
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

// The texts a TextSorter orders, each read from a given position on.
class SortTexts {
  public:
    virtual ~SortTexts() = default;
    // The text of Member from At on: a view of it where it is held in one piece, else
    // built in Scratch.
    virtual QStringView From(qsizetype member, qsizetype at, QString* scratch) const = 0;
    // The text of Member from At up to and including the first separator after the one
    // at At (its folder at that level); empty when there is none.
    virtual QStringView FolderAt(qsizetype member, qsizetype at) const = 0;
};

// The first folder of Text (which begins at a separator or at the start of the path):
// up to and including the separator after its beginning; empty when there is none.
QStringView FirstFolder(QStringView text) {
    // A name is short: a plain search costs less than the call to a vectorised one.
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const char16_t* from = begin + (text.startsWith(kPathSeparator) ? 1 : 0);
    const char16_t* separator = std::find(from, end, kPathSeparator.unicode());
    return separator == end ? QStringView() : text.first(separator - begin + 1);
}

class StringTexts : public SortTexts {
  public:
    explicit StringTexts(const TStringArray& list) : list_(list) {}
    QStringView From(qsizetype member, qsizetype at, QString*) const override {
        return QStringView(list_[member]).sliced(at);
    }
    QStringView FolderAt(qsizetype member, qsizetype at) const override {
        return FirstFolder(QStringView(list_[member]).sliced(at));
    }

  private:
    const TStringArray& list_;
};

// A PathList's whole path is its folder's path without the final separator, then the
// entry's tail; every folder path ends in a separator.
class PathListTexts : public SortTexts {
  public:
    explicit PathListTexts(const PathList& list) : list_(list) {}
    QStringView From(qsizetype member, qsizetype at, QString* scratch) const override {
        const QString& folder = list_.FolderPath(list_.FolderOf(member));
        const qsizetype tailStart = folder.size() - 1;
        if (at >= tailStart) return list_.Tail(member).sliced(at - tailStart);
        *scratch = QStringView(folder).sliced(at).chopped(1).toString();
        scratch->append(list_.Tail(member));
        return *scratch;
    }
    QStringView FolderAt(qsizetype member, qsizetype at) const override {
        const QString& folder = list_.FolderPath(list_.FolderOf(member));
        const qsizetype tailStart = folder.size() - 1;
        if (at >= tailStart) return FirstFolder(list_.Tail(member).sliced(at - tailStart));
        return FirstFolder(QStringView(folder).sliced(at));
    }

  private:
    const PathList& list_;
};

// A collator of its own with Collator's settings, for another thread: one collator is
// set up at its first comparison, and is not to be shared by threads before that.
QCollator CopyOfCollator(const QCollator& collator) {
    QCollator copy(collator.locale());
    copy.setCaseSensitivity(collator.caseSensitivity());
    copy.setNumericMode(collator.numericMode());
    copy.setIgnorePunctuation(collator.ignorePunctuation());
    return copy;
}

// Whether Collator orders texts by their UTF-16 code units, as QString::compare does with
// case: the collator of the C locale, which Qt's collation answers with that comparison.
bool OrdersByCodeUnit(const QCollator& collator) {
    return collator.locale().language() == QLocale::C &&
           collator.caseSensitivity() == Qt::CaseSensitive && !collator.numericMode() &&
           !collator.ignorePunctuation();
}

// Orders paths that share everything before a given position, at which each has a path
// separator (or the start of the text).
class TextSorter {
  public:
    TextSorter(const SortTexts& texts, const QCollator& collator)
        : texts_(texts), collator_(collator), codeUnits_(OrdersByCodeUnit(collator)) {}

    // Appends the indexes of Members (ascending) to Order, in text order. Every member
    // has the same text before At. Threads, when given, lets it order the groups of the
    // first level that has several on two threads, when there are enough members to pay
    // for it.
    void Sort(const Indexes& members, qsizetype at, Indexes& order,
              Threads* threads = nullptr) const;

    // Sort by plain comparisons of the paths of Members.
    void SortPlainly(Indexes members, qsizetype at, Indexes& order) const;

  private:
    // A path standing alone, or the group of paths that continue with one folder name.
    struct Item {
        QStringView lower;   // the path from At on, or "/K/" for a group
        QString upper;       // "/K/" followed by U+FFFF; empty for a path
        qsizetype next = 0;  // where the group's separator after K stands
        Indexes members;
        QString text = {};  // the path from At on, where it is not held in one piece
    };

    // The collator's answer for A and B, asked from the last separator before they
    // differ. Both begin at a separator or at the start of their texts.
    int Compare(QStringView a, QStringView b) const {
        const qsizetype differ = FirstDifference(a, b);
        if (differ == a.size() && differ == b.size()) return 0;
        // The collator would compare the texts unit by unit: the first difference decides,
        // and a text that the other continues comes first.
        if (codeUnits_) {
            if (differ == a.size()) return -1;
            if (differ == b.size()) return 1;
            return a[differ].unicode() < b[differ].unicode() ? -1 : 1;
        }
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

    void SortTogether(const std::vector<const Item*>& items, qsizetype at, Indexes& order) const;

    // Items whose ranges overlap, ordered together.
    using Run = std::vector<const Item*>;
    void SortRun(const Run& run, qsizetype at, Indexes& order) const;
    // The runs of one level, the later half of their paths on a second thread.
    void SortRunsOnTwoThreads(const std::vector<Run>& runs, qsizetype at, Indexes& order,
                              Threads& threads) const;

    // Below this many paths, a second thread costs more than it saves.
    static constexpr std::size_t kTwoThreadsFrom = 4096;

    const SortTexts& texts_;
    const QCollator& collator_;
    bool codeUnits_;  // the collator orders by code unit (OrdersByCodeUnit)
};

void TextSorter::Sort(const Indexes& members, qsizetype at, Indexes& order,
                      Threads* threads) const {
    if (members.size() == 1) {
        order.push_back(members.front());
        return;
    }
    std::vector<Item> items;
    QHash<QStringView, std::size_t> groups;
    std::size_t last = 0;
    for (const qsizetype member : members) {
        const QStringView name = texts_.FolderAt(member, at);
        if (name.isEmpty()) {
            Item item{{}, QString(), 0, {member}};
            item.lower = texts_.From(member, at, &item.text);
            items.push_back(std::move(item));
            continue;
        }
        // Paths below one folder mostly stand together in the list.
        if (last < items.size() && items[last].lower == name) {
            items[last].members.push_back(member);
            continue;
        }
        const auto group = groups.constFind(name);
        if (group == groups.constEnd()) {
            last = items.size();
            groups.insert(name, last);
            items.push_back({name, QString(), at + name.size() - 1, {member}});
        } else {
            last = *group;
            items[last].members.push_back(member);
        }
    }
    if (items.size() == 1 && items.front().members.size() > 1) {
        Sort(items.front().members, items.front().next, order, threads);
        return;
    }
    for (Item& item : items) {
        if (item.members.size() == 1) {
            item.lower = texts_.From(item.members.front(), at, &item.text);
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
    // Paths alone (the files of one folder) need no ranges: equal ones stay in the order
    // of their indexes, as the stable sort left them.
    if (std::all_of(items.begin(), items.end(),
                    [](const Item& item) { return item.upper.isEmpty(); })) {
        for (const Item* item : sorted) order.push_back(item->members.front());
        return;
    }

    // Runs of items whose ranges overlap are ordered together. Reach is the item of the
    // run whose range ends last; a path ends later than a group that ends where it stands.
    std::vector<Run> runs;
    const Item* reach = nullptr;
    for (const Item* item : sorted) {
        if (!runs.empty() && Before(*reach, *item)) runs.emplace_back();
        if (runs.empty()) runs.emplace_back();
        if (runs.back().empty()) {
            reach = item;
        } else {
            const int further = Compare(End(*item), End(*reach));
            if (further > 0 || (further == 0 && item->upper.isEmpty())) reach = item;
        }
        runs.back().push_back(item);
    }
    if (threads != nullptr && runs.size() > 1 && members.size() >= kTwoThreadsFrom) {
        SortRunsOnTwoThreads(runs, at, order, *threads);
        return;
    }
    for (const Run& run : runs) SortRun(run, at, order);
}

void TextSorter::SortRun(const Run& run, qsizetype at, Indexes& order) const {
    if (run.size() == 1 && run.front()->upper.isEmpty()) {
        order.push_back(run.front()->members.front());
    } else if (run.size() == 1) {
        Sort(run.front()->members, run.front()->next, order);
    } else {
        SortTogether(run, at, order);
    }
}

void TextSorter::SortRunsOnTwoThreads(const std::vector<Run>& runs, qsizetype at, Indexes& order,
                                      Threads& threads) const {
    std::size_t paths = 0;
    for (const Run& run : runs)
        for (const Item* item : run) paths += item->members.size();
    // The second thread takes the runs after the first half of the paths.
    std::size_t split = 0;
    for (std::size_t before = 0; split + 1 < runs.size() && before * 2 < paths; ++split)
        for (const Item* item : runs[split]) before += item->members.size();
    Indexes later;
    const auto sortLater = [&] {
        const QCollator collator = CopyOfCollator(collator_);
        const TextSorter sorter(texts_, collator);
        for (std::size_t i = split; i < runs.size(); ++i) sorter.SortRun(runs[i], at, later);
    };
    // Where the system will not start a thread, this one orders the later runs too.
    std::thread helper = threads.Start(sortLater);
    if (!helper.joinable()) sortLater();
    for (std::size_t i = 0; i < split; ++i) SortRun(runs[i], at, order);
    if (helper.joinable()) helper.join();
    order.insert(order.end(), later.begin(), later.end());
}

void TextSorter::SortTogether(const std::vector<const Item*>& items, qsizetype at,
                              Indexes& order) const {
    Indexes members;
    for (const Item* item : items)
        members.insert(members.end(), item->members.begin(), item->members.end());
    std::sort(members.begin(), members.end());
    SortPlainly(std::move(members), at, order);
}

void TextSorter::SortPlainly(Indexes members, qsizetype at, Indexes& order) const {
    // Each member's text, read once: a view, or a text of its own where it is not held
    // in one piece.
    std::vector<QString> built(members.size());
    std::vector<std::pair<QStringView, qsizetype>> texts;
    texts.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        texts.emplace_back(texts_.From(members[i], at, &built[i]), members[i]);
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const auto& a, const auto& b) { return Compare(a.first, b.first) < 0; });
    for (const auto& text : texts) order.push_back(text.second);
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

// The order of the members 0 to Count - 1 of Texts, from At on.
Indexes TextOrder(const SortTexts& texts, qsizetype count, qsizetype at, bool bounded,
                  const QCollator& collator, Threads& threads) {
    Indexes members(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) members[static_cast<std::size_t>(i)] = i;
    Indexes order;
    order.reserve(members.size());
    const TextSorter sorter(texts, collator);
    // The bound of a group is its name followed by U+FFFF; a path in which U+FFFF itself
    // follows a name could lie beyond it.
    if (bounded) {
        sorter.Sort(members, at, order, &threads);
    } else {
        sorter.SortPlainly(std::move(members), at, order);
    }
    return order;
}

void SortText(TStringArray& list, const QCollator& collator, Threads& threads) {
    const bool bounded = std::none_of(list.begin(), list.end(), [](const QString& text) {
        return text.contains(QChar(kBeyondEverything));
    });
    Permute(list, TextOrder(StringTexts(list), list.size(), SharedFolderEnd(list), bounded,
                            collator, threads));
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

void SortList(TStringArray& list, bool numeric, const QString& collationLocale, Threads& threads) {
    if (list.size() < 2) return;
    SortList(list, numeric, CollatorForLocale(collationLocale), threads);
}

void SortList(PathList& list, const QCollator& collator, Threads& threads) {
    if (list.size() < 2) return;
    // The texts share at least the folder that the paths of all used folders share.
    std::vector<bool> used(static_cast<std::size_t>(list.FolderCount()));
    for (qsizetype i = 0; i < list.size(); ++i)
        used[static_cast<std::size_t>(list.FolderOf(i))] = true;
    QStringView shared;
    bool first = true;
    bool bounded = true;
    for (int folder = 0; folder < list.FolderCount(); ++folder) {
        if (!used[static_cast<std::size_t>(folder)]) continue;
        const QString& path = list.FolderPath(folder);
        // A folder path that does not end in a separator (the working folder's empty
        // one) has no tail to join: such lists are ordered as whole texts.
        if (!path.endsWith(kPathSeparator)) {
            TStringArray paths = list.Paths();
            SortList(paths, false, collator, threads);
            list = PathList::FromPaths(paths);
            return;
        }
        bounded = bounded && !path.contains(QChar(kBeyondEverything));
        if (first) {
            shared = path;
            first = false;
        } else {
            shared.truncate(FirstDifference(shared, path));
        }
    }
    for (qsizetype i = 0; bounded && i < list.size(); ++i)
        bounded = !list.Tail(i).contains(QChar(kBeyondEverything));
    const qsizetype at = std::max<qsizetype>(shared.lastIndexOf(kPathSeparator), 0);
    list.Reorder(TextOrder(PathListTexts(list), list.size(), at, bounded, collator, threads));
}

void SortList(TStringArray& list, bool numeric, const QCollator& collator, Threads& threads) {
    if (list.size() < 2) return;
    if (numeric) {
        SortNumeric(list);
    } else {
        SortText(list, collator, threads);
    }
}
