// SPDX-License-Identifier: GPL-3.0-or-later
// The plan alone, without a window, over one generated library read again each round
// (warm in the cache): the listing with its ordering, then the plan as the window keeps
// it (every entry) and as the command line keeps it before a run (the sums), each the
// median of its rounds, in all and per entry. Against these, the listing of a bare
// readdir(3) walk of the same tree. Beside each time, the processor time of every thread
// of the process over the same span, which a machine busy with other work changes less.
// Usage: plan_bench [files] [folders] [rounds]   (default 100000 files in 5000 folders, 5 rounds)
#include <dirent.h>
#include <stdio.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "bench_tree.h"
#include "core/run/run_plan.h"

namespace {

// The processor time, user and system, of every thread of the process so far.
double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The time Work takes, and the processor time it takes on all threads.
struct Span {
    double seconds = 0;
    double processor = 0;
};

Span Measure(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double before = ProcessorSeconds();
    timer.start();
    work();
    return {static_cast<double>(timer.nsecsElapsed()) / 1e9, ProcessorSeconds() - before};
}

// Every entry below Path, as a bare walk finds them; the count.
std::size_t BareWalk(const QByteArray& path) {
    DIR* folder = ::opendir(path.constData());
    if (folder == nullptr) return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ++count;
        if (entry->d_type == DT_DIR) count += BareWalk(path + '/' + name);
    }
    ::closedir(folder);
    return count;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MedianOf(const std::vector<Span>& spans, double Span::*part) {
    std::vector<double> values;
    for (const Span& span : spans) values.push_back(span.*part);
    return MedianOf(values);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<BenchSize> size = BenchSizeFromArguments(QCoreApplication::arguments(), 5);
    QTemporaryDir work;
    if (!work.isValid() || !size) return 2;
    const QString root = work.filePath("tree");
    MakeBenchTree(root, size->files, size->folders);
    const RunRequest request{CaseMode::Lower, root, true, true, true};
    const double entries = size->files + size->folders;
    printf("tree: %d files in %d folders; %d rounds\n", size->files, size->folders, size->rounds);

    std::vector<Span> bare, listing, kept, sums;
    std::size_t walked = 0;
    std::size_t planned = 0;
    for (int round = 0; round < size->rounds; ++round) {
        bare.push_back(Measure([&] { walked = BareWalk(QFile::encodeName(root)); }));
        listing.push_back(Measure(
            [&] { ListRun(request, SystemFileSystem(), SystemEnvironment(), SystemThreads()); }));
        kept.push_back(Measure([&] {
            planned =
                PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads())
                    .entries.size();
        }));
        sums.push_back(Measure([&] {
            PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads(),
                           PlanEntries::ReportOnly);
        }));
    }
    const double bareSeconds = MedianOf(bare, &Span::seconds);
    const double bareProcessor = MedianOf(bare, &Span::processor);
    const auto line = [&](const char* what, const std::vector<Span>& spans) {
        const double median = MedianOf(spans, &Span::seconds);
        const double processor = MedianOf(spans, &Span::processor);
        printf(
            "%-46s %.3f s  %5.0f ns per entry  %.2f times the bare walk;  processor %.3f s, "
            "%.2f times the bare walk's\n",
            what, median, median * 1e9 / entries, median / bareSeconds, processor,
            processor / bareProcessor);
    };
    printf("bare readdir walk (%zu entries):%*s%.3f s;  processor %.3f s\n", walked, 15, "",
           bareSeconds, bareProcessor);
    line("listing and ordering:", listing);
    line("plan keeping every entry (the window):", kept);
    line("plan keeping the sums (the command line):", sums);
    printf("entries planned: %zu\n", planned);
    return 0;
}
