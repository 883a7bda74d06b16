// The case-change run driven through nomtide-cli as a whole process (start-up, plan,
// run and summary), against a bare loop of rename(2) calls over the same renames on an
// identical fresh tree, as run_bench measures the window. Prints both times and their
// ratio; run_bench prints the window's ratio beside it.
// Usage: cli_bench [files] [folders]   (default 100000 files in 5000 folders)
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

#include "bench_tree.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int files = arguments.size() > 1 ? arguments[1].toInt() : 100000;
    const int folders = arguments.size() > 2 ? arguments[2].toInt() : 5000;
    const QString program = QCoreApplication::applicationDirPath() + "/../nomtide-cli";
    QTemporaryDir work;
    if (!work.isValid() || files <= 0 || folders <= 0) return 2;
    // The run's journals stay in the work folder, not the user's state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath("state")));
    if (!QFile::exists(program)) {
        fprintf(stderr, "cli_bench: %s not found; build the target nomtide-cli\n",
                qPrintable(program));
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const QString runRoot = work.filePath("run");
    MakeBenchTree(runRoot, files, folders);
    const QString bareRoot = work.filePath("bare");
    const QStringList bareMade = MakeBenchTree(bareRoot, files, folders);
    // The trees' writeback would otherwise fall into whatever is measured first.
    ::sync();
    printf("tree: %d files in %d folders, made twice in %.2f s\n", files, folders,
           timer.nsecsElapsed() / 1e9);

    // The whole program, as a script would start it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    timer.restart();
    process.start(program, {"--lower", "--recursive", "--yes", runRoot});
    process.closeWriteChannel();
    if (!process.waitForFinished(-1)) return 1;
    const double cliSeconds = timer.nsecsElapsed() / 1e9;
    const QStringList output =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    // The bare loop over the same renames.
    const auto renames = BareRenames(bareMade);
    int failed = 0;
    const double bareSeconds = TimeBareRenames(bareRoot, renames, &failed);

    printf("nomtide-cli as a process: %.3f s  (exit %d; %s)\n", cliSeconds, process.exitCode(),
           qPrintable(output.mid(0, 2).join(QStringLiteral(" / "))));
    printf("bare rename loop:         %.3f s  (%zu renames, %d failed)\n", bareSeconds,
           renames.size(), failed);
    printf("ratio: %.2f\n", cliSeconds / bareSeconds);
    // The largest resident set of any child so far: nomtide-cli's own peak.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    printf("peak memory of nomtide-cli: %.1f MB\n",
           static_cast<double>(children.ru_maxrss) / 1024.0);
    return 0;
}
