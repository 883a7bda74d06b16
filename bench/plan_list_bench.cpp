// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the Confirm dialog's plan list costs on a plan of 1,000,000 entries made in
// memory (1,000 folders of 999 files each, a few refused and a few already in the case):
// the time from creating the dialog to its list painted, to scroll to the end with
// Ctrl+End; a filter typed key by key into the filter field, as a user types, with the
// event loop running: for each key the worst stall of the window's thread (the longest
// gap between the ticks of a 1 ms timer, the key's own handling included) and the time
// until its pass ended or the next key abandoned it; a filter pass given at once and its
// clearing; a folder ticked off, Untick shown under a filter and during a filter pass, and
// Tick and Untick shown over every row, each with the event loop's gap around it; and the
// memory the dialog adds for each entry beyond the plan (resident and peak, from
// /proc/self/status).
//   plan_list_bench [ENTRIES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "bench_tree.h"
#include "core/settings/settings.h"
#include "gui/confirm_plan.h"
#include "platform/runtime_folder.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plan of about Entries entries below /home/user/Library, in the run's order: the files
// of every folder, then the folders.
RunPlan MakePlan(int entries) {
    RunPlan plan;
    plan.folder = QStringLiteral("/home/user/Library");
    const int folders = std::max(1, entries / 1000);
    const int filesPerFolder = std::max(1, entries / folders - 1);
    for (int folder = 0; folder < folders; ++folder) {
        const QString path =
            plan.folder + QStringLiteral("/Album %1/").arg(folder, 4, 10, QChar(u'0'));
        for (int file = 0; file < filesPerFolder; ++file)
            plan.lists.files.AppendPath(
                path + QStringLiteral("Track %1.MP3").arg(file, 4, 10, QChar(u'0')));
        plan.lists.folders.AppendPath(path);
    }
    plan.mode = CaseMode::Lower;
    const auto add = [&plan](int listed, int kind) {
        PlannedEntry entry;
        entry.listed = listed;
        if (kind == 1) {
            entry.outcome = RenameOutcome::Failed;
            entry.code = FailureCode::Taken;
            entry.conflict = NameConflict::ExistsOnDisk;
            plan.report.failures.push_back({});
        } else if (kind == 2) {
            entry.outcome = RenameOutcome::Unchanged;
            ++plan.report.unchanged;
        } else {
            entry.outcome = RenameOutcome::Renamed;
            ++plan.report.renamed;
        }
        plan.entries.push_back(entry);
    };
    const int files = static_cast<int>(plan.lists.files.size());
    plan.entries.reserve(static_cast<std::size_t>(files + plan.lists.folders.size()));
    for (int i = 0; i < files; ++i) add(i, i % 97 == 0 ? 1 : (i % 89 == 0 ? 2 : 0));
    for (int i = 0; i < plan.lists.folders.size(); ++i) add(files + i, 0);
    return plan;
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The time the calling thread has run, in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The longest the window's thread went without returning to the event loop since the
// last Reset: the longest gap between the ticks of a 1 ms timer, in seconds, and the
// most time the thread ran in one gap (what the gap would be on an idle machine).
class StallWatch {
  public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            const double cpu = ThreadCpuSeconds();
            worst_ = std::max(worst_, std::chrono::duration<double>(now - last_).count());
            worstCpu_ = std::max(worstCpu_, cpu - lastCpu_);
            last_ = now;
            lastCpu_ = cpu;
        });
        timer_.start();
        Reset();
    }
    void Reset() {
        last_ = std::chrono::steady_clock::now();
        lastCpu_ = ThreadCpuSeconds();
        worst_ = 0;
        worstCpu_ = 0;
    }
    // The worst gap, the one still open included.
    double Worst() const { return std::max(worst_, SecondsSince(last_)); }
    double WorstCpu() const { return std::max(worstCpu_, ThreadCpuSeconds() - lastCpu_); }

  private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double lastCpu_ = 0;
    double worst_ = 0;
    double worstCpu_ = 0;
};

// Runs the event loop for Seconds, or until Done says so when it is given.
void RunEventLoop(double seconds, const std::function<bool()>& done = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !(done && done())) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// What an action on the window's thread cost: the time of its own handling, and the worst
// stall of the window's thread from the action until the list was painted (the handling,
// the painting, and any time the machine gave to others meanwhile).
struct Stall {
    double own = 0;
    double ownCpu = 0;  // of which the thread ran: what the handling costs on an idle machine
    double worst = 0;
    double worstCpu = 0;
};

// Runs Action, then the event loop until the list has been painted.
Stall StallOf(StallWatch& watch, QWidget* view, const std::function<void()>& action) {
    RunEventLoop(0.02);
    watch.Reset();
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ThreadCpuSeconds();
    action();
    const double own = SecondsSince(start);
    const double ownCpu = ThreadCpuSeconds() - startCpu;
    view->update();
    RunEventLoop(0.02);
    return {own, ownCpu, watch.Worst(), watch.WorstCpu()};
}

// Handles events until the dialog's list has been painted once more.
void Settle(QWidget* view) {
    QApplication::processEvents();
    view->repaint();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    SetRuntimeFolderIfUnset();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int entries = arguments.size() > 1 ? arguments[1].toInt() : 1000000;
    QTemporaryDir settings;
    SetSettingsPathOverride(settings.filePath(QStringLiteral("nomtide.INI")));

    const SettingsServices settingsServices{SystemSettingsStore(), SystemEnvironment()};
    const RunPlan plan = MakePlan(entries);
    // Warm up what any first dialog costs (fonts, styles), outside the figures.
    {
        RunPlan small = MakePlan(1000);
        ConfirmPlanDialog warm(nullptr, small, {}, settingsServices);
        warm.show();
        Settle(warm.View());
    }
    const double residentBefore = ResidentMemoryMegabytes();
    ResetPeakMemory();

    auto start = std::chrono::steady_clock::now();
    ConfirmPlanDialog dialog(
        nullptr, plan,
        [](const PlanCounts& counts) {
            return QStringLiteral("%1 files and %2 folders will be renamed.")
                .arg(counts.files)
                .arg(counts.folders);
        },
        settingsServices);
    dialog.show();
    while (dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    Settle(dialog.View());
    const double shownSeconds = SecondsSince(start);
    const double residentShown = ResidentMemoryMegabytes();

    dialog.View()->setFocus();
    start = std::chrono::steady_clock::now();
    Key(dialog.View(), Qt::Key_End, Qt::ControlModifier);
    Settle(dialog.View());
    const double endSeconds = SecondsSince(start);
    const int lastRow = dialog.View()->currentIndex().row();

    // A filter typed key by key, a key every KeyInterval seconds, as a fast typist types:
    // each key abandons the pass the key before started, until the last.
    PlanModel& model = dialog.Model();
    const QString typed = QStringLiteral("track 0993");
    constexpr double kKeyInterval = 0.1;
    std::chrono::steady_clock::time_point keyTime;
    double passSeconds = -1;
    QObject::connect(&model, &PlanModel::FilterFinished,
                     [&] { passSeconds = SecondsSince(keyTime); });
    StallWatch watch;
    dialog.FilterField()->setFocus();
    Settle(dialog.View());
    struct KeyFigures {
        double own;  // the key's own handling: its first slice included
        double worstStall;
        double worstCpu;
        double passSeconds;  // -1 when the next key abandoned the pass
        int rows;
    };
    std::vector<KeyFigures> keys;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const bool last = i + 1 == typed.size();
        passSeconds = -1;
        watch.Reset();
        keyTime = std::chrono::steady_clock::now();
        const QChar c = typed[i];
        const auto pressed = std::chrono::steady_clock::now();
        Key(dialog.FilterField(),
            c == u' ' ? static_cast<int>(Qt::Key_Space) : static_cast<int>(c.toUpper().unicode()),
            Qt::NoModifier, QString(c));
        const double own = SecondsSince(pressed);
        RunEventLoop(last ? 60.0 : kKeyInterval, [&] { return last && !model.IsFiltering(); });
        if (last) RunEventLoop(0.02);  // the list painted with the last rows
        keys.push_back({own, watch.Worst(), watch.WorstCpu(), passSeconds, model.rowCount()});
    }
    const QString typedText = dialog.FilterField()->text();
    double worstKeyStall = 0;
    double worstKeyCpu = 0;
    for (const KeyFigures& key : keys) {
        worstKeyStall = std::max(worstKeyStall, key.worstStall);
        worstKeyCpu = std::max(worstKeyCpu, key.worstCpu);
    }

    // A filter given at once, its pass to the end with the event loop running, and its
    // clearing.
    dialog.FilterField()->clear();
    RunEventLoop(0.05);
    watch.Reset();
    keyTime = std::chrono::steady_clock::now();
    dialog.FilterField()->setText(QStringLiteral("track 0998"));
    RunEventLoop(60.0, [&] { return !model.IsFiltering(); });
    const double filterSeconds = SecondsSince(keyTime);
    const double filterStall = watch.Worst();
    const double filterCpu = watch.WorstCpu();
    const int matching = model.rowCount();
    const Stall clearStall = StallOf(watch, dialog.View(), [&] { dialog.FilterField()->clear(); });

    // The last folder of the renames, with its 999 files.
    int folderRow = model.rowCount() - 1;
    while (folderRow > 0 && !model.IsTickable(folderRow)) --folderRow;
    bool tickedOff = false;
    const Stall folderStall =
        StallOf(watch, dialog.View(), [&] { tickedOff = model.SetTicked({folderRow}, false); });
    const int filesLeft = model.Counts().files;

    // Untick shown under a filter, then during a filter pass (which it finishes first),
    // then Tick and Untick shown over every row.
    dialog.FilterField()->setText(QStringLiteral("track 09"));
    RunEventLoop(60.0, [&] { return !model.IsFiltering(); });
    const int filtered = model.rowCount();
    const Stall untickFilteredStall =
        StallOf(watch, dialog.View(), [&] { dialog.UntickShownButton()->click(); });
    // During a pass, the ticks wait for its end: the stall from the press to the list
    // painted after it.
    dialog.FilterField()->setText(QStringLiteral("track 08"));
    const int foundBefore = model.rowCount();
    watch.Reset();
    const auto pressed = std::chrono::steady_clock::now();
    const double pressedCpu = ThreadCpuSeconds();
    dialog.UntickShownButton()->click();
    const double pressSeconds = SecondsSince(pressed);
    const double pressCpu = ThreadCpuSeconds() - pressedCpu;
    RunEventLoop(60.0, [&] { return !model.IsFiltering(); });
    const double untickedAfter = SecondsSince(pressed);
    RunEventLoop(0.02);
    const Stall untickDuringPassStall{pressSeconds, pressCpu, watch.Worst(), watch.WorstCpu()};
    const int foundAfter = model.rowCount();
    const int tickedAfter = model.TickedShown();
    dialog.FilterField()->clear();
    RunEventLoop(0.05);
    const Stall tickAllStall =
        StallOf(watch, dialog.View(), [&] { dialog.TickShownButton()->click(); });
    const Stall untickAllStall =
        StallOf(watch, dialog.View(), [&] { dialog.UntickShownButton()->click(); });
    const int tickedAtEnd = model.TickedShown();

    const double residentAfter = ResidentMemoryMegabytes();
    const double peak = PeakMemoryMegabytes();
    const double perEntry = 1024.0 * 1024.0 / static_cast<double>(plan.entries.size());
    std::printf("plan of %zu entries (%d to rename)\n", plan.entries.size(), plan.report.renamed);
    // The stalls include any time the machine gave to other work meanwhile.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average:            %s\n", load.readLine(64).trimmed().constData());
    std::printf("created to shown:        %.3f s\n", shownSeconds);
    std::printf("Ctrl+End to row %d:  %.3f s\n", lastRow, endSeconds);
    std::printf("typed \"%s\" key by key, a key every %.0f ms:\n", qPrintable(typedText),
                kKeyInterval * 1000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyFigures& key = keys[i];
        std::printf("  %-13s worst stall %5.1f ms (%4.1f ms of CPU; the key itself %4.1f ms), ",
                    qPrintable(QStringLiteral("\"%1\":").arg(typedText.left(i + 1))),
                    key.worstStall * 1000, key.worstCpu * 1000, key.own * 1000);
        if (key.passSeconds >= 0)
            std::printf("pass ended in %.3f s (%d rows)\n", key.passSeconds, key.rows);
        else
            std::printf("pass abandoned by the next key (%d rows found)\n", key.rows);
    }
    std::printf("worst stall while typing:   %.1f ms (%.1f ms of CPU)\n", worstKeyStall * 1000,
                worstKeyCpu * 1000);
    std::printf(
        "filter pass (%d rows):     %.3f s to its end, worst stall %.1f ms (%.1f ms of CPU)\n",
        matching, filterSeconds, filterStall * 1000, filterCpu * 1000);
    const auto print = [](const QString& what, const Stall& stall) {
        std::printf(
            "%-28s worst stall %5.1f ms (%5.1f ms of CPU), its own handling %5.1f ms (%5.1f ms "
            "of CPU)\n",
            qPrintable(what + u':'), stall.worst * 1000, stall.worstCpu * 1000, stall.own * 1000,
            stall.ownCpu * 1000);
    };
    print(QStringLiteral("filter cleared"), clearStall);
    print(QStringLiteral("folder ticked off"), folderStall);
    std::printf("  (%s, %d files left)\n", tickedOff ? "done" : "refused", filesLeft);
    print(QStringLiteral("untick shown (%1 rows)").arg(filtered), untickFilteredStall);
    print(QStringLiteral("untick shown during a pass"), untickDuringPassStall);
    std::printf(
        "  (%d rows found at the press, %d at the end of the pass, %.3f s after the press, "
        "then %d ticked)\n",
        foundBefore, foundAfter, untickedAfter, tickedAfter);
    print(QStringLiteral("tick shown, every row"), tickAllStall);
    print(QStringLiteral("untick shown, every row"), untickAllStall);
    std::printf("  (%d ticked)\n", tickedAtEnd);
    std::printf(
        "memory added, resident:  %.1f MB when shown (%.1f bytes/entry), %.1f MB after "
        "(%.1f bytes/entry)\n",
        residentShown - residentBefore, (residentShown - residentBefore) * perEntry,
        residentAfter - residentBefore, (residentAfter - residentBefore) * perEntry);
    std::printf("memory added, peak:      %.1f MB (%.1f bytes/entry)\n", peak - residentBefore,
                (peak - residentBefore) * perEntry);
    return 0;
}
