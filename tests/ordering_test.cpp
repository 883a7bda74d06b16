// SPDX-License-Identifier: GPL-3.0-or-later
// Ordering lists of texts: numeric keys, the collation of a locale, stability, and the
// exact agreement of the fast path ordering with a plain stable sort on whole texts.
#include <algorithm>
#include <ostream>
#include <random>

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include "core/tree/ordering.h"
#include "counting_threads.h"
#include "memory_environment.h"
#include "platform/locale_name.h"
#include "printers.h"

namespace {

// Checks how lists of texts and paths are put in order, and how the locale for that order is
// picked from the environment. Small tables pin numeric keys, locale rules and stability by
// hand-written results. Larger and stranger lists are compared with std::stable_sort using the
// same collator on whole texts, which serves as the reference for SortList on both a string array
// and a PathList. Sorting happens in place, so each check works on its own copy of the input.
QCollator CollatorFor(const char* name) {
    return QCollator(QLocale(QString::fromLatin1(name)));
}

// Takes the list by value, so a table row stays unsorted and can still be printed when its check
// fails.
TStringArray Sorted(TStringArray list, bool numeric, const char* locale = "en_US") {
    SortList(list, numeric, CollatorFor(locale), SystemThreads());
    return list;
}

// All digits of a text are joined into one number and everything else is skipped, a minus sign
// included: "ver1.2.10" gives 1210, "a1b2" gives 12 and "-5" gives 5. A text without digits has
// key 0, and so has one whose number exceeds 2147483647, the largest 32-bit signed value.
TEST(NumericKeyTest, ReadsTheDigitsInTheirOrder) {
    const struct {
        const char16_t* text;
        std::int32_t key;
    } cases[] = {
        {u"file10", 10},    {u"a1b2", 12},        {u"ver1.2.10", 1210}, {u"x", 0},
        {u"", 0},           {u"-5", 5},           {u"007", 7},          {u"2147483647", 2147483647},
        {u"2147483648", 0}, {u"99999999999x", 0}, {u"x0y", 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(NumericKey(text), c.key) << text.toStdString();
    }
}

// Equal keys keep their input order, whatever the letters say. In "b2", "x", "a2" the keys are 2,
// 0, 2, so "x" comes first and "b2" stays ahead of "a2". The number in "n2147483648" overflows to
// key 0, which ties it with "z" and "b" and puts it before "a1". Joined digits also decide the
// version row: 129 sorts before 1210.
TEST(SortListTest, NumericOrderIsByKeyAndStable) {
    const struct {
        TStringArray before;
        TStringArray after;
    } cases[] = {
        {{"file10", "file9", "a1b2"}, {"file9", "file10", "a1b2"}},
        {{"b2", "x", "a2"}, {"x", "b2", "a2"}},
        {{"ver1.2.10", "ver1.2.9"}, {"ver1.2.9", "ver1.2.10"}},
        {{"z", "n2147483648", "a1", "b"}, {"z", "n2147483648", "b", "a1"}},
        {{"c3", "B3", "a3", "d1"}, {"d1", "c3", "B3", "a3"}},
        {{"only"}, {"only"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sorted(c.before, true), c.after) << c.before.join(u',').toStdString();
    }
}

// Swedish places å, ä and ö after z, while English sorts them beside a and o. Digits are compared
// as characters here, so "file10" precedes "file9". The separator is compared as part of the whole
// text too: "/r/a b/y" comes before "/r/a/z", although the folder name "a" alone is a prefix of "a
// b".
TEST(SortListTest, TextOrderFollowsTheLocale) {
    const struct {
        const char* locale;
        TStringArray before;
        TStringArray after;
    } cases[] = {
        {"en_US", {"C", "b", "a"}, {"a", "b", "C"}},
        {"sv_SE", {"C", "b", "a"}, {"a", "b", "C"}},
        {"en_US", {"b", "B", "a"}, {"a", "b", "B"}},
        {"sv_SE", {"ö", "z", "ä", "å", "a"}, {"a", "z", "å", "ä", "ö"}},
        {"en_US", {"ö", "z", "ä", "å", "a"}, {"a", "å", "ä", "ö", "z"}},
        {"en_US", {"file10", "file9", "File1"}, {"File1", "file10", "file9"}},
        {"sv_SE", {"/r/b/x", "/r/a b/y", "/r/a/z"}, {"/r/a b/y", "/r/a/z", "/r/b/x"}},
        {"en_US", {"only"}, {"only"}},
        {"en_US", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sorted(c.before, false, c.locale), c.after)
            << c.locale << ": " << c.before.join(u',').toStdString();
    }
}

// The order of texts follows LC_ALL, else LC_COLLATE, else LANG, whatever the language
// of messages (LC_MESSAGES, LANGUAGE) is.
TEST(CollationLocaleTest, IsTheFirstOfLcAllLcCollateAndLangThatIsSet) {
    // A variable that is present but empty counts as unset, so the row with empty LC_ALL and
    // LC_COLLATE falls through to LANG. The name comes back whole, with its encoding and modifier,
    // and is empty when none of the three gives one.
    const struct {
        QHash<QByteArray, QString> variables;
        const char* name;
    } cases[] = {
        {{{"LC_ALL", "sv_SE.UTF-8"}, {"LANGUAGE", "en"}}, "sv_SE.UTF-8"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, "sv_SE.UTF-8"},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, "en_US.UTF-8"},
        {{{"LC_ALL", ""}, {"LC_COLLATE", ""}, {"LANG", "sv_FI.UTF-8@euro"}}, "sv_FI.UTF-8@euro"},
        {{{"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "en_US.UTF-8"},
        {{{"LANGUAGE", "sv"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // A new environment for each row, so variables of an earlier row or of the process cannot
        // decide the result.
        MemoryEnvironment environment;
        environment.variables = c.variables;
        EXPECT_EQ(CollationLocaleName(environment), QString::fromLatin1(c.name))
            << QStringList(c.variables.keys().begin(), c.variables.keys().end())
                   .join(u',')
                   .toStdString();
    }
}

// A POSIX locale name orders by its language and territory; C, POSIX, an empty name and
// an unknown one by code unit.
TEST(CollationLocaleTest, CollatorOfAPosixLocaleName) {
    // One input separates the three orders by where "Åsa" and "Zebra" land. Swedish puts Å after
    // Z; English and German sort it with A, between "apa" and "bok". By code unit, Z (0x5A)
    // precedes a (0x61), and Å (0xC5) comes last.
    const TStringArray names = {"bok", "apa", "Zebra", QString::fromUtf16(u"Åsa")};
    const TStringArray swedish = {"apa", "bok", "Zebra", QString::fromUtf16(u"Åsa")};
    const TStringArray english = {"apa", QString::fromUtf16(u"Åsa"), "bok", "Zebra"};
    const TStringArray codeUnits = {"Zebra", "apa", "bok", QString::fromUtf16(u"Åsa")};
    const struct {
        const char* locale;
        const TStringArray& order;
    } cases[] = {
        {"sv_SE.UTF-8", swedish},
        {"sv_FI.UTF-8@euro", swedish},
        {"sv", swedish},
        {"en_US.UTF-8", english},
        {"de_DE@euro", english},
        {"C.UTF-8", codeUnits},
        {"POSIX", codeUnits},
        {"", codeUnits},
        {"xx_YY.UTF-8", codeUnits},
    };
    for (const auto& c : cases) {
        TStringArray list = names;
        SortList(list, false, CollatorForLocale(QString::fromLatin1(c.locale)), SystemThreads());
        EXPECT_EQ(list, c.order) << c.locale;
        // Restored to the unsorted names, because the sort above changed the list in place;
        // otherwise the overload that takes a locale name would be given an already sorted list.
        list = names;
        SortList(list, false, QString::fromLatin1(c.locale), SystemThreads());
        EXPECT_EQ(list, c.order) << c.locale;
    }
}

TEST(SortListTest, TextOrderKeepsEqualTextsInTheirOrder) {
    // Precomposed and decomposed é are canonically equivalent; the zero-width space is
    // ignorable. Each pair compares equal and must keep the order it had.
    const QString composed = QString::fromUtf16(u"/r/d/caf\u00e9.txt");
    const QString decomposed = QString::fromUtf16(u"/r/d/cafe\u0301.txt");
    const QString plain = QStringLiteral("/r/d/ab");
    const QString widened = QString::fromUtf16(u"/r/d/a\u200bb");
    const QCollator collator = CollatorFor("sv_SE");
    // The rows below test stability only if the collator calls each pair equal, so that is made
    // sure of first.
    ASSERT_EQ(collator.compare(composed, decomposed), 0);
    ASSERT_EQ(collator.compare(plain, widened), 0);
    // Each pair is listed in both input orders. A sorter that broke ties by code unit would put
    // the same member first every time and so fail one of the two rows.
    const struct {
        TStringArray before;
        TStringArray after;
    } cases[] = {
        {{composed, "/r/d/z", decomposed, "/r/a"}, {"/r/a", composed, decomposed, "/r/d/z"}},
        {{decomposed, "/r/d/z", composed, "/r/a"}, {"/r/a", decomposed, composed, "/r/d/z"}},
        {{widened, plain, "/r/d/a"}, {"/r/d/a", widened, plain}},
        {{plain, widened, "/r/d/a"}, {"/r/d/a", plain, widened}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sorted(c.before, false, "sv_SE"), c.after) << c.before.join(u',').toStdString();
    }
}

// Paths as a listing of one folder gives them, built to make the collation's hard cases
// meet: names equal but for letter case or accents, names that begin alike and go on
// with a blank, a hyphen or a separator, digits, contractions of some locales, folder
// entries with their final separator, and the folder itself.
TStringArray GeneratedPaths(std::size_t count, const QString& root, unsigned seed) {
    // Names are made by joining two of these, so hard cases also arise across the join: "c"
    // followed by "h" gives the Czech contraction "ch", just as the entry "ch" does.
    static const char16_t* const parts[] = {
        u"a",      u"A",      u"a b",  u"a-b",        u"ab", u"aB", u"å",     u"ä",     u"Ä",
        u"ö",      u"o",      u"ø",    u"aa",         u"Aa", u"ch", u"h",     u"cz",    u"c",
        u"café",   u"cafe",   u"Café", u"cafe\u0301", u"10", u"9",  u"010",   u"x 2",   u"Bilder",
        u"bilder", u"BILDER", u"ß",    u"ss",         u"ı",  u"İ",  u"é.txt", u"E.TXT", u"a\u200bb",
        u"ﬁ",      u"fi",     u"z",    u"Z",          u"_",  u".",  u" ",     u"-",
    };
    // A fixed seed makes the same sequence on every run, so a reported index can be looked into
    // again.
    std::mt19937 random(seed);
    const auto pick = [&] { return QString::fromUtf16(parts[random() % std::size(parts)]); };
    TStringArray paths;
    // The root is an entry of its own; with an empty root that is an empty text.
    paths.append(root);
    while (static_cast<std::size_t>(paths.size()) < count) {
        QString path = root;
        // Zero to three folder levels below the root. At depth 0 the folder branch below adds the
        // root again, which happens in about one draw of twenty (1/4 times 1/5), so the list also
        // holds duplicates.
        const int depth = static_cast<int>(random() % 4);
        for (int level = 0; level < depth; ++level) path += pick() + pick() + u'/';
        if (random() % 5 == 0) {
            paths.append(path);  // a folder entry
        } else {
            paths.append(path + pick() + pick());
        }
    }
    // Mixes the root in among the others instead of leaving it first, where it would often already
    // be in place.
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

TEST(SortListTest, TextOrderEqualsAStableSortOfWholeTexts) {
    const struct {
        const char* locale;
        const char16_t* root;
    } cases[] = {
        {"sv_SE", u"/home/anna/Bilder/"},
        {"en_US", u"/home/anna/Bilder/"},
        {"da_DK", u"/srv/delt/"},
        {"cs_CZ", u"/ch/"},
        {"fr_CA", u"/home/élise/"},
        {"de_DE", u""},
        {"sv_SE", u"relativ/"},
        // The C locale orders by code unit, which the sorter decides without the collator.
        {"C", u"/home/élise/"},
        {"C", u""},
    };
    for (const auto& c : cases) {
        const QCollator collator = CollatorFor(c.locale);
        const TStringArray paths = GeneratedPaths(6000, QString::fromUtf16(c.root), 7);
        TStringArray expected = paths;
        // The reference compares whole texts with the collator and nothing else. It is stable, so
        // paths that compare equal must also agree in their order.
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
        TStringArray sorted = paths;
        SortList(sorted, false, collator, SystemThreads());
        ASSERT_EQ(sorted.size(), expected.size());
        // Compared one by one, so that a failure names the first differing position instead of
        // printing thousands of paths.
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            ASSERT_EQ(sorted[i], expected[i])
                << c.locale << " root " << QString::fromUtf16(c.root).toStdString() << ", at " << i;
        }
        // The same order where each folder's path is held once, and where the second
        // thread cannot be started.
        PathList list = PathList::FromPaths(paths);
        CountingThreads started;
        SortList(list, collator, started);
        EXPECT_EQ(list.Paths(), expected) << c.locale;
        // Shows that this list is long enough for the sorter to ask for a thread; without that,
        // the refused case below would exercise nothing new.
        EXPECT_GT(started.asked.load(), 0) << c.locale;
        // Built again from the unsorted paths, since the first list is now in order.
        PathList alone = PathList::FromPaths(paths);
        CountingThreads refused;
        // Set before the sort, so every request for a thread is turned down and the sorter has to
        // finish without one.
        refused.refuse = true;
        SortList(alone, collator, refused);
        EXPECT_EQ(alone.Paths(), expected) << c.locale;
        EXPECT_GT(refused.asked.load(), 0) << c.locale;
    }
}

TEST(SortListTest, TextOrderOfUnusualLists) {
    const QString beyond(QChar(0xffff));
    // These lists aim at the edges of comparing by folder: no common prefix, an empty text, the
    // highest 16-bit code unit, and names outside ASCII. In the C locale the last list depends on
    // code units, not code points: U+1F600 is stored as 0xD83D 0xDE00, so it sorts before U+FF21
    // although its code point is greater.
    const struct {
        const char* what;
        TStringArray paths;
    } cases[] = {
        {"no shared folder", {"b/x", "a", "B/", "/z/y", "a/b/c", "", "/a", "A/b"}},
        {"U+FFFF in names",
         {"/r/b/" + beyond + "x", "/r/b/a", "/r/b" + beyond, "/r/c", "/r/b/", "/r/B/" + beyond,
          "/r/b/a/" + beyond + "/y", "/r/b/a/z"}},
        {"one flat folder", {"/r/x10", "/r/X9", "/r/x9", "/r/x 9", "/r/x-9", "/r/x_9"}},
        {"beyond the first plane and past ASCII",
         {QString::fromUtf8("/r/\U0001F600/a"), QString::fromUtf8("/r/\uFF21"),
          QString::fromUtf8("/r/\u00e9/b"), "/r/e/", QString::fromUtf8("/r/\u00e9"),
          QString::fromUtf8("/r/\U0001F600"), "/r/E", QString::fromUtf8("/r/\uFF21/x")}},
    };
    // Every list runs both with a language's collation and by code unit, as the C locale orders
    // texts.
    for (const auto& c : cases)
        for (const char* locale : {"sv_SE", "C"}) {
            const QCollator collator = CollatorFor(locale);
            TStringArray expected = c.paths;
            std::stable_sort(
                expected.begin(), expected.end(),
                [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
            TStringArray sorted = c.paths;
            SortList(sorted, false, collator, SystemThreads());
            EXPECT_EQ(sorted, expected) << c.what << " in " << locale;
            // The same paths in the form that holds each folder once; giving them back as whole
            // texts must yield the reference order.
            PathList list = PathList::FromPaths(c.paths);
            SortList(list, collator, SystemThreads());
            EXPECT_EQ(list.Paths(), expected) << c.what << " in " << locale;
        }
}

}  // namespace
