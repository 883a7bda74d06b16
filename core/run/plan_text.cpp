// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/plan_text.h"

#include "core/text/catalogue.h"

namespace {

QString PlannedFailureLine(const RunPlan& plan, const PlannedEntry& entry, bool swedish,
                           const PathWriter& writePath) {
    const EntryOutcome outcome = OutcomeOf(plan, entry);
    return RenameLine(outcome.path, outcome.newPath, writePath) + QStringLiteral(": ") +
           PlannedFailureReason(plan, entry, swedish, writePath);
}

}  // namespace

QString PlannedFailureReason(const RunPlan& plan, const PlannedEntry& entry, bool swedish,
                             const PathWriter& writePath) {
    QString why;
    switch (entry.conflict) {
        case NameConflict::TakenInRun:
            why =
                entry.takenBy < 0 || static_cast<std::size_t>(entry.takenBy) >= plan.entries.size()
                    ? Tr(swedish, "Plan",
                         QT_TRANSLATE_NOOP("Plan", "refused, another entry takes that name first"))
                    : Tr(swedish, "Plan",
                         QT_TRANSLATE_NOOP("Plan", "refused, %1 takes that name first"))
                          .arg(writePath(
                              OutcomeOf(plan, plan.entries[static_cast<std::size_t>(entry.takenBy)])
                                  .path));
            break;
        case NameConflict::ExistsOnDisk:
            why = Tr(swedish, "Plan",
                     QT_TRANSLATE_NOOP("Plan", "refused, that name already exists on disk"));
            break;
        case NameConflict::None: {
            const RenameResult result = ResultOf(plan, entry);
            why = FailureReasonText(result.code, result.systemText,
                                    QString::fromUtf8(result.holder), swedish);
            break;
        }
    }
    return why;
}

QString RenameLine(const QString& oldPath, const QString& newPath, const PathWriter& writePath) {
    return writePath(oldPath) + QStringLiteral(" -> ") + writePath(newPath);
}

QStringList DescribePlan(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                         const RenameLineSink& renamed) {
    return DescribePlanPaths(
        plan, swedish, writePath,
        [&renamed, &writePath](const QString& oldPath, const QString& newPath) {
            renamed(RenameLine(oldPath, newPath, writePath));
        });
}

QStringList DescribePlanPaths(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                              const RenamePathsSink& renamed) {
    QStringList failures;
    // The report holds what the listing could not read first, then the renames.
    const std::size_t unread = plan.lists.problems.size();
    for (std::size_t i = 0; i < unread && i < plan.report.failures.size(); ++i) {
        const RunFailure& failure = plan.report.failures[i];
        failures.append(writePath(failure.path) + QStringLiteral(": ") +
                        FailureReasonText(failure, swedish));
    }
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.outcome == RenameOutcome::Renamed) {
            const EntryOutcome outcome = OutcomeOf(plan, entry);
            renamed(outcome.path, outcome.newPath);
        } else if (entry.outcome == RenameOutcome::Failed) {
            failures.append(PlannedFailureLine(plan, entry, swedish, writePath));
        }
    }
    return failures;
}
