// SPDX-License-Identifier: GPL-3.0-or-later
// The case-change run over a generated library, driven exactly as the window drives it
// (offscreen: the Run button, message pumping, status and progress painting), against
// a bare loop that lists the tree with readdir(3) and makes the same renames with
// rename(2) on an identical fresh tree. The disk is noisy, so it measures several
// rounds, in alternating order, and prints each round's ratio and their median, with
// the run's peak memory.
// Usage: run_bench [files] [folders] [rounds]   (default 100000 files in 5000 folders, 5 rounds)
#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "bench_tree.h"
#include "core/run/run_engine.h"
#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "core/tree/listing.h"
#include "core/tree/ordering.h"
#include "gui/confirm_plan.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "gui/message_boxes.h"
#include "platform/runtime_folder.h"
#include "platform/services.h"

namespace {

// A front end that shows nothing: what the run costs without a window.
class QuietListener : public RunListener {
  public:
    void PhaseStarted(RunPhase) override { timer.restart(); }
    void EntryStarted(int, int, int) override {}
    void PhaseEnded(RunPhase phase) override {
        (phase == RunPhase::Files ? fileSeconds : folderSeconds) = timer.nsecsElapsed() / 1e9;
    }

    QElapsedTimer timer;
    double fileSeconds = 0;
    double folderSeconds = 0;
};

// One round: the run as the window drives it on one fresh tree, and the bare loop on
// another, each begun with nothing left to write back.
struct Round {
    double planSeconds = 0;
    double runSeconds = 0;
    double resident = 0;  // before Run, in megabytes
    double peak = 0;      // from Run to the end of the run
    QString doneText;
    BareRound bare;
};

Round MeasureRound(const QString& work, int round, const BenchSize& size) {
    Round result;
    result.bare = AlternateWithBareLoop(work, round, size, [&](const QString& runRoot) {
        QElapsedTimer timer;
        qint64 confirmAt = 0;
        qint64 doneAt = 0;
        // The Confirm step is answered Yes once shown with its list; the Done box ends.
        SetConfirmPlanPresenter([&](ConfirmPlanDialog& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            confirmAt = timer.nsecsElapsed();
            return true;
        });
        SetMessageBoxPresenter([&](const MessageBoxRequest& request) {
            doneAt = timer.nsecsElapsed();
            result.doneText = request.text;
            return true;
        });
        TfrmMain window{SystemServices()};
        window.show();
        window.txtFolder->setText(runRoot);
        window.cbRecursive->setChecked(true);
        window.rgCase->SetItemIndex(1);
        window.cbFiles->setChecked(true);
        window.cbFolders->setChecked(true);
        // What the benchmark freed goes back to the system, so that the resident set is
        // what is alive: the window, and the bare loop's list of renames.
        malloc_trim(0);
        result.resident = ResidentMemoryMegabytes();
        ResetPeakMemory();
        timer.start();
        // The work goes on its own thread; the window's events are handled until it ends.
        QEventLoop ended;
        QObject::connect(&window, &TfrmMain::WorkEnded, &ended, &QEventLoop::quit);
        window.btnRun->click();
        if (window.Working()) ended.exec();
        result.planSeconds = confirmAt / 1e9;
        result.runSeconds = (doneAt - confirmAt) / 1e9;
        result.peak = PeakMemoryMegabytes();
        SetMessageBoxPresenter(nullptr);
        SetConfirmPlanPresenter(nullptr);
    });
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetRuntimeFolderIfUnset();
    QApplication application(argc, argv);
    const std::optional<BenchSize> size = BenchSizeFromArguments(QCoreApplication::arguments(), 5);
    QTemporaryDir work;
    if (!work.isValid() || !size) return 2;
    SetSettingsPathOverride(work.filePath("bench.INI"));
    // The run's journals stay in the work folder, not the user's state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath("state")));
    SetStartupEnvironment({"/ENGLISH"}, 1033);
    printf("tree: %d files in %d folders; %d rounds\n", size->files, size->folders, size->rounds);
    // The window at rest, before the benchmark holds anything of its own: with what a run
    // adds, the most the program itself would hold.
    double atRest = 0;
    {
        TfrmMain window{SystemServices()};
        window.show();
        QCoreApplication::processEvents();
        malloc_trim(0);
        atRest = ResidentMemoryMegabytes();
    }

    // The run as the window drives it: Run works out the plan and asks; Yes runs it.
    std::vector<double> ratios;
    std::vector<double> planRatios;
    std::vector<double> planToBare;
    std::vector<double> wholeToBare;
    double peak = 0;
    double added = 0;  // the most a run added to what was resident before it
    for (int round = 0; round < size->rounds; ++round) {
        const Round r = MeasureRound(work.path(), round, *size);
        printf(
            "round %d: Run to the Confirm box %.3f s, Yes to the Done box %.3f s (%s), "
            "bare loop %.3f s (%zu renames, %d failed): ratio %.2f\n",
            round + 1, r.planSeconds, r.runSeconds,
            qPrintable(QString(r.doneText).replace(u'\n', u' ')), r.bare.seconds, r.bare.renames,
            r.bare.failed, r.runSeconds / r.bare.seconds);
        fflush(stdout);
        ratios.push_back(r.runSeconds / r.bare.seconds);
        planRatios.push_back(r.planSeconds / r.runSeconds);
        planToBare.push_back(r.planSeconds / r.bare.seconds);
        wholeToBare.push_back((r.planSeconds + r.runSeconds) / r.bare.seconds);
        printf(
            "  memory: %.1f MB resident before Run (the window, and the bare loop's list of "
            "renames), %.1f MB at the most until the Done box\n",
            r.resident, r.peak);
        peak = std::max(peak, r.peak);
        added = std::max(added, r.peak - r.resident);
    }
    const int entries = size->files + size->folders;
    printf(
        "peak memory of a run, Run to the Done box: %.1f MB at the most, %.1f MB above what was "
        "resident before Run: %.0f bytes per entry\n",
        peak, added, added * 1024 * 1024 / entries);
    printf("the window at rest: %.1f MB resident; with the most a run added: %.1f MB\n", atRest,
           atRest + added);

    // The same run without a window, and its listing and ordering alone.
    const QString quietRoot = work.filePath("quiet");
    MakeBenchTree(quietRoot, size->files, size->folders);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    TStringArray listed = ListFiles(quietRoot, QStringLiteral("*.*"), true, false, false, false,
                                    nullptr, SystemFileSystem(), SystemThreads());
    const double listSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    SortList(listed, false, CollationLocaleName(SystemEnvironment()), SystemThreads());
    const double sortSeconds = timer.nsecsElapsed() / 1e9;
    QuietListener quiet;
    timer.restart();
    RunCaseChange({CaseMode::Lower, quietRoot, true, true, true}, quiet, SystemFileSystem(),
                  SystemEnvironment(), SystemThreads());
    const double quietSeconds = timer.nsecsElapsed() / 1e9;
    printf(
        "run without a window, listing included: %.3f s  (renaming the files %.3f s, the "
        "folders %.3f s; listing the files %.3f s, ordering them %.3f s)\n",
        quietSeconds, quiet.fileSeconds, quiet.folderSeconds, listSeconds, sortSeconds);

    printf("Run to the Confirm box, median: %.2f times the run, %.2f times the bare loop\n",
           Median(planRatios), Median(planToBare));
    printf("Run to the Done box without the answer, median: %.2f times the bare loop\n",
           Median(wholeToBare));
    printf("ratio, median of %d rounds: %.2f (lowest %.2f, highest %.2f)\n", size->rounds,
           Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
