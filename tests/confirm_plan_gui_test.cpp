// SPDX-License-Identifier: GPL-3.0-or-later
// The Confirm dialog's plan list: the rows, the filter, the ticks and the keys, on plans
// of real temporary trees, and the run through the window doing exactly the ticked rows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "gui/confirm_plan.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "memory_file_system.h"
#include "message_box_recorder.h"
#include "platform/services.h"
#include "state_folder.h"
#include "test_tree.h"
#include "window_work.h"

namespace {

// A lower-case run over: two files and two folders to rename, a file whose new name is
// taken on disk, and two files already in lower case.
const QStringList kTree = {"Music/",    "Music/Song.MP3", "Music/Live/", "Music/Live/Take.MP3",
                           "Notes.TXT", "notes.txt",      "plain.txt"};

class ConfirmPlan : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_TRUE(settings_.isValid());
        savedOverride_ = SettingsPathOverride();
        SetSettingsPathOverride(settings_.filePath("nomtide.INI"));
        SetStartupEnvironment({"/ENGLISH"}, 1033);
        MakeTree(temp_.path(), kTree);
    }
    void TearDown() override {
        SetConfirmPlanPresenter(nullptr);
        SetSettingsPathOverride(savedOverride_);
    }

    // A plan of 1,234 files to rename: /chosen/File0.TXT to File1233.TXT.
    static RunPlan ManyFilesPlan() {
        MemoryFileSystem disk;
        for (int i = 0; i < 1234; ++i) disk.Add(QStringLiteral("/chosen/File%1.TXT").arg(i));
        RunRequest request;
        request.mode = CaseMode::Lower;
        request.folder = QStringLiteral("/chosen");
        return PlanCaseChange(request, disk, SystemEnvironment(), SystemThreads());
    }

    RunPlan Plan() const {
        RunRequest request;
        request.mode = CaseMode::Lower;
        request.folder = temp_.path();
        request.recursive = true;
        return PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
    }

    // The names of the rows shown, in their order.
    static QStringList Names(const PlanModel& model) {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.Text(row, PlanModel::NameColumn));
        return names;
    }
    static int RowOf(const PlanModel& model, const QString& name) {
        return static_cast<int>(Names(model).indexOf(name));
    }
    // Selects the rows of Names in the dialog's list.
    static void Select(ConfirmPlanDialog& dialog, const QStringList& names) {
        QItemSelectionModel* selection = dialog.View()->selectionModel();
        selection->clearSelection();
        for (const QString& name : names) {
            const int row = RowOf(dialog.Model(), name);
            ASSERT_GE(row, 0) << name.toStdString();
            selection->select(dialog.Model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static void Show(ConfirmPlanDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    QTemporaryDir temp_;
    QTemporaryDir settings_;
    QString savedOverride_;
};

// The rows: the renames first, ticked, then what cannot change, greyed and without a box;
// each with its folder below the chosen one, its name now, its new name and its outcome.
TEST_F(ConfirmPlan, RowsShowTheRenamesFirstThenWhatCannotChange) {
    const RunPlan plan = Plan();
    const PlanModel model(plan, false);
    ASSERT_EQ(7, model.rowCount());
    QStringList rows = MessageBoxRecorder::Rows(model);
    // The renames, in the run's order: the files, then the folders.
    EXPECT_EQ((QStringList{"Music/Live/ | Take.MP3 | take.mp3 | renamed",
                           "Music/ | Song.MP3 | song.mp3 | renamed", " | Music/ | music/ | renamed",
                           "Music/ | Live/ | live/ | renamed"}),
              rows.mid(0, 4))
        << rows.join('\n').toStdString();
    EXPECT_EQ((std::set<QString>{" | Notes.TXT | notes.txt | refused, that name already exists "
                                 "on disk",
                                 " | notes.txt | notes.txt | unchanged",
                                 " | plain.txt | plain.txt | unchanged"}),
              std::set<QString>(rows.begin() + 4, rows.end()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const bool rename = row < 4;
        EXPECT_EQ(rename, model.IsTickable(row)) << row;
        EXPECT_EQ(rename, model.flags(model.index(row, 0)).testFlag(Qt::ItemIsUserCheckable))
            << row;
        EXPECT_NE(rename, model.data(model.index(row, 1), Qt::ForegroundRole).isValid()) << row;
        EXPECT_EQ(rename ? QVariant(Qt::Checked) : QVariant(),
                  model.data(model.index(row, 0), Qt::CheckStateRole))
            << row;
    }
    EXPECT_EQ(2, model.Counts().files);
    EXPECT_EQ(2, model.Counts().folders);
    EXPECT_EQ(1, model.Counts().failures);
    EXPECT_EQ(QStringLiteral("Name now"), model.headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ(QStringLiteral("Nytt namn"),
              PlanModel(plan, true).headerData(2, Qt::Horizontal).toString());
}

// The renames the folders refuse are foreseen like a name taken: greyed and without a
// box, each with the system's reason, and counted with the failures.
TEST_F(ConfirmPlan, RenamesInAFolderThatMayNotBeWrittenShowTheSystemsReason) {
    MemoryFileSystem disk;
    for (const QString& entry : kTree) disk.Add(QStringLiteral("/chosen/") + entry);
    disk.Find("/chosen/Music")->unwritable = true;
    RunRequest request;
    request.mode = CaseMode::Lower;
    request.folder = QStringLiteral("/chosen");
    request.recursive = true;
    const RunPlan plan = PlanCaseChange(request, disk, SystemEnvironment(), SystemThreads());
    const PlanModel model(plan, false);

    const QStringList rows = MessageBoxRecorder::Rows(model);
    ASSERT_EQ(7, rows.size());
    // Music itself is in the chosen folder, which may be written; Live's own entries too.
    EXPECT_EQ((QStringList{"Music/Live/ | Take.MP3 | take.mp3 | renamed",
                           " | Music/ | music/ | renamed"}),
              rows.mid(0, 2))
        << rows.join('\n').toStdString();
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    EXPECT_EQ((std::set<QString>{
                  "Music/ | Song.MP3 | song.mp3 | " + denied, "Music/ | Live/ | live/ | " + denied,
                  " | Notes.TXT | notes.txt | refused, that name already exists "
                  "on disk",
                  " | notes.txt | notes.txt | unchanged", " | plain.txt | plain.txt | unchanged"}),
              std::set<QString>(rows.begin() + 2, rows.end()));
    for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(row < 2, model.IsTickable(row));
    EXPECT_EQ(3, model.Counts().failures);
}

// The filter narrows the rows by any column, letter case ignored, and keeps the ticks.
TEST_F(ConfirmPlan, FilterNarrowsTheRowsByAnyColumn) {
    const RunPlan plan = Plan();
    PlanModel model(plan, false);
    ASSERT_TRUE(model.SetTicked({RowOf(model, "Song.MP3")}, false));
    const struct {
        const char* filter;
        std::set<QString> names;
    } cases[] = {
        {"live", {"Take.MP3", "Live/"}},            // a folder, a name, a new name
        {"music/live/", {"Take.MP3"}},              // the folder column
        {"SONG", {"Song.MP3"}},                     // the name now
        {"take.mp3", {"Take.MP3"}},                 // the new name
        {".mp3", {"Take.MP3", "Song.MP3"}},         //
        {"exists on disk", {"Notes.TXT"}},          // the reason
        {"unchanged", {"notes.txt", "plain.txt"}},  // the outcome
        {"left as it is", {"Song.MP3"}},            // a row ticked off
        {"zzz", {}},                                //
        {"", {"Take.MP3", "Song.MP3", "Music/", "Live/", "Notes.TXT", "notes.txt", "plain.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        model.SetFilter(QString::fromUtf8(c.filter));
        model.FinishFilter();
        const QStringList names = Names(model);
        EXPECT_EQ(c.names, std::set<QString>(names.begin(), names.end()));
        EXPECT_EQ(c.names.size(), static_cast<std::size_t>(names.size()));
    }
    // The ticks are those of the entries, whatever the filter shows.
    model.SetFilter("mp3");
    model.FinishFilter();
    EXPECT_FALSE(model.IsTicked(RowOf(model, "Song.MP3")));
    EXPECT_TRUE(model.IsTicked(RowOf(model, "Take.MP3")));
    model.SetFilter(QString());
    EXPECT_FALSE(model.IsTicked(RowOf(model, "Song.MP3")));
    EXPECT_EQ(1, model.Counts().files);
}

// A folder unticked unticks everything below it, and nothing below it can be ticked while
// it is; ticked again, it ticks everything below it. The counts follow, failures too.
TEST_F(ConfirmPlan, AFolderTakesEverythingBelowItWithIt) {
    // A refusal below the folder.
    MakeTree(temp_.path(), {"Music/Live/Solo.MP3", "Music/Live/solo.mp3"});
    const RunPlan plan = Plan();
    PlanModel model(plan, false);
    const int failures = model.Counts().failures;
    ASSERT_TRUE(
        model.setData(model.index(RowOf(model, "Music/"), 0), Qt::Unchecked, Qt::CheckStateRole));
    for (const char* name : {"Music/", "Live/", "Take.MP3", "Song.MP3"})
        EXPECT_FALSE(model.IsTicked(RowOf(model, name))) << name;
    EXPECT_EQ(0, model.Counts().files);
    EXPECT_EQ(0, model.Counts().folders);
    EXPECT_EQ(failures - 1, model.Counts().failures);  // Solo.MP3's refusal is left out too
    EXPECT_EQ(QStringLiteral("left as it is"),
              model.Text(RowOf(model, "Solo.MP3"), PlanModel::OutcomeColumn));
    EXPECT_FALSE(model.SetTicked({RowOf(model, "Take.MP3")}, true));
    EXPECT_FALSE(model.IsTicked(RowOf(model, "Take.MP3")));
    EXPECT_TRUE(model.SetTicked({RowOf(model, "Music/")}, true));
    for (const char* name : {"Music/", "Live/", "Take.MP3", "Song.MP3"})
        EXPECT_TRUE(model.IsTicked(RowOf(model, name))) << name;
    EXPECT_EQ(failures, model.Counts().failures);
    const std::vector<bool> none = model.LeftOut();
    EXPECT_EQ(std::vector<bool>(plan.entries.size(), false), none);
}

// Space ticks or unticks the selected rows, the summary line and Yes follow the ticks,
// Ctrl+F goes to the filter, Enter there goes to the list without answering, and Esc
// answers No. The list and the filter carry their names for assistive tools.
TEST_F(ConfirmPlan, KeysTicksAndSummary) {
    const RunPlan plan = Plan();
    ConfirmPlanDialog dialog(
        nullptr, plan,
        [](const PlanCounts& counts) {
            return QStringLiteral("%1 %2 %3")
                .arg(counts.files)
                .arg(counts.folders)
                .arg(counts.failures);
        },
        SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    Show(dialog);
    EXPECT_EQ(QStringLiteral("Plan"), dialog.View()->accessibleName());
    EXPECT_EQ(QStringLiteral("Filter"), dialog.FilterField()->accessibleName());
    EXPECT_EQ(QStringLiteral("2 2 1"), dialog.Summary()->text());
    EXPECT_EQ(dialog.YesButton(), QApplication::focusWidget());
    EXPECT_TRUE(dialog.YesButton()->isDefault());

    dialog.View()->setFocus();
    Select(dialog, {"Song.MP3", "Take.MP3", "plain.txt"});
    QTest::keyClick(dialog.View(), Qt::Key_Space);
    EXPECT_FALSE(dialog.Model().IsTicked(RowOf(dialog.Model(), "Song.MP3")));
    EXPECT_FALSE(dialog.Model().IsTicked(RowOf(dialog.Model(), "Take.MP3")));
    EXPECT_EQ(QStringLiteral("0 2 1"), dialog.Summary()->text());
    // A selection in part unticked is ticked whole; a folder ticks what is below it.
    Select(dialog, {"Song.MP3", "Music/"});
    QTest::keyClick(dialog.View(), Qt::Key_Space);
    EXPECT_EQ(QStringLiteral("2 2 1"), dialog.Summary()->text());
    QTest::keyClick(dialog.View(), Qt::Key_Space);
    EXPECT_EQ(QStringLiteral("0 0 1"), dialog.Summary()->text());  // Music/ takes Take.MP3
    EXPECT_FALSE(dialog.YesButton()->isEnabled());
    QTest::keyClick(dialog.View(), Qt::Key_Space);
    EXPECT_EQ(QStringLiteral("2 2 1"), dialog.Summary()->text());
    EXPECT_TRUE(dialog.YesButton()->isEnabled());

    QTest::keyClick(dialog.View(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialog.FilterField(), QApplication::focusWidget());
    QTest::keyClicks(dialog.FilterField(), "song");
    dialog.Model().FinishFilter();
    EXPECT_EQ(1, dialog.Model().rowCount());
    QTest::keyClick(dialog.FilterField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.View(), QApplication::focusWidget());
    QTest::keyClick(dialog.View(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

// Tick shown and Untick shown act on every row the filter shows, and only on those, by
// button or from the list's context menu; a folder still takes what is below it. The count
// of the rows shown and of those ticked follows the filter and the ticks.
TEST_F(ConfirmPlan, TickAndUntickShownActOnTheFilteredRows) {
    const RunPlan plan = Plan();
    ConfirmPlanDialog dialog(nullptr, plan, {},
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    Show(dialog);
    PlanModel& model = dialog.Model();
    QLabel* count = dialog.ShownCount();
    EXPECT_EQ(QStringLiteral("7 shown, 4 ticked"), count->text());
    EXPECT_FALSE(dialog.TickShownButton()->isEnabled());

    QTest::keyClicks(dialog.FilterField(), ".mp3");
    model.FinishFilter();
    EXPECT_EQ(QStringLiteral("2 shown, 2 ticked"), count->text());
    dialog.UntickShownButton()->click();
    EXPECT_EQ(QStringLiteral("2 shown, 0 ticked"), count->text());
    EXPECT_FALSE(dialog.UntickShownButton()->isEnabled());
    EXPECT_TRUE(dialog.TickShownButton()->isEnabled());
    dialog.FilterField()->clear();
    EXPECT_EQ(QStringLiteral("7 shown, 2 ticked"), count->text());
    for (const char* name : {"Music/", "Live/"}) EXPECT_TRUE(model.IsTicked(RowOf(model, name)));
    EXPECT_EQ(0, model.Counts().files);

    // From the context menu: a folder shown takes what is below it, shown or not.
    QTest::keyClicks(dialog.FilterField(), "live/");
    model.FinishFilter();
    EXPECT_EQ((QStringList{"Take.MP3", "Live/"}), Names(model));
    const QList<QAction*> menu = dialog.View()->actions();
    ASSERT_EQ(2, menu.size());
    EXPECT_EQ(dialog.TickShownButton()->text(), menu[0]->text());
    menu[0]->trigger();
    EXPECT_EQ(QStringLiteral("2 shown, 2 ticked"), count->text());
    menu[1]->trigger();
    EXPECT_EQ(QStringLiteral("2 shown, 0 ticked"), count->text());
    // What is below a folder ticked off cannot be ticked by itself.
    dialog.FilterField()->setText("take");
    dialog.TickShownButton()->click();
    EXPECT_EQ(QStringLiteral("1 shown, 0 ticked"), count->text());
    dialog.FilterField()->setText("music");
    model.FinishFilter();
    EXPECT_EQ(QStringLiteral("4 shown, 1 ticked"), count->text());  // Music/ alone

    // The unticked file outside the filter is left as it was; the folder ticks its own.
    dialog.TickShownButton()->click();
    dialog.FilterField()->clear();
    EXPECT_EQ(QStringLiteral("7 shown, 4 ticked"), count->text());
    EXPECT_EQ(std::vector<bool>(plan.entries.size(), false), model.LeftOut());

    // Alt and the underlined letter press the buttons (which answer a moment later).
    dialog.View()->setFocus();
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([count] { return count->text() == "7 shown, 0 ticked"; }));
    EXPECT_FALSE(dialog.YesButton()->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([count] { return count->text() == "7 shown, 4 ticked"; }));
}

// The counts are written as the interface's language writes numbers, in its words.
TEST_F(ConfirmPlan, CountsFollowTheLanguage) {
    const RunPlan plan = ManyFilesPlan();
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        ConfirmPlanDialog dialog(nullptr, plan, {},
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        dialog.FilterField()->setText("file1");  // File1, File10-19, File100-199, File1000-1233
        dialog.UntickShownButton()->click();
        dialog.FilterField()->clear();
        EXPECT_EQ(swedish ? QStringLiteral("1\u00A0234 visas, 889 markerade")
                          : QStringLiteral("1,234 shown, 889 ticked"),
                  dialog.ShownCount()->text());
        EXPECT_EQ(swedish ? QStringLiteral("Markera visade") : QStringLiteral("Tick shown"),
                  dialog.TickShownButton()->text().remove(u'&'));
        EXPECT_EQ(swedish ? QStringLiteral("Avmarkera visade") : QStringLiteral("Untick shown"),
                  dialog.UntickShownButton()->text().remove(u'&'));
    }
}

// A filter pass looks at the rows in slices from the event loop, each appending what it
// found. A new text abandons the pass under way: the rows of the old text are gone, the
// old pass ends unannounced, and the new one ends with the rows and order of a pass made
// in one go.
TEST_F(ConfirmPlan, ANewTextAbandonsTheFilterPassUnderWay) {
    const RunPlan plan = ManyFilesPlan();
    PlanModel whole(plan, false);
    const QStringList all = Names(whole);
    whole.SetFilter("file123");
    whole.FinishFilter();
    ASSERT_EQ(5, whole.rowCount());  // File123, File1230 to File1233

    PlanModel model(plan, false);
    model.SetSliceRows(100);
    QSignalSpy finished(&model, &PlanModel::FilterFinished);
    std::vector<int> shown;  // the rows shown after each slice
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&] { shown.push_back(model.rowCount()); });
    model.SetFilter("file12");
    ASSERT_TRUE(model.IsFiltering());
    // Only the first slice's rows so far: those of the first 100 rows that match.
    const QStringList first = all.mid(0, 100).filter("file12", Qt::CaseInsensitive);
    EXPECT_EQ(first, Names(model));
    model.SetFilter("file123");
    EXPECT_EQ(all.mid(0, 100).filter("file123", Qt::CaseInsensitive), Names(model));
    ASSERT_TRUE(finished.wait());
    EXPECT_FALSE(model.IsFiltering());
    EXPECT_EQ(Names(whole), Names(model));
    QApplication::processEvents();
    EXPECT_EQ(1, finished.count());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(5, shown.back());
}

// While a pass is under way the count says how many rows it found so far, in the
// interface's language, and both Tick shown and Untick shown may be pressed; once it
// ends, the count and the buttons are those of the rows shown. Enter in the filter
// before a row is found makes the first row found the list's current one.
TEST_F(ConfirmPlan, TheCountSaysWhileTheFilterIsStillLooking) {
    const RunPlan plan = ManyFilesPlan();
    for (const bool swedish : {false, true}) {
        SCOPED_TRACE(swedish);
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        ConfirmPlanDialog dialog(nullptr, plan, {},
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        PlanModel& model = dialog.Model();
        model.SetSliceRows(100);
        QSignalSpy finished(&model, &PlanModel::FilterFinished);
        dialog.FilterField()->setText("file1");  // File1, File10-19, File100-199, File1000-1233
        ASSERT_TRUE(model.IsFiltering());
        ASSERT_LT(model.rowCount(), 345);
        const QString found = QString::number(model.rowCount());
        EXPECT_EQ(swedish ? found + " hittade hittills, " + found + " markerade"
                          : found + " found so far, " + found + " ticked",
                  dialog.ShownCount()->text());
        EXPECT_TRUE(dialog.TickShownButton()->isEnabled());
        EXPECT_TRUE(dialog.UntickShownButton()->isEnabled());
        ASSERT_TRUE(finished.wait());
        EXPECT_EQ(swedish ? QStringLiteral("345 visas, 345 markerade")
                          : QStringLiteral("345 shown, 345 ticked"),
                  dialog.ShownCount()->text());
        EXPECT_FALSE(dialog.TickShownButton()->isEnabled());
        EXPECT_TRUE(dialog.UntickShownButton()->isEnabled());
    }

    SetStartupEnvironment({"/ENGLISH"}, 1033);
    ConfirmPlanDialog dialog(nullptr, plan, {},
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    Show(dialog);
    dialog.Model().SetSliceRows(100);
    QSignalSpy finished(&dialog.Model(), &PlanModel::FilterFinished);
    dialog.FilterField()->setFocus();
    QTest::keyClicks(dialog.FilterField(), "file999");
    ASSERT_EQ(0, dialog.Model().rowCount());
    ASSERT_TRUE(dialog.Model().IsFiltering());
    QTest::keyClick(dialog.FilterField(), Qt::Key_Return);
    EXPECT_EQ(dialog.View(), QApplication::focusWidget());
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(0, dialog.View()->currentIndex().row());
    EXPECT_EQ(QStringLiteral("File999.TXT"),
              dialog.Model().Text(dialog.View()->currentIndex().row(), PlanModel::NameColumn));
}

// Tick shown and Untick shown during a pass wait for its end and act on every row the
// filter shows, not only on those found so far, Yes waiting with them; a new key while
// they wait lets the pass end first, and they act on the rows of the text they were
// pressed for. Space acts on the rows selected, which stay where they are while the pass
// appends.
TEST_F(ConfirmPlan, TickShownDuringAFilterPassActsOnEveryRowOfTheFilter) {
    const RunPlan plan = ManyFilesPlan();
    ConfirmPlanDialog dialog(nullptr, plan, {},
                             SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    Show(dialog);
    PlanModel& model = dialog.Model();
    model.SetSliceRows(100);
    QSignalSpy finished(&model, &PlanModel::FilterFinished);

    dialog.FilterField()->setText("file1");
    ASSERT_TRUE(model.IsFiltering());
    ASSERT_LT(model.rowCount(), 345);
    const QString found = QString::number(model.rowCount());
    dialog.UntickShownButton()->click();
    EXPECT_TRUE(model.IsFiltering());
    EXPECT_TRUE(model.ShownTicksWaiting());
    EXPECT_EQ(found + " found so far, " + found + " ticked", dialog.ShownCount()->text());
    EXPECT_FALSE(dialog.YesButton()->isEnabled());
    ASSERT_TRUE(finished.wait());
    EXPECT_FALSE(model.ShownTicksWaiting());
    EXPECT_EQ(QStringLiteral("345 shown, 0 ticked"), dialog.ShownCount()->text());
    EXPECT_TRUE(dialog.YesButton()->isEnabled());  // the other 889 files
    dialog.TickShownButton()->click();
    EXPECT_EQ(QStringLiteral("345 shown, 345 ticked"), dialog.ShownCount()->text());

    // Untick shown on "file1", then a key before its pass ended.
    dialog.FilterField()->clear();
    dialog.FilterField()->setText("file1");
    ASSERT_TRUE(model.IsFiltering());
    dialog.UntickShownButton()->click();
    dialog.FilterField()->setText("file");  // every row
    EXPECT_FALSE(model.ShownTicksWaiting());
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(QStringLiteral("1,234 shown, 889 ticked"), dialog.ShownCount()->text());
    dialog.TickShownButton()->click();
    EXPECT_EQ(QStringLiteral("1,234 shown, 1,234 ticked"), dialog.ShownCount()->text());

    dialog.FilterField()->setText("file10");  // File10, File100-109, File1000-1099
    ASSERT_TRUE(model.IsFiltering());
    ASSERT_GT(model.rowCount(), 0);
    const QString name = model.Text(0, PlanModel::NameColumn);
    dialog.View()->setFocus();
    Select(dialog, {name});
    QTest::keyClick(dialog.View(), Qt::Key_Space);
    EXPECT_TRUE(model.IsFiltering());
    ASSERT_TRUE(finished.wait());
    EXPECT_EQ(name, model.Text(0, PlanModel::NameColumn));
    EXPECT_FALSE(model.IsTicked(0));
    EXPECT_EQ(QStringLiteral("111 shown, 110 ticked"), dialog.ShownCount()->text());
    dialog.FilterField()->clear();
    EXPECT_EQ(QStringLiteral("1,234 shown, 1,233 ticked"), dialog.ShownCount()->text());
}

// Yes given while Untick shown waits for the filter leaves out every row of the filter.
TEST_F(ConfirmPlan, AnAnswerWhileTicksWaitForTheFilterTakesThem) {
    const RunPlan plan = ManyFilesPlan();
    SetConfirmPlanPresenter([](ConfirmPlanDialog& dialog) {
        dialog.Model().SetSliceRows(100);
        dialog.FilterField()->setText("file1");
        dialog.UntickShownButton()->click();
        EXPECT_TRUE(dialog.Model().ShownTicksWaiting());
        return true;
    });
    std::vector<bool> leftOut;
    ASSERT_TRUE(AskConfirmPlan(nullptr, plan, {}, &leftOut,
                               SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    ASSERT_EQ(plan.entries.size(), leftOut.size());
    EXPECT_EQ(345, std::count(leftOut.begin(), leftOut.end(), true));
}

// The letters of Yes and No answer from the list as they do in a message box, and the
// names follow the interface's language.
TEST_F(ConfirmPlan, LettersAnswerAndNamesFollowTheLanguage) {
    const RunPlan plan = Plan();
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        ConfirmPlanDialog dialog(nullptr, plan, {},
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        EXPECT_EQ(QStringLiteral("Plan"), dialog.View()->accessibleName());
        EXPECT_EQ(swedish ? QStringLiteral("Filtrera") : QStringLiteral("Filter"),
                  dialog.FilterField()->accessibleName());
        EXPECT_EQ(swedish ? QStringLiteral("Bekräfta") : QStringLiteral("Confirm"),
                  dialog.windowTitle());
        EXPECT_EQ(swedish ? QStringLiteral("Fortsätta?") : QStringLiteral("Continue?"),
                  dialog.Question()->text());
        Show(dialog);
        const QKeySequence yes = QKeySequence::mnemonic(dialog.YesButton()->text());
        ASSERT_FALSE(yes.isEmpty());
        dialog.View()->setFocus();
        QTest::keyClick(dialog.View(), static_cast<Qt::Key>(yes[0].key()));
        QTRY_VERIFY(!dialog.isVisible());
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    }
}

// The dialog opens at the size it was last left at.
TEST_F(ConfirmPlan, SizeIsKeptInTheSettings) {
    const RunPlan plan = Plan();
    {
        ConfirmPlanDialog dialog(nullptr, plan, {},
                                 SettingsServices{SystemSettingsStore(), SystemEnvironment()});
        Show(dialog);
        dialog.resize(700, 480);
        dialog.NoButton()->click();
    }
    EXPECT_EQ(700, ReadIniInteger(kConfirmSection, kWidthKey, 0, QString(),
                                  SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    EXPECT_EQ(480, ReadIniInteger(kConfirmSection, kHeightKey, 0, QString(),
                                  SettingsServices{SystemSettingsStore(), SystemEnvironment()}));
    ConfirmPlanDialog again(nullptr, plan, {},
                            SettingsServices{SystemSettingsStore(), SystemEnvironment()});
    EXPECT_EQ(QSize(700, 480), again.size());
}

// Through the window: Yes renames exactly the ticked rows. A file ticked off keeps its
// name, a folder ticked off keeps its name and everything below it, and everything else
// is renamed; the summary line follows the ticks, and the journal holds only what ran.
TEST_F(ConfirmPlan, TheWindowRunsExactlyTheTickedRows) {
    const QString d = temp_.path();
    const struct {
        const char* name;
        QStringList untick;
        QString summary;
        QStringList after;
        int renamed;
        QString filter = {};  // when given, what the filter shows is unticked
    } cases[] = {
        {"a file",
         {"Song.MP3"},
         "1 file and 2 folders will be renamed in Lower case in " + d +
             ". 1 name cannot be changed.",
         {"Notes.TXT", "music/", "music/Song.MP3", "music/live/", "music/live/take.mp3",
          "notes.txt", "plain.txt"},
         3},
        {"a folder",
         {"Live/"},
         "1 file and 1 folder will be renamed in Lower case in " + d +
             ". 1 name cannot be changed.",
         {"Notes.TXT", "music/", "music/Live/", "music/Live/Take.MP3", "music/song.mp3",
          "notes.txt", "plain.txt"},
         2},
        {"what a filter shows",
         {},
         "2 folders will be renamed in Lower case in " + d + ". 1 name cannot be changed.",
         {"Notes.TXT", "music/", "music/Song.MP3", "music/live/", "music/live/Take.MP3",
          "notes.txt", "plain.txt"},
         2,
         ".MP3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStateFolder state;
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        MakeTree(d, kTree);
        TfrmMain window{SystemServices()};
        window.txtFolder->setText(d);
        window.cbRecursive->setChecked(true);
        window.rgCase->SetItemIndex(1);
        MessageBoxRecorder boxes;
        QString summary;
        boxes.onPlan = [&](ConfirmPlanDialog& dialog) {
            Show(dialog);
            if (!c.filter.isEmpty()) {
                QTest::keyClicks(dialog.FilterField(), c.filter);
                dialog.UntickShownButton()->click();
                dialog.FilterField()->clear();
            }
            dialog.View()->setFocus();
            Select(dialog, c.untick);
            if (!c.untick.isEmpty()) QTest::keyClick(dialog.View(), Qt::Key_Space);
            // A file below a folder ticked off cannot be ticked on its own.
            if (c.untick.contains("Live/")) {
                Select(dialog, {"Take.MP3"});
                QTest::keyClick(dialog.View(), Qt::Key_Space);
                EXPECT_FALSE(dialog.Model().IsTicked(RowOf(dialog.Model(), "Take.MP3")));
            }
            summary = dialog.Summary()->text();
        };
        ASSERT_TRUE(AwaitWork(window, [&window] { window.btnRun->click(); }));
        EXPECT_EQ(c.summary, summary);
        EXPECT_EQ(c.after, Tree(d));
        ASSERT_EQ(2u, boxes.boxes.size());
        // The sums count only what ran: notes.txt and plain.txt needed no change.
        EXPECT_EQ(
            QStringLiteral("Done!\n\n%1 names were renamed.\n2 names needed no change.\n1 name "
                           "could not be changed.")
                .arg(c.renamed),
            boxes.boxes[1].text);
        // The undo gives back only what ran.
        boxes.AnswerYes(false);
        ASSERT_TRUE(AwaitWork(window, [&window] { window.mnuMainFileUndo->trigger(); }));
        ASSERT_EQ(3u, boxes.boxes.size());
        EXPECT_EQ(QStringLiteral("%1 names get their old names back.").arg(c.renamed),
                  boxes.boxes[2].informative);
    }
}

}  // namespace
