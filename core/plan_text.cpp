#include "core/plan_text.h"

#include <utility>
#include <vector>

#include "core/text.h"

namespace {

// The start of Path up to and including the separator before its last component.
QString FolderPart(const QString& path) {
    const qsizetype end = path.endsWith(u'/') ? path.size() - 2 : path.size() - 1;
    return path.left(path.lastIndexOf(u'/', end) + 1);
}

QString PlannedRenameLine(const PathsOnDisk& paths, const EntryOutcome& outcome,
                          const PathWriter& writePath) {
    return RenameLine(paths.Now(outcome.path), paths.After(outcome.path, outcome.newPath),
                      writePath);
}

QString PlannedFailureLine(const PathsOnDisk& paths, const PlannedEntry& entry, bool swedish,
                           const PathWriter& writePath) {
    const EntryOutcome& outcome = entry.outcome;
    QString why;
    switch (entry.conflict) {
        case NameConflict::TakenInRun:
            why =
                entry.takenBy.isEmpty()
                    ? Choose(swedish, QStringLiteral("vägras, en annan post får det namnet först"),
                             QStringLiteral("refused, another entry takes that name first"))
                    : Choose(swedish, QStringLiteral("vägras, %1 får det namnet först"),
                             QStringLiteral("refused, %1 takes that name first"))
                          .arg(writePath(entry.takenBy));
            break;
        case NameConflict::ExistsOnDisk:
            why = Choose(swedish, QStringLiteral("vägras, namnet finns redan på disken"),
                         QStringLiteral("refused, that name already exists on disk"));
            break;
        case NameConflict::None:
            why = FailureReasonText(outcome.result.reason, swedish);
            break;
    }
    return PlannedRenameLine(paths, outcome, writePath) + QStringLiteral(": ") + why;
}

}  // namespace

QString PathsOnDisk::Now(const QString& listed) const {
    if (folders_.isEmpty()) return listed;
    qsizetype end = listed.size() - (listed.endsWith(u'/') ? 2 : 1);
    for (qsizetype slash; end > 0 && (slash = listed.lastIndexOf(u'/', end)) >= 0;
         end = slash - 1) {
        const auto found = folders_.constFind(listed.left(slash + 1));
        if (found != folders_.constEnd()) return *found + listed.mid(slash + 1);
    }
    return listed;
}

QString PathsOnDisk::After(const QString& listed, const QString& newPath) const {
    const QString now = Now(listed);
    return FolderPart(now) + newPath.mid(FolderPart(newPath).size());
}

void PathsOnDisk::Renamed(const QString& listed, const QString& newPath) {
    if (listed.endsWith(u'/')) folders_.insert(listed, After(listed, newPath));
}

QString RenameLine(const QString& oldPath, const QString& newPath, const PathWriter& writePath) {
    return writePath(oldPath) + QStringLiteral(" -> ") + writePath(newPath);
}

PlanText DescribePlan(const RunPlan& plan, bool swedish, const PathWriter& writePath) {
    PlanText text;
    PathsOnDisk paths;
    std::vector<std::pair<QString, QString>> failed;  // (listed path, line)
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.outcome.result.outcome == RenameOutcome::Renamed) {
            text.renames.append(PlannedRenameLine(paths, entry.outcome, writePath));
            paths.Renamed(entry.outcome.path, entry.outcome.newPath);
        } else if (entry.outcome.result.outcome == RenameOutcome::Failed) {
            failed.emplace_back(entry.outcome.path,
                                PlannedFailureLine(paths, entry, swedish, writePath));
        }
    }
    // The report holds the failed renames in their order, with what the listing could
    // not read between them.
    std::size_t next = 0;
    for (const RunFailure& failure : plan.report.failures) {
        if (next < failed.size() && failed[next].first == failure.path) {
            text.failures.append(failed[next++].second);
        } else {
            text.failures.append(writePath(paths.Now(failure.path)) + QStringLiteral(": ") +
                                 FailureReasonText(failure.reason, swedish));
        }
    }
    return text;
}
