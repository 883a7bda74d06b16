// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run's plan as a table for the Confirm dialog: one row for each entry of the plan,
// the entries that will be renamed first in the run's order, then those that cannot
// change (refused, or already in the case) in the run's order, greyed and without a
// tick box, then what the listing could not read. Every cell is made from the plan when
// it is asked for; besides the plan, the model keeps a row number and a tick for each
// entry. The renames carry a tick box: unticked, the run leaves the entry alone, and a
// folder unticked takes everything below it with it. A filter's rows are found by a pass
// that works in slices of a few milliseconds from the event loop, so that the window
// answers while it goes.

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/front_end.h"
#include "app/plan_selection.h"

// What the ticks leave to the run: the ticked renames of files and of folders, and the
// names that cannot be changed in what is left.
struct PlanCounts {
    int files = 0;
    int folders = 0;
    int failures = 0;
    // The renames left half done by an interrupted run that the run finishes first.
    int secondNames = 0;
};

class PlanModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { FolderColumn, NameColumn, NewNameColumn, OutcomeColumn, ColumnCount };

    // Plan must outlive the model. Swedish chooses the language of the headers and the
    // outcomes.
    PlanModel(const RunPlan& plan, bool swedish, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The tick of a rename (Qt::CheckStateRole in the first column), as SetTicked.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The text of a cell, as shown.
    QString Text(int row, int column) const;

    // Shows only the rows of which a column holds Text, letter case ignored; the empty
    // text shows every row. The rows are found by a pass over every row, of which this
    // makes the first slice; the event loop makes the others, each appending the rows it
    // found after those shown, in the order of the rows. A new text abandons the pass
    // under way at once, unless ticks wait for it (SetShownTicked): then it finishes that
    // pass first, so that the ticks change on the rows they were asked for.
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }
    // Whether a filter pass is under way.
    bool IsFiltering() const { return next_ < order_.size(); }
    // Ends the filter pass under way, if one is, at once.
    void FinishFilter();
    // The most rows a slice of a filter pass looks at, beyond its time; 0 for no limit.
    void SetSliceRows(int rows) { sliceRows_ = rows; }

    // Whether the row's entry will be renamed, and whether it carries a tick box.
    bool IsTicked(int row) const;
    bool IsTickable(int row) const;
    // Ticks or unticks the renames of Rows; a folder takes every entry below it with it.
    // A rename below an unticked folder is not ticked: the folder keeps what is below it
    // as it is. True when a tick changed.
    bool SetTicked(const std::vector<int>& rows, bool ticked);
    // Ticks or unticks, as SetTicked, every row the filter shows, in one pass over the
    // selection. While a filter pass is under way, the ticks wait for it and change when
    // it ends (the last asked for, when asked again), on every row it shows: then, false.
    bool SetShownTicked(bool ticked);
    // Whether ticks wait for the filter pass under way.
    bool ShownTicksWaiting() const { return waitingTicks_.has_value(); }
    // Of the rows shown: how many carry a tick box, and how many of those are ticked.
    // While a filter pass is under way, of the rows it found so far.
    int TickableShown() const { return tickableShown_; }
    int TickedShown() const { return tickedShown_; }

    // What the ticks leave to the run.
    const PlanCounts& Counts() const { return counts_; }
    // One flag for each entry of the plan, true for those the run leaves out.
    std::vector<bool> LeftOut() const;

  Q_SIGNALS:
    // A filter pass has ended with its last row shown (not when a new text abandons it).
    void FilterFinished();

  private:
    // The plan's entries are the items 0 to entries-1, what the listing could not read
    // the items after them.
    bool IsEntry(int item) const { return item < static_cast<int>(plan_.entries.size()); }
    bool IsRename(int item) const;
    // The path of an item below the chosen folder, and the parts of it the columns show.
    QString RelativePath(int item) const;
    QStringView FolderPart(const QString& relative) const;
    QStringView NamePart(const QString& relative) const;
    QString NewName(int item) const;
    QString Outcome(int item) const;
    bool Matches(int item) const;
    // Looks at the rows of the filter pass under way, until Deadline when it is given,
    // and appends those that match.
    void FilterSlice(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Counts the change of the tick of the entry Item to Ticked.
    void Count(int item, bool ticked);
    // Ticks or unticks the entries Items, each a rename.
    bool SetItemsTicked(const std::vector<int>& items, bool ticked);
    // Whether Item has a row shown.
    bool IsShown(int item) const {
        return !filtered_ || shownItems_[static_cast<std::size_t>(item)];
    }
    // Counts the rows shown that carry a tick box, and those ticked.
    void CountShown();

    const RunPlan& plan_;
    bool swedish_;
    qsizetype rootLength_;             // the chosen folder with its final "/"
    std::vector<std::int32_t> order_;  // every item, in the order of the rows
    std::vector<std::int32_t> shown_;  // the items of the rows shown, when filtered
    bool filtered_ = false;
    std::vector<bool> shownItems_;  // one flag for each item, when filtered
    std::size_t next_ = 0;          // the place in order_ of the filter pass under way
    QTimer sliceTimer_;             // the filter pass's next slice
    int sliceRows_ = 0;
    std::optional<bool> waitingTicks_;  // what SetShownTicked asked of the pass under way
    // Whether the outcomes that most rows share match the filter.
    bool renamedMatches_ = false;
    bool unchangedMatches_ = false;
    int tickableShown_ = 0;
    int tickedShown_ = 0;
    PlanSelection selection_;  // the ticks, one for each entry
    QString filter_;
    PlanCounts counts_;
    mutable QString newName_;  // written over by each filter match
};
