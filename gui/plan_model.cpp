// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/plan_model.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "core/run/plan_text.h"
#include "core/text/catalogue.h"
#include "core/text/names.h"
#include "core/text/path_separator.h"
#include "core/tree/display_path.h"

namespace {

// How long a slice of a filter pass looks at rows before the event loop has its turn,
// and how many rows it looks at between looks at the clock.
constexpr std::chrono::milliseconds kSliceTime(5);
// Counted from the start of order_, not of the slice: a slice that begins at place 300 first looks
// at the clock at 512.
constexpr std::size_t kRowsBetweenClockLooks = 256;

QString PlanText(bool swedish, const char* source) {
    return Tr(swedish, "Plan", source);
}

}  // namespace

// Fills order_ in three passes, so that without a filter a row number is an index into it. The
// counts start from the whole plan, and Count then adjusts them by one for each tick that changes.
// rootLength_ includes the separator: the folder "/home/a" gives 8, while "/", which already ends
// in one, gives 1.
PlanModel::PlanModel(const RunPlan& plan, bool swedish, QObject* parent)
    : QAbstractTableModel(parent),
      plan_(plan),
      swedish_(swedish),
      rootLength_(plan.folder.size() + (plan.folder.endsWith(kPathSeparator) ? 0 : 1)),
      selection_(plan) {
    const int entries = static_cast<int>(plan.entries.size());
    const int items = entries + static_cast<int>(plan.lists.problems.size());
    order_.reserve(static_cast<std::size_t>(items));
    for (int item = 0; item < entries; ++item) {
        if (IsRename(item)) {
            order_.push_back(item);
            ++(IsPlannedFolder(plan_, plan_.entries[static_cast<std::size_t>(item)])
                   ? counts_.folders
                   : counts_.files);
        }
    }
    for (int item = 0; item < entries; ++item) {
        if (!IsRename(item)) order_.push_back(item);
    }
    for (int item = entries; item < items; ++item) order_.push_back(item);
    counts_.failures = static_cast<int>(plan.report.failures.size());
    counts_.secondNames = plan.secondNames;
    // A place at the end of order_ means that no filter pass is under way.
    next_ = order_.size();
    CountShown();
    // An interval of 0 fires as soon as the event loop has handled what is waiting.
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this,
            [this] { FilterSlice(std::chrono::steady_clock::now() + kSliceTime); });
}

int PlanModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(filtered_ ? shown_.size() : order_.size());
}

int PlanModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

bool PlanModel::IsRename(int item) const {
    return IsEntry(item) &&
           plan_.entries[static_cast<std::size_t>(item)].outcome == RenameOutcome::Renamed;
}

QString PlanModel::RelativePath(int item) const {
    const QString path =
        IsEntry(item)
            ? ListedPath(plan_, plan_.entries[static_cast<std::size_t>(item)])
            : NameForDisplay(
                  plan_.lists.problems[static_cast<std::size_t>(item) - plan_.entries.size()].path);
    // A path that does not begin with the chosen folder is shown whole.
    if (path.size() <= rootLength_ || !path.startsWith(QStringView(plan_.folder))) return path;
    // With the folder "/home/a", "/home/a/b/c.txt" becomes "b/c.txt".
    return path.mid(rootLength_);
}

// The view points into Relative, so the caller must keep that string alive while using it; Text
// holds it in a local for this reason.
QStringView PlanModel::FolderPart(const QString& relative) const {
    // The search starts at the last character but one, to pass over a final separator: "b/c.txt"
    // splits into "b/" and "c.txt", "b/d/" into "b/" and "d/". Without a separator, last is -1 and
    // the folder part is empty. Shorter texts are kept out because a negative start counts from
    // the end in Qt.
    const qsizetype last =
        relative.size() < 2 ? -1 : relative.lastIndexOf(kPathSeparator, relative.size() - 2);
    return QStringView(relative).left(last + 1);
}

QStringView PlanModel::NamePart(const QString& relative) const {
    return QStringView(relative).mid(FolderPart(relative).size());
}

QString PlanModel::NewName(int item) const {
    if (!IsEntry(item)) return QString();
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(item)];
    QString name = PlannedNewName(plan_, entry);
    // The final separator marks a folder; Matches adds it too, so that the filter searches the
    // name as shown.
    if (IsPlannedFolder(plan_, entry)) name.append(kPathSeparator);
    return name;
}

QString PlanModel::Outcome(int item) const {
    // The problems come after the entries and have no place in the selection, so they must be
    // dealt with before IsTaken is asked.
    if (!IsEntry(item)) {
        const RunLists::Problem& problem =
            plan_.lists.problems[static_cast<std::size_t>(item) - plan_.entries.size()];
        return FailureReasonText(problem.code, problem.systemText, QString(), swedish_);
    }
    // Comes before the plan's own outcome, since an entry that is not taken stays as it is
    // whatever the plan says.
    if (!selection_.IsTaken(item))
        return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "left as it is"));
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(item)];
    switch (entry.outcome) {
        case RenameOutcome::Renamed:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "renamed"));
        case RenameOutcome::Unchanged:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "unchanged"));
        case RenameOutcome::Failed:
            break;
    }
    return PlannedFailureReason(plan_, entry, swedish_, DisplayPath);
}

QString PlanModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount()) return QString();
    const int item =
        filtered_ ? shown_[static_cast<std::size_t>(row)] : order_[static_cast<std::size_t>(row)];
    switch (column) {
        case FolderColumn: {
            const QString relative = RelativePath(item);
            return DisplayPath(FolderPart(relative).toString());
        }
        case NameColumn: {
            const QString relative = RelativePath(item);
            return DisplayPath(NamePart(relative).toString());
        }
        case NewNameColumn:
            return DisplayPath(NewName(item));
        case OutcomeColumn:
            return Outcome(item);
        default:
            return QString();
    }
}

QVariant PlanModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return Text(index.row(), index.column());
    // For other cells the role gets an invalid QVariant, which makes a view draw no tick box.
    if (role == Qt::CheckStateRole && index.column() == FolderColumn && IsTickable(index.row()))
        return IsTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
    // What cannot change is greyed, as disabled text is.
    if (role == Qt::ForegroundRole && !IsTickable(index.row()))
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    return {};
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case FolderColumn:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "Folder"));
        case NameColumn:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "Name now"));
        case NewNameColumn:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "New name"));
        case OutcomeColumn:
            return PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "Outcome"));
        default:
            return {};
    }
}

Qt::ItemFlags PlanModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every row can be reached, read and selected; only the renames can be ticked.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == FolderColumn && IsTickable(index.row())) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool PlanModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != FolderColumn)
        return false;
    // Any state other than Checked unticks. The result is false when no tick changed, so a view
    // learns that the edit had no effect.
    return SetTicked({index.row()}, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
}

bool PlanModel::IsTickable(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    return IsRename(filtered_ ? shown_[static_cast<std::size_t>(row)]
                              : order_[static_cast<std::size_t>(row)]);
}

bool PlanModel::IsTicked(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    const int item =
        filtered_ ? shown_[static_cast<std::size_t>(row)] : order_[static_cast<std::size_t>(row)];
    // The check on IsEntry keeps the problems, which have no tick, away from the selection.
    return IsEntry(item) && selection_.IsTaken(item);
}

// Called by the selection for an entry whose tick changed, which may be one below the folder that
// was clicked; so failures are counted too. Unticking a renamed folder with three renamed files
// and one failure below it takes 1 from folders, 3 from files and 1 from failures. Those counts
// cover the whole plan, tickedShown_ only the rows shown.
void PlanModel::Count(int item, bool ticked) {
    const int change = ticked ? 1 : -1;
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(item)];
    if (entry.outcome == RenameOutcome::Renamed) {
        (IsPlannedFolder(plan_, entry) ? counts_.folders : counts_.files) += change;
        if (IsShown(item)) tickedShown_ += change;
    } else if (entry.outcome == RenameOutcome::Failed) {
        counts_.failures += change;
    }
}

bool PlanModel::SetTicked(const std::vector<int>& rows, bool ticked) {
    // Rows are turned into items first, because the selection knows entries by their place in the
    // plan, not by their row.
    std::vector<int> items;
    items.reserve(rows.size());
    for (const int row : rows) {
        if (!IsTickable(row)) continue;
        items.push_back(filtered_ ? shown_[static_cast<std::size_t>(row)]
                                  : order_[static_cast<std::size_t>(row)]);
    }
    return SetItemsTicked(items, ticked);
}

bool PlanModel::SetShownTicked(bool ticked) {
    // What the filter shows, whole: the rows a pass under way has still to find too.
    if (IsFiltering()) {
        // Only remembered here; FilterSlice carries it out when the pass reaches its last row.
        waitingTicks_ = ticked;
        return false;
    }
    std::vector<int> items;
    items.reserve(static_cast<std::size_t>(tickableShown_));
    for (const std::int32_t item : filtered_ ? shown_ : order_) {
        if (IsRename(item)) items.push_back(item);
    }
    return SetItemsTicked(items, ticked);
}

bool PlanModel::SetItemsTicked(const std::vector<int>& items, bool ticked) {
    const bool changed =
        selection_.Set(items, ticked, [this, ticked](int item) { Count(item, ticked); });
    // An empty table has no corner indexes to name. The foreground role is not among those sent,
    // since a tick never changes whether a row is tickable.
    if (changed && rowCount() > 0) {
        // The ticks and the outcomes of any row may have changed.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                           {Qt::CheckStateRole, Qt::DisplayRole, Qt::ToolTipRole});
    }
    return changed;
}

std::vector<bool> PlanModel::LeftOut() const {
    return selection_.LeftOut();
}

// Tries the texts that are cheapest to get first, and makes the outcome text only when no other
// column matched and no shared answer applies.
bool PlanModel::Matches(int item) const {
    const auto holds = [this](QStringView text) {
        return text.contains(QStringView(filter_), Qt::CaseInsensitive);
    };
    if (IsEntry(item)) {
        const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(item)];
        // The folder and the name as the columns split them, read where the lists hold
        // them: a filter pass builds no path.
        qsizetype index = 0;
        const PathList* list = ListedIn(plan_, entry, &index);
        // Without a list to read from, the path is built as for the cells.
        if (list == nullptr) return holds(RelativePath(item)) || holds(Outcome(item));
        // The length is checked below because sliced, unlike mid, requires its position to lie
        // within the view.
        QStringView folder = list->FolderPath(list->FolderOf(index));
        if (folder.size() >= rootLength_ && folder.startsWith(QStringView(plan_.folder)))
            folder = folder.sliced(rootLength_);
        if (holds(folder) || holds(list->Tail(index).sliced(1))) return true;
        const bool isFolder = list->IsFolder(index);
        // Writes into newName_, a member, so that its buffer can be used again from row to row.
        // Matches is const but changes it, so two calls must not run at once.
        if (CaseChangedNameInto(list->Name(index), plan_.mode, isFolder, &newName_, plan_.part)) {
            if (isFolder) newName_.append(kPathSeparator);
            if (holds(newName_)) return true;
        }
        // The outcomes that most rows share are matched once for all of them.
        if (selection_.IsTaken(item)) {
            // Holds only for entries that are taken: the others show "left as it is", which these
            // flags say nothing about.
            if (entry.outcome == RenameOutcome::Renamed) return renamedMatches_;
            if (entry.outcome == RenameOutcome::Unchanged) return unchangedMatches_;
        }
        return holds(Outcome(item));
    }
    const QString relative = RelativePath(item);
    return holds(relative) || holds(Outcome(item));
}

// Counts afresh for when the set of rows changes all at once; otherwise FilterSlice and Count keep
// both numbers up to date step by step.
void PlanModel::CountShown() {
    tickableShown_ = 0;
    tickedShown_ = 0;
    for (const std::int32_t item : filtered_ ? shown_ : order_) {
        if (!IsRename(item)) continue;
        ++tickableShown_;
        if (selection_.IsTaken(item)) ++tickedShown_;
    }
}

void PlanModel::SetFilter(const QString& text) {
    if (text == filter_) return;
    // Must come before filter_ and shown_ change, as the ticks belong to the rows of the old
    // filter.
    if (waitingTicks_) FinishFilter();
    // The pass under way, if any, is abandoned with its rows.
    sliceTimer_.stop();
    // rowCount depends on filtered_ and shown_, so views must be told before either changes.
    beginResetModel();
    filter_ = text;
    filtered_ = !text.isEmpty();
    shown_.clear();
    // Indexed by item, not by row; order_ holds every item once, so its size is the number of
    // items.
    shownItems_.assign(filtered_ ? order_.size() : 0, false);
    next_ = filtered_ ? 0 : order_.size();
    if (filtered_) {
        // Worked out once for each filter, as Matches would otherwise translate and search the
        // same word for row after row.
        renamedMatches_ = PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "renamed"))
                              .contains(filter_, Qt::CaseInsensitive);
        unchangedMatches_ = PlanText(swedish_, QT_TRANSLATE_NOOP("Plan", "unchanged"))
                                .contains(filter_, Qt::CaseInsensitive);
        tickableShown_ = 0;
        tickedShown_ = 0;
    } else {
        // clear keeps the memory, which an unfiltered table has no use for.
        shown_.shrink_to_fit();
        CountShown();
    }
    endResetModel();
    if (!filtered_) return;
    // Runs after endResetModel, since a slice announces inserted rows and that must not happen
    // inside a reset. A short plan is finished here and never starts the timer.
    FilterSlice(std::chrono::steady_clock::now() + kSliceTime);
    if (IsFiltering()) sliceTimer_.start();
}

void PlanModel::FinishFilter() {
    // Without a deadline the slice has neither a time limit nor a row limit, so the pass ends
    // within this call.
    if (IsFiltering()) FilterSlice(std::nullopt);
}

void PlanModel::FilterSlice(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // With a limit of 100 rows, a slice at place 250 of 1000 ends at 350; without a limit only the
    // clock stops it.
    const std::size_t end =
        deadline && sliceRows_ > 0
            ? std::min(order_.size(), next_ + static_cast<std::size_t>(sliceRows_))
            : order_.size();
    std::vector<std::int32_t> found;
    while (next_ < end) {
        // The place moves on before the test, so a slice that breaks off leaves next_ at the first
        // row not yet looked at.
        const std::int32_t item = order_[next_++];
        if (Matches(item)) found.push_back(item);
        // The clock is read after rows have been looked at, so even a slice that starts late gets
        // further.
        if (deadline && next_ % kRowsBetweenClockLooks == 0 &&
            std::chrono::steady_clock::now() >= *deadline)
            break;
    }
    // The rows go in as one batch, with one announcement to the views. With none found, the last
    // row would come before the first, which beginInsertRows does not allow.
    if (!found.empty()) {
        const int first = static_cast<int>(shown_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(found.size()) - 1);
        for (const std::int32_t item : found) {
            shown_.push_back(item);
            // From here on Count includes the item in tickedShown_.
            shownItems_[static_cast<std::size_t>(item)] = true;
            if (!IsRename(item)) continue;
            ++tickableShown_;
            if (selection_.IsTaken(item)) ++tickedShown_;
        }
        endInsertRows();
    }
    if (IsFiltering()) return;
    // FinishFilter also ends a pass here, while the timer may still be running.
    sliceTimer_.stop();
    shown_.shrink_to_fit();
    if (waitingTicks_) {
        const bool ticked = *waitingTicks_;
        // The request is cleared before it is carried out. IsFiltering is false by now, so
        // SetShownTicked changes the ticks instead of waiting again.
        waitingTicks_.reset();
        SetShownTicked(ticked);
    }
    // Sent last, so that listeners find the waiting ticks already changed and counted.
    Q_EMIT FilterFinished();
}
