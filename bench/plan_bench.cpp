// SPDX-License-Identifier: GPL-3.0-or-later
// The plan alone, without a window, over one generated library read again each round
// (warm in the cache): the listing with its ordering, then the plan as the window keeps
// it (every entry) and as the command line keeps it before a run (the sums), each the
// median of its rounds, in all and per entry. Against these, the listing of a bare
// readdir(3) walk of the same tree.
// Usage: plan_bench [files] [folders] [rounds]   (default 100000 files in 5000 folders, 5 rounds)
#include <dirent.h>
#include <stdio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "bench_tree.h"
#include "core/run/run_plan.h"

namespace {

double Seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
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

    std::vector<double> bare, listing, kept, sums;
    std::size_t walked = 0;
    std::size_t planned = 0;
    for (int round = 0; round < size->rounds; ++round) {
        bare.push_back(Seconds([&] { walked = BareWalk(QFile::encodeName(root)); }));
        listing.push_back(Seconds(
            [&] { ListRun(request, SystemFileSystem(), SystemEnvironment(), SystemThreads()); }));
        kept.push_back(Seconds([&] {
            planned =
                PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads())
                    .entries.size();
        }));
        sums.push_back(Seconds([&] {
            PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads(),
                           PlanEntries::ReportOnly);
        }));
    }
    const auto line = [&](const char* what, const std::vector<double>& seconds) {
        const double median = MedianOf(seconds);
        printf("%-46s %.3f s  %5.0f ns per entry  %.2f times the bare walk\n", what, median,
               median * 1e9 / entries, median / MedianOf(bare));
    };
    printf("bare readdir walk (%zu entries):%*s%.3f s\n", walked, 15, "", MedianOf(bare));
    line("listing and ordering:", listing);
    line("plan keeping every entry (the window):", kept);
    line("plan keeping the sums (the command line):", sums);
    printf("entries planned: %zu\n", planned);
    return 0;
}
