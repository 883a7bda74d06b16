// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question before a run: the Confirm box's caption, "Continue?" and summary line
// with Yes and No, over the plan as a list the user can narrow with a filter and choose
// from with tick boxes, or tick and untick at once every row the filter shows, under the
// count of the rows shown and of those ticked (while the filter is still looking, of those
// found so far). The dialog can be resized, and keeps its size in the settings. Like the
// message boxes, it goes through a seam, so that tests can look into it, tick, filter and
// answer.

#include <QDialog>
#include <functional>
#include <vector>

#include "core/settings/settings.h"
#include "gui/plan_model.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The summary line for what the ticks leave to the run.
using PlanSummaryWriter = std::function<QString(const PlanCounts&)>;

class ConfirmPlanDialog : public QDialog {
  public:
    // Plan must outlive the dialog; its size is kept in the settings file that Settings
    // reach.
    ConfirmPlanDialog(QWidget* owner, const RunPlan& plan, PlanSummaryWriter summary,
                      const SettingsServices& settings);

    PlanModel& Model() { return *model_; }
    QLabel* Question() const { return question_; }
    QLabel* Summary() const { return summary_; }
    QLineEdit* FilterField() const { return filter_; }
    QTableView* View() const { return view_; }
    QPushButton* TickShownButton() const { return tickShown_; }
    QPushButton* UntickShownButton() const { return untickShown_; }
    QLabel* ShownCount() const { return shownCount_; }
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }

    // Ticks the selected rows that carry a tick box, or unticks them when all of them
    // are ticked, as Space does in the list.
    void ToggleSelectedRows();

    // Keeps the size in the settings, then answers.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void UpdateSummary();
    // Clicks Yes or No when Event is its letter, pressed without a modifier.
    bool ClickButtonOfKey(const QKeyEvent* event);

    bool swedish_;
    PlanModel* model_;
    PlanSummaryWriter summaryWriter_;
    SettingsServices settings_;
    QLabel* question_;
    QLabel* summary_;
    QLineEdit* filter_;
    QPushButton* tickShown_;
    QPushButton* untickShown_;
    QLabel* shownCount_;
    QAction* tickShownAction_;  // the buttons' choices in the list's context menu
    QAction* untickShownAction_;
    QTableView* view_;
    QPushButton* yes_;
    QPushButton* no_;
    // Enter left the filter before the pass under way found a row: the first it finds
    // becomes the list's current row.
    bool firstRowWhenFound_ = false;
};

// Shows the dialog and returns true when the user answered Yes.
using ConfirmPlanPresenter = std::function<bool(ConfirmPlanDialog&)>;

// Routes every Confirm dialog through Presenter, given the dialog made and not shown,
// until it is replaced; an empty presenter restores the real, modal dialog.
void SetConfirmPlanPresenter(ConfirmPlanPresenter presenter);

// Asks whether to run Plan, with Summary writing the summary line. True only when the
// user answered Yes; then LeftOut holds one flag for each of Plan.entries, true for
// each the user left out, or is left empty when none is. The dialog's size is kept in the
// settings file that Settings reach.
bool AskConfirmPlan(QWidget* owner, const RunPlan& plan, const PlanSummaryWriter& summary,
                    std::vector<bool>* leftOut, const SettingsServices& settings);
