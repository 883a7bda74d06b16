// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the Confirm dialog's plan list costs on a plan of 1,000,000 entries made in
// memory (1,000 folders of 999 files each, a few refused and a few already in the case):
// the time from creating the dialog to its list painted, to scroll to the end with
// Ctrl+End, of a filter pass and its clearing, of Untick shown under a filter and of Tick
// and Untick shown over every row, and the memory the dialog adds for
// each entry beyond the plan (resident and peak, from /proc/self/status).
//   plan_list_bench [ENTRIES]
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include "bench_tree.h"
#include "core/settings/settings.h"
#include "gui/confirm_plan.h"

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

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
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

    start = std::chrono::steady_clock::now();
    dialog.Model().SetFilter(QStringLiteral("track 0998"));
    Settle(dialog.View());
    const double filterSeconds = SecondsSince(start);
    const int matching = dialog.Model().rowCount();
    start = std::chrono::steady_clock::now();
    dialog.Model().SetFilter(QString());
    Settle(dialog.View());
    const double clearSeconds = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    // The last folder of the renames, with its 999 files.
    int folderRow = dialog.Model().rowCount() - 1;
    while (folderRow > 0 && !dialog.Model().IsTickable(folderRow)) --folderRow;
    const bool tickedOff = dialog.Model().SetTicked({folderRow}, false);
    Settle(dialog.View());
    const double folderSeconds = SecondsSince(start);
    const int filesLeft = dialog.Model().Counts().files;

    // Untick shown and Tick shown under a filter, then over every row.
    dialog.Model().SetFilter(QStringLiteral("track 09"));
    Settle(dialog.View());
    const int filtered = dialog.Model().rowCount();
    start = std::chrono::steady_clock::now();
    dialog.UntickShownButton()->click();
    Settle(dialog.View());
    const double untickFilteredSeconds = SecondsSince(start);
    dialog.Model().SetFilter(QString());
    Settle(dialog.View());
    start = std::chrono::steady_clock::now();
    dialog.TickShownButton()->click();
    Settle(dialog.View());
    const double tickAllSeconds = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    dialog.UntickShownButton()->click();
    Settle(dialog.View());
    const double untickAllSeconds = SecondsSince(start);
    const int tickedAtEnd = dialog.Model().TickedShown();

    const double residentAfter = ResidentMemoryMegabytes();
    const double peak = PeakMemoryMegabytes();
    const double perEntry = 1024.0 * 1024.0 / static_cast<double>(plan.entries.size());
    std::printf("plan of %zu entries (%d to rename)\n", plan.entries.size(), plan.report.renamed);
    std::printf("created to shown:        %.3f s\n", shownSeconds);
    std::printf("Ctrl+End to row %d:  %.3f s\n", lastRow, endSeconds);
    std::printf("filter pass (%d rows):   %.3f s, cleared in %.3f s\n", matching, filterSeconds,
                clearSeconds);
    std::printf("folder ticked off:       %.3f s (%s, %d files left)\n", folderSeconds,
                tickedOff ? "done" : "refused", filesLeft);
    std::printf("untick shown (%d rows):  %.3f s\n", filtered, untickFilteredSeconds);
    std::printf("tick shown, every row:   %.3f s, untick shown %.3f s (%d ticked)\n",
                tickAllSeconds, untickAllSeconds, tickedAtEnd);
    std::printf(
        "memory added, resident:  %.1f MB when shown (%.1f bytes/entry), %.1f MB after "
        "(%.1f bytes/entry)\n",
        residentShown - residentBefore, (residentShown - residentBefore) * perEntry,
        residentAfter - residentBefore, (residentAfter - residentBefore) * perEntry);
    std::printf("memory added, peak:      %.1f MB (%.1f bytes/entry)\n", peak - residentBefore,
                (peak - residentBefore) * perEntry);
    return 0;
}
