// SPDX-License-Identifier: GPL-3.0-or-later
// Orders 100,000 generated paths below one folder in text order and prints the time,
// then times the neighbour-exchange sort with its n passes on 5,000 of them for
// comparison, and checks that both give the plain collator's order.
//
// Usage: sort_bench [locale], e.g. sort_bench sv_SE; the user's locale without one.
// With NOMTIDE_BENCH_SKIP_EXCHANGE set, the exchange sort (several seconds) is left out.
// Exits with 1 when an order differs from that of a stable sort of whole paths.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <time.h>

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include "core/text/text.h"
#include "core/tree/ordering.h"

namespace {

const char16_t* const kWords[] = {
    u"Semester", u"sommar",  u"Ölands",   u"café",     u"Résumé", u"naïve", u"Åre",
    u"ängel",    u"Äpple",   u"apple",    u"Zebra",    u"zoo",    u"Ögon",  u"öken",
    u"Bilder",   u"bilder",  u"Rapport",  u"RAPPORT",  u"kväll",  u"Möte",  u"mote",
    u"Straße",   u"strasse", u"Ångström", u"Jalapeño", u"IMG",    u"DSC",   u"Notes",
    u"résumé",   u"Cote",    u"côte",     u"coté",     u"Côté",   u"Élan",  u"elan"};
const char16_t* const kExtensions[] = {u".jpg", u".JPG", u".txt", u".pdf", u".Docx", u".mp3", u""};
const char16_t* const kSeparators[] = {u" ", u"_", u"-", u"", u" - "};

class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    QString Word() { return QString::fromUtf16(kWords[Pick(std::size(kWords))]); }

    QString Name() {
        QString name = Word();
        const int parts = static_cast<int>(Pick(3));
        for (int i = 0; i < parts; ++i) {
            name += QString::fromUtf16(kSeparators[Pick(std::size(kSeparators))]);
            name += Pick(3) == 0 ? QString::number(Pick(3000)) : Word();
        }
        return name;
    }

    std::size_t Pick(std::size_t count) { return random_() % count; }

  private:
    std::mt19937 random_;
};

// Paths as the listing gives them: a folder's own files, then everything below each
// subfolder, folders in no particular order, up to five levels below the chosen folder.
void AddTree(Generator& generator, const QString& folder, int depth, std::size_t wanted,
             TStringArray& paths) {
    const std::size_t files = 5 + generator.Pick(30);
    for (std::size_t i = 0; i < files && static_cast<std::size_t>(paths.size()) < wanted; ++i)
        paths.append(folder + generator.Name() +
                     QString::fromUtf16(kExtensions[generator.Pick(std::size(kExtensions))]));
    if (depth == 5) return;
    const std::size_t subfolders = depth == 0 ? 40 : 1 + generator.Pick(6);
    for (std::size_t i = 0; i < subfolders && static_cast<std::size_t>(paths.size()) < wanted; ++i)
        AddTree(generator, AddBackslash(folder + generator.Name()), depth + 1, wanted, paths);
}

TStringArray GeneratePaths(std::size_t count) {
    Generator generator(20240601);
    TStringArray paths;
    const QString root = QStringLiteral("/home/anna/Bilder/Arkiv från mamma/");
    while (static_cast<std::size_t>(paths.size()) < count)
        AddTree(generator, root, 0, count, paths);
    return paths;
}

// The neighbour-exchange sort with n passes and no early stop.
void ExchangeSort(TStringArray& list, const QCollator& collator) {
    const qsizetype n = list.size();
    for (qsizetype k = 0; k < n; ++k) {
        for (qsizetype i = 0; i <= n - 1 - k; ++i) {
            if (i == n - 1) continue;
            if (collator.compare(list[i], list[i + 1]) > 0) list.swapItemsAt(i, i + 1);
        }
    }
}

TStringArray PlainStableSort(TStringArray list, const QCollator& collator) {
    std::stable_sort(list.begin(), list.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return list;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds that Work took, on the clock and on this thread's processor time. The machine
// may be shared: the processor time is the figure that other programs do not inflate.
struct Timing {
    double wall;
    double cpu;
};

template <typename F>
Timing Time(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    work();
    return {Seconds(std::chrono::steady_clock::now() - start), CpuSeconds() - cpuStart};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // An optional first argument names the locale, e.g. sv_SE; else the user's.
    const QLocale locale = argc > 1 ? QLocale(QString::fromLocal8Bit(argv[1])) : QLocale();
    const QCollator collator(locale);
    std::printf("locale %s\n", qPrintable(locale.name()));

    const TStringArray paths = GeneratePaths(100000);
    const long long n = paths.size();
    TStringArray sorted = paths;
    const Timing sortTime = Time([&] { SortList(sorted, false, collator, SystemThreads()); });
    TStringArray plain;
    const Timing plainTime = Time([&] { plain = PlainStableSort(paths, collator); });
    std::printf("SortList, %lld paths: %.3f s (processor %.3f s)\n", n, sortTime.wall,
                sortTime.cpu);
    std::printf("stable sort comparing whole paths: %.3f s (processor %.3f s)\n", plainTime.wall,
                plainTime.cpu);
    std::printf("same order: %s\n", sorted == plain ? "yes" : "NO");
    if (qEnvironmentVariableIsSet("NOMTIDE_BENCH_SKIP_EXCHANGE")) return sorted == plain ? 0 : 1;

    const TStringArray few = paths.mid(0, 5000);
    const long long m = few.size();
    TStringArray exchanged = few;
    const Timing exchangeTime = Time([&] { ExchangeSort(exchanged, collator); });
    TStringArray fewSorted = few;
    SortList(fewSorted, false, collator, SystemThreads());
    std::printf("exchange sort, %lld paths: %.3f s (processor %.3f s); same order: %s\n", m,
                exchangeTime.wall, exchangeTime.cpu, exchanged == fewSorted ? "yes" : "NO");
    const double scale = double(n) / double(m) * double(n) / double(m);
    std::printf("exchange sort scaled to %lld paths (n squared): about %.0f s\n", n,
                exchangeTime.cpu * scale);
    return sorted == plain && exchanged == fewSorted ? 0 : 1;
}
