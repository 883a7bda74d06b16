// SPDX-License-Identifier: GPL-3.0-or-later
// What the journal adds to a run: the same case-change run over two identical
// generated libraries, one without a journal and one with it (begun, written entry by
// entry and finished as the front ends do), in alternating order; then the undo of the
// journaled run. Prints the times and the journal's share; then the time of the
// journal alone, written again with the renames of the last run and no rename made,
// a figure that the load of the machine disturbs less than the share.
// Usage: journal_bench [files] [folders] [rounds]   (default 100000 files in 5000
// folders, 2 rounds)
#include <stdio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include "bench_tree.h"
#include "core/journal/journal.h"
#include "core/run/run_engine.h"
#include "core/text/case_rules.h"

namespace {

class QuietListener : public RunListener {
  public:
    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int, int, int) override {}
    void PhaseEnded(RunPhase) override {}
};

double finishSeconds = 0;  // of the journaled runs: forcing the journal to the disk at the end

double TimedRun(const QString& root, CaseMode mode, bool journaled, RunReport* report) {
    const RunRequest request{mode, root, true, true, true};
    QuietListener listener;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<RunJournal> journal;
    if (journaled) {
        QString error;
        journal = RunJournal::Begin(root, &error, SystemJournalStore(), SystemEnvironment());
        if (!journal) {
            fprintf(stderr, "no journal: %s\n", qPrintable(error));
            return -1;
        }
    }
    *report = RunCaseChange(request, listener, SystemFileSystem(), SystemEnvironment(),
                            SystemThreads(), nullptr, journal.get());
    if (journal) {
        QElapsedTimer finish;
        finish.start();
        const FsResult finished = journal->Finish();
        if (!finished.ok()) {
            fprintf(stderr, "journal not finished: %s\n", qPrintable(finished.message));
            return -1;
        }
        finishSeconds += finish.nsecsElapsed() / 1e9;
    }
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<BenchSize> size = BenchSizeFromArguments(QCoreApplication::arguments(), 2);
    QTemporaryDir work;
    if (!work.isValid() || !size) return 2;
    const int files = size->files;
    const int folders = size->folders;
    const int rounds = size->rounds;
    // The journals go beside the trees, on the same file system.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath("state")));

    const QString plainRoot = work.filePath("plain");
    const QString journaledRoot = work.filePath("journaled");
    MakeBenchTree(plainRoot, files, folders);
    MakeBenchTree(journaledRoot, files, folders);
    printf("tree: %d files in %d folders, twice\n", files, folders);

    double plain = 0;
    double journaled = 0;
    int renamed = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round renames every name, alternately to lower and to upper case, and
        // alternates which run goes first.
        const CaseMode caseIndex = round % 2 == 0 ? CaseMode::Lower : CaseMode::Upper;
        RunReport plainReport;
        RunReport journaledReport;
        double p = 0;
        double j = 0;
        if (round % 2 == 0) {
            p = TimedRun(plainRoot, caseIndex, false, &plainReport);
            j = TimedRun(journaledRoot, caseIndex, true, &journaledReport);
        } else {
            j = TimedRun(journaledRoot, caseIndex, true, &journaledReport);
            p = TimedRun(plainRoot, caseIndex, false, &plainReport);
        }
        if (j < 0) return 1;
        printf("round %d: without a journal %.3f s, with it %.3f s (%d and %d renamed)\n",
               round + 1, p, j, plainReport.renamed, journaledReport.renamed);
        plain += p;
        journaled += j;
        renamed = journaledReport.renamed;
    }
    const std::optional<Journal> last = LastJournal(SystemJournalStore(), SystemEnvironment());
    printf("journal of the last run: %lld bytes for %d renames\n",
           last ? static_cast<long long>(QFileInfo(last->path).size()) : -1LL, renamed);
    QElapsedTimer timer;
    timer.start();
    const RunReport undo =
        last ? UndoJournal(*last, SystemFileSystem(), SystemJournalStore(), SystemEnvironment())
             : RunReport{};
    printf("undo of the last run: %.3f s (%d renamed, %zu failed)\n", timer.nsecsElapsed() / 1e9,
           undo.renamed, undo.failures.size());
    printf("journal's share: %+.1f %% (finishing the journals: %.3f s in all)\n",
           (journaled / plain - 1) * 100, finishSeconds);

    if (!last) return 1;
    RenameResult renamedResult;
    renamedResult.outcome = RenameOutcome::Renamed;
    QString error;
    const std::unique_ptr<RunJournal> again =
        RunJournal::Begin(last->folder, &error, SystemJournalStore(), SystemEnvironment());
    if (!again) {
        fprintf(stderr, "no journal: %s\n", qPrintable(error));
        return 1;
    }
    timer.restart();
    for (const JournalRename& rename : last->renames) {
        const FsResult started = again->RenameStarting(
            QString::fromUtf8(rename.parent), rename.oldName, rename.newName, rename.folder);
        if (!started.ok()) {
            fprintf(stderr, "journal failed: %s\n", qPrintable(started.message));
            return 1;
        }
        again->RenameFinished(renamedResult);
    }
    const double alone = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const FsResult finished = again->Finish();
    if (!finished.ok()) {
        fprintf(stderr, "journal not finished: %s\n", qPrintable(finished.message));
        return 1;
    }
    printf("the journal alone: %.3f s for %zu renames (%.2f us a rename), then %.3f s to finish\n",
           alone, last->renames.size(), alone * 1e6 / static_cast<double>(last->renames.size()),
           timer.nsecsElapsed() / 1e9);
    return 0;
}
