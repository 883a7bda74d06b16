// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plan_text.h"

#include "core/catalogue.h"

namespace {

QString PlannedFailureLine(const PlannedEntry& entry, bool swedish, const PathWriter& writePath) {
    return RenameLine(entry.outcome.path, entry.outcome.newPath, writePath) + QStringLiteral(": ") +
           PlannedFailureReason(entry, swedish, writePath);
}

}  // namespace

// A name conflict decides the reason before the result is looked at; the result's code, system
// text and holder count only when there is no conflict.
QString PlannedFailureReason(const PlannedEntry& entry, bool swedish, const PathWriter& writePath) {
    const EntryOutcome& outcome = entry.outcome;
    QString why;
    switch (entry.conflict) {
        case NameConflict::TakenInRun:
            // The path that takes the name may be unknown, and then the sentence without a
            // placeholder is used. The path is filled in after Tr, which has to look up the text
            // with %1 still in it.
            why =
                entry.takenBy.isEmpty()
                    ? Tr(swedish, "Plan",
                         QT_TRANSLATE_NOOP("Plan", "refused, another entry takes that name first"))
                    : Tr(swedish, "Plan",
                         QT_TRANSLATE_NOOP("Plan", "refused, %1 takes that name first"))
                          .arg(writePath(entry.takenBy));
            break;
        case NameConflict::ExistsOnDisk:
            why = Tr(swedish, "Plan",
                     QT_TRANSLATE_NOOP("Plan", "refused, that name already exists on disk"));
            break;
        case NameConflict::None:
            why = FailureReasonText(outcome.result.code, outcome.result.systemText,
                                    QString::fromUtf8(outcome.result.holder), swedish);
            break;
    }
    return why;
}

QString RenameLine(const QString& oldPath, const QString& newPath, const PathWriter& writePath) {
    return writePath(oldPath) + QStringLiteral(" -> ") + writePath(newPath);
}

QStringList DescribePlan(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                         const RenameLineSink& renamed) {
    // The references captured here stay valid because DescribePlanPaths calls the sink only while
    // it runs and does not keep it.
    return DescribePlanPaths(
        plan, swedish, writePath,
        [&renamed, &writePath](const QString& oldPath, const QString& newPath) {
            renamed(RenameLine(oldPath, newPath, writePath));
        });
}

// Renames go to the sink one by one in the order of the plan, while failures are gathered and
// returned, so the sink has seen every rename before the caller gets the first failure.
QStringList DescribePlanPaths(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                              const RenamePathsSink& renamed) {
    QStringList failures;
    // The report holds what the listing could not read first, then the renames.
    const std::size_t unread = plan.lists.problems.size();
    // With 2 listing problems and 5 failures in the report, only failures 0 and 1 are written
    // here. Failed renames are taken from the entries below, which also know the conflict; reading
    // them here as well would show them twice.
    for (std::size_t i = 0; i < unread && i < plan.report.failures.size(); ++i) {
        const RunFailure& failure = plan.report.failures[i];
        failures.append(writePath(failure.path) + QStringLiteral(": ") +
                        FailureReasonText(failure, swedish));
    }
    for (const PlannedEntry& entry : plan.entries) {
        // An entry that is neither renamed nor failed, such as one whose name stays the same,
        // gives no line.
        if (entry.outcome.result.outcome == RenameOutcome::Renamed) {
            renamed(entry.outcome.path, entry.outcome.newPath);
        } else if (entry.outcome.result.outcome == RenameOutcome::Failed) {
            failures.append(PlannedFailureLine(entry, swedish, writePath));
        }
    }
    return failures;
}
