// SPDX-License-Identifier: GPL-3.0-or-later
// The case-change run driven through nomtide-cli as a whole process (start-up, plan,
// run and summary), against a bare loop that lists the tree with readdir(3) and makes
// the same renames with rename(2) on an identical fresh tree, in rounds as run_bench
// measures the window. Prints each round's ratio, their median and, from one more run,
// the peak memory of a run, of its undo and of a dry run.
// Usage: cli_bench [files] [folders] [rounds]   (default 100000 files in 5000 folders, 5 rounds)
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

#include "bench_tree.h"

namespace {

struct Round {
    double cliSeconds = 0;
    int exitCode = -1;
    QString firstLines;
    BareRound bare;
};

// One round: the whole program, as a script would start it, against the bare loop.
Round MeasureRound(const QString& program, const QString& work, int round, const BenchSize& size) {
    Round result;
    result.bare = AlternateWithBareLoop(work, round, size, [&](const QString& runRoot) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {"--lower", "--recursive", "--yes", runRoot});
        process.closeWriteChannel();
        if (!process.waitForFinished(-1)) return;
        result.cliSeconds = timer.nsecsElapsed() / 1e9;
        result.exitCode = process.exitCode();
        result.firstLines = QString::fromUtf8(process.readAllStandardError())
                                .split(u'\n', Qt::SkipEmptyParts)
                                .mid(0, 2)
                                .join(QStringLiteral(" / "));
    });
    return result;
}

// The peak resident set of nomtide-cli in one more run, untimed, read from its status
// as it runs: a child's resource usage would count the memory of the benchmark that it
// was forked from.
double PeakMemory(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForStarted(-1)) return 0;
    const QString pid = QString::number(process.processId());
    double peak = 0;
    while (!process.waitForFinished(1)) peak = std::max(peak, StatusMegabytes(pid, "VmHWM:"));
    return peak;
}

// The tree of the memory runs, made anew.
QString MemoryTree(const QString& work, const BenchSize& size) {
    const QString root = work + QStringLiteral("/memory");
    QDir(root).removeRecursively();
    MakeBenchTree(root, size.files, size.folders);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<BenchSize> size = BenchSizeFromArguments(QCoreApplication::arguments(), 5);
    const QString program = QCoreApplication::applicationDirPath() + "/../nomtide-cli";
    QTemporaryDir work;
    if (!work.isValid() || !size) return 2;
    // The run's journals stay in the work folder, not the user's state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath("state")));
    if (!QFile::exists(program)) {
        fprintf(stderr, "cli_bench: %s not found; build the target nomtide-cli\n",
                qPrintable(program));
        return 2;
    }
    printf("tree: %d files in %d folders; %d rounds\n", size->files, size->folders, size->rounds);

    std::vector<double> ratios;
    for (int round = 0; round < size->rounds; ++round) {
        const Round r = MeasureRound(program, work.path(), round, *size);
        printf(
            "round %d: nomtide-cli %.3f s (exit %d; %s), bare loop %.3f s (%zu renames, %d "
            "failed): ratio %.2f\n",
            round + 1, r.cliSeconds, r.exitCode, qPrintable(r.firstLines), r.bare.seconds,
            r.bare.renames, r.bare.failed, r.cliSeconds / r.bare.seconds);
        fflush(stdout);
        ratios.push_back(r.cliSeconds / r.bare.seconds);
    }
    printf("ratio, median of %d rounds: %.2f (lowest %.2f, highest %.2f)\n", size->rounds,
           Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()));
    const double entries = size->files + size->folders;
    const auto print = [entries](const char* what, double megabytes) {
        printf("peak memory of %s: %.1f MB, %.0f bytes per entry\n", what, megabytes,
               megabytes * 1024 * 1024 / entries);
    };
    const QString tree = MemoryTree(work.path(), *size);
    print("nomtide-cli", PeakMemory(program, {"--lower", "--recursive", "--yes", tree}));
    // The undo of that run, every name given back.
    print("its undo", PeakMemory(program, {"--undo", "--yes"}));
    print("its dry run", PeakMemory(program, {"--lower", "--recursive", "--dry-run",
                                              MemoryTree(work.path(), *size)}));
    return 0;
}
