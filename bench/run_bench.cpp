// The case-change run over a generated library, driven exactly as the window drives it
// (offscreen: the Run button, message pumping, status and progress painting), against
// a bare loop of rename(2) calls over the same renames on an identical fresh tree.
// Prints both times, their ratio and the run's peak memory.
// Usage: run_bench [files] [folders]   (default 100000 files in 5000 folders)
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

#include "bench_tree.h"
#include "core/language.h"
#include "core/listing.h"
#include "core/ordering.h"
#include "core/run_engine.h"
#include "core/settings.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "gui/message_boxes.h"

namespace {

// A front end that shows nothing: what the run costs without a window.
class QuietListener : public RunListener {
  public:
    void PhaseStarted(RunPhase) override { timer.restart(); }
    void EntryStarted(int, int, int) override {}
    int CaseIndex() override { return kCaseLower; }
    void PhaseEnded(RunPhase phase) override {
        (phase == RunPhase::Files ? fileSeconds : folderSeconds) = timer.nsecsElapsed() / 1e9;
    }

    QElapsedTimer timer;
    double fileSeconds = 0;
    double folderSeconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int files = arguments.size() > 1 ? arguments[1].toInt() : 100000;
    const int folders = arguments.size() > 2 ? arguments[2].toInt() : 5000;
    QTemporaryDir work;
    if (!work.isValid() || files <= 0 || folders <= 0) return 2;
    SetSettingsPathOverride(work.filePath("bench.INI"));
    // The run's journals stay in the work folder, not the user's state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath("state")));
    SetStartupEnvironment({"/ENGLISH"}, 1033);

    QElapsedTimer timer;
    timer.start();
    const QString runRoot = work.filePath("run");
    MakeBenchTree(runRoot, files, folders);
    const QString quietRoot = work.filePath("quiet");
    MakeBenchTree(quietRoot, files, folders);
    // The trees' writeback would otherwise fall into whatever is measured first.
    ::sync();
    printf("tree: %d files in %d folders, made twice in %.2f s\n", files, folders,
           timer.nsecsElapsed() / 1e9);

    // The run, as the window drives it: Run works out the plan and asks; Yes runs it.
    double planSeconds = 0;
    double runSeconds = 0;
    double peak = 0;
    QString doneText;
    {
        qint64 confirmAt = 0;
        qint64 doneAt = 0;
        SetMessageBoxPresenter([&](const MessageBoxRequest& request) {
            if (confirmAt == 0) {
                confirmAt = timer.nsecsElapsed();
            } else {
                doneAt = timer.nsecsElapsed();
                doneText = request.text;
            }
            return true;
        });
        TfrmMain window;
        window.show();
        window.txtFolder->setText(runRoot);
        window.cbRecursive->setChecked(true);
        window.rgCase->SetItemIndex(1);
        window.cbFiles->setChecked(true);
        window.cbFolders->setChecked(true);
        const double before = PeakMemoryMegabytes();
        timer.restart();
        window.btnRun->click();
        planSeconds = confirmAt / 1e9;
        runSeconds = (doneAt - confirmAt) / 1e9;
        peak = PeakMemoryMegabytes();
        printf("peak memory: %.1f MB before the run, %.1f MB after it\n", before, peak);
        SetMessageBoxPresenter(nullptr);
    }

    // The same run without a window, and its listing and ordering alone.
    timer.restart();
    TStringArray listed = ListFiles(quietRoot, QStringLiteral("*.*"), true, false, false, false);
    const double listSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    SortList(listed, false);
    const double sortSeconds = timer.nsecsElapsed() / 1e9;
    QuietListener quiet;
    timer.restart();
    RunCaseChange({quietRoot, true, true, true}, quiet);
    const double quietSeconds = timer.nsecsElapsed() / 1e9;

    // The bare loop over the same renames.
    // The bare loop's tree is made only now, so that its list weighs on no figure above.
    const QString bareRoot = work.filePath("bare");
    const auto renames = BareRenames(MakeBenchTree(bareRoot, files, folders));
    ::sync();
    int failed = 0;
    const double bareSeconds = TimeBareRenames(bareRoot, renames, &failed);

    printf("Run to the Confirm box:  %.3f s  (the plan; %.2f times the run)\n", planSeconds,
           planSeconds / runSeconds);
    printf("run through the window: %.3f s  (from Yes to the Done box: %s)\n", runSeconds,
           qPrintable(QString(doneText).replace(u'\n', u' ')));
    printf(
        "run without a window:   %.3f s  (renaming the files %.3f s, the folders %.3f s;"
        " listing the files %.3f s, ordering them %.3f s)\n",
        quietSeconds, quiet.fileSeconds, quiet.folderSeconds, listSeconds, sortSeconds);
    printf("bare rename loop:       %.3f s  (%zu renames, %d failed)\n", bareSeconds,
           renames.size(), failed);
    printf("ratio: %.2f\n", runSeconds / bareSeconds);
    return 0;
}
