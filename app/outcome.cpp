// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/outcome.h"

#include "core/run/plan_text.h"
#include "core/text/catalogue.h"
#include "core/tree/display_path.h"

namespace {

// Turns the end of a session into an Outcome: a severity, a sentence, notes, sums and details,
// worded for a message box or for the command line. DescribeOutcome picks the wording by the
// session's end and hands the figures to AddWorkDone when work was done, or to AddNothingToRename
// when the plan had nothing to do. Texts are looked up under the context "Session", the same one
// the QT_TRANSLATE markers give the extraction tool, so the two must stay alike. Sentence is
// applied to a text before its %1 is filled in, so that paths and error texts keep their own
// letters.
QString Text(bool swedish, const char* source) {
    return Tr(swedish, "Session", source);
}

// The count picks the plural form and fills the %n or %Ln of the text, so callers add no arg() for
// it.
QString Text(bool swedish, const char* source, int count) {
    return Tr(swedish, "Session", source, count);
}

// Sentence as Style writes it: as it is in a message box; on the command line as a
// message after the program's name, beginning in lower case and without its full stop.
QString Sentence(QString sentence, const OutcomeStyle& style) {
    // The check for an empty text also guards the access to the first character below.
    if (!style.commandLine || sentence.isEmpty()) return sentence;
    // Works on the text with its markers still in it: "The last run, in %1, is still going."
    // becomes "the last run, in %1, is still going". Done after arg(), it could change the first
    // letter of a folder's name or cut a full stop that belongs to it.
    sentence[0] = sentence[0].toLower();
    if (sentence.endsWith(u'.')) sentence.chop(1);
    return sentence;
}

// A style without a path function falls back to DisplayPath; calling an empty std::function would
// throw.
QString PathOf(const QString& path, const OutcomeStyle& style) {
    return style.path ? style.path(path) : DisplayPath(path);
}

// The locale decides on group separators: with the default C locale 1234 is written "1234", with
// an English one "1,234".
QString CountOf(int count, const OutcomeStyle& style) {
    return style.numbers.toString(count);
}

// Each failure of Failures with its reason.
QStringList FailureLines(const std::vector<RunFailure>& failures, const OutcomeStyle& style) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(failures.size()));
    for (const RunFailure& failure : failures) {
        // Joined with + rather than arg(), so a path that itself holds "%1" comes out as it is.
        // The lines keep the order of the failures.
        lines.append(PathOf(failure.path, style) + QStringLiteral(": ") +
                     FailureReasonText(failure, style.swedish));
    }
    return lines;
}

// The command line's line of sums; the sum of the names left to change only after a stop.
QString SumsLine(const OutcomeSums& sums, bool stopped, const OutcomeStyle& style) {
    const bool swedish = style.swedish;
    // Three sums for work that was not stopped, for example "Renamed: 3, unchanged: 10, failed:
    // 1."; the line does not pass through Sentence, so it keeps its capital and its full stop.
    if (!stopped) {
        return Text(swedish,
                    QT_TRANSLATE_NOOP("Session", "Renamed: %1, unchanged: %2, failed: %3."))
            .arg(CountOf(sums.renamed, style), CountOf(sums.unchanged, style),
                 CountOf(sums.failed, style));
    }
    return Text(swedish,
                QT_TRANSLATE_NOOP("Session",
                                  "Renamed: %1, unchanged: %2, failed: %3, left to change: %4."))
        .arg(CountOf(sums.renamed, style), CountOf(sums.unchanged, style),
             CountOf(sums.failed, style), CountOf(sums.leftToChange, style));
}

// The window's sentences of sums: none for work that went to its end without a failure;
// otherwise every sum that is not 0, and the names renamed and left to change after a stop.
QStringList SumsSentences(const OutcomeSums& sums, bool stopped, bool swedish) {
    QStringList sentences;
    // Names that needed no change do not by themselves bring out a sentence: with 5 renamed, 2
    // unchanged and 0 failed the list stays empty, while 1 failed gives all three sentences.
    if (!stopped && sums.failed == 0) return sentences;
    // After a stop both counts are told even when one is 0, since the sentence has a place for
    // each; without a stop a count of 0 renamed is left out.
    if (stopped) {
        // Each count has a plural of its own.
        const QString renamed =
            Text(swedish, QT_TRANSLATE_N_NOOP("Session", "%Ln name(s) renamed"), sums.renamed);
        const QString left =
            Text(swedish, QT_TRANSLATE_N_NOOP("Session", "%Ln left to change"), sums.leftToChange);
        // The two parts are already complete phrases with their numbers, and one arg() call puts
        // both in place.
        sentences.append(
            Text(swedish, QT_TRANSLATE_NOOP("Session", "The run was stopped: %1 and %2."))
                .arg(renamed, left));
    } else if (sums.renamed > 0) {
        sentences.append(
            Text(swedish, QT_TRANSLATE_N_NOOP("Session", "%Ln name(s) renamed."), sums.renamed));
    }
    if (sums.unchanged > 0) {
        sentences.append(Text(swedish,
                              QT_TRANSLATE_N_NOOP("Session", "%Ln name(s) needed no change."),
                              sums.unchanged));
    }
    if (sums.failed > 0) {
        sentences.append(Text(swedish,
                              QT_TRANSLATE_N_NOOP("Session", "%n name(s) could not be changed."),
                              sums.failed));
    }
    return sentences;
}

// The sums and failures of the work of Report.
void AddWorkDone(const RunReport& report, const OutcomeStyle& style, Outcome& outcome) {
    // Fills in the counts, sums and details and leaves severity, text and notes alone, so a caller
    // may set those before or after.
    outcome.counts = SumsOf(report);
    if (style.commandLine) {
        outcome.sums.append(SumsLine(outcome.counts, report.stopped, style));
    } else {
        outcome.sums = SumsSentences(outcome.counts, report.stopped, style.swedish);
    }
    outcome.details = FailureLines(report.failures, style);
}

// The sums of a plan that renames nothing, and what in it cannot be changed.
void AddNothingToRename(const RunPlan& plan, const OutcomeStyle& style, Outcome& outcome) {
    const bool swedish = style.swedish;
    // The figures come from the plan's own report, not from the report of the session's result,
    // since no renaming took place.
    outcome.counts = SumsOf(plan.report);
    if (style.commandLine) {
        // Passed as not stopped, so the sum of names left to change is not written.
        outcome.sums.append(SumsLine(outcome.counts, false, style));
        outcome.details = FailureLines(plan.report.failures, style);
        return;
    }
    // The window's sum speaks of failures alone; the text is empty for a count of 0, and then no
    // blank sentence is added.
    const QString failures = CannotBeChanged(outcome.counts.failed, swedish);
    if (!failures.isEmpty()) outcome.sums.append(failures);
    // Paths in the plan's lines are written in the front end's style; the text handed to the
    // second function is dropped.
    const QStringList lines = DescribePlan(
        plan, swedish, [&style](const QString& path) { return PathOf(path, style); },
        [](const QString&) {});
    // The heading is added only with lines to stand under it, so empty details mean that there is
    // nothing to list.
    if (!lines.isEmpty()) {
        outcome.details.append(Text(swedish, QT_TRANSLATE_NOOP("Session", "Cannot be changed:")));
        outcome.details += lines;
    }
}

}  // namespace

OutcomeSums SumsOf(const RunReport& report) {
    // The order follows the fields of OutcomeSums, where the names left come second: 4 renamed, 2
    // left, 1 unchanged and two failures give {4, 2, 1, 2}. The cast is needed because braces do
    // not allow a size to narrow to int.
    return {report.renamed, report.left, report.unchanged,
            static_cast<int>(report.failures.size())};
}

Outcome DescribeOutcome(const SessionResult& result, const OutcomeStyle& style) {
    const bool swedish = style.swedish;
    const bool commandLine = style.commandLine;
    const QString folder = PathOf(result.folder, style);
    Outcome outcome;
    // Sets severity and text together. An end that calls neither this nor sets a severity keeps
    // Severity::None and an empty text.
    const auto say = [&outcome](Severity severity, const QString& text) {
        outcome.severity = severity;
        outcome.text = text;
    };
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new SessionEnd that has no wording here.
    switch (result.end) {
        case SessionEnd::Done:
            outcome.severity = Severity::Done;
            // Both notes may be added for the same undo, this one first; neither changes the
            // severity, which stays Done.
            if (result.journalDamaged) {
                outcome.notes.append(Sentence(
                    Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                    "Part of the journal could not be read; the "
                                                    "names recorded in that part were not given "
                                                    "back.")),
                    style));
            }
            if (result.report.notGivenBack > 0) {
                outcome.notes.append(Sentence(
                    Text(swedish,
                         QT_TRANSLATE_N_NOOP("Session",
                                             "%n name(s) could not be given back: the run is "
                                             "partly undone, and the next undo tries them again."),
                         result.report.notGivenBack),
                    style));
            }
            AddWorkDone(result.report, style, outcome);
            break;
        case SessionEnd::JournalFailed:
            // The English text ends with %1, so Sentence finds no full stop to cut, and the error
            // is put in afterwards just as it was reported.
            say(Severity::Error,
                Sentence(Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                         "The journal could not be written, so "
                                                         "the run was stopped: %1")),
                         style)
                    .arg(result.journalError));
            // Names may have been renamed before the journal failed, so the sums and failures are
            // told along with the error.
            AddWorkDone(result.report, style, outcome);
            break;
        case SessionEnd::NothingToRename:
            outcome.severity = Severity::Information;
            // On the command line the text stays empty and the line of sums alone tells the
            // result.
            if (!commandLine) {
                outcome.text =
                    Text(swedish, QT_TRANSLATE_NOOP("Session", "Nothing will be renamed in %1."))
                        .arg(folder);
            }
            AddNothingToRename(result.plan, style, outcome);
            break;
        case SessionEnd::NoSuchFolder:
            say(Severity::Error,
                commandLine
                    ? Text(swedish, QT_TRANSLATE_NOOP("Session", "Specify an existing folder: %1"))
                          .arg(folder)
                    : Text(swedish, QT_TRANSLATE_NOOP("Session", "Specify an existing folder.")));
            break;
        case SessionEnd::RootFolder:
            // The command line's text is already in lower case and without a full stop, so it
            // needs no Sentence.
            say(Severity::Error,
                commandLine
                    ? Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                      "refusing to work on the root folder %1; "
                                                      "name a folder below it"))
                          .arg(folder)
                    : Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                      "The root folder / cannot be chosen. Choose "
                                                      "a folder below it.")));
            break;
        case SessionEnd::CannotAsk:
            // Only the command line can have no one to ask.
            say(Severity::Error,
                Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                "no terminal to ask for confirmation; pass --yes "
                                                "to rename without asking")));
            break;
        case SessionEnd::NoRunToUndo:
            say(Severity::Information,
                commandLine
                    ? Text(swedish, QT_TRANSLATE_NOOP("Session", "no run to undo"))
                    : Text(swedish, QT_TRANSLATE_NOOP("Session", "There is no run to undo.")));
            break;
        case SessionEnd::NotInterrupted:
            // The window offers only the undo of a run that did not finish, and says
            // nothing when there is none; the command line was asked for it.
            if (commandLine)
                say(Severity::Information,
                    Text(swedish, QT_TRANSLATE_NOOP("Session", "no run to undo")));
            break;
        case SessionEnd::AlreadyUndone:
            say(Severity::Information,
                Sentence(
                    Text(swedish, QT_TRANSLATE_NOOP(
                                      "Session", "The last run, in %1, has already been undone.")),
                    style)
                    .arg(folder));
            break;
        case SessionEnd::StillGoing:
            say(Severity::Information,
                Sentence(Text(swedish,
                              QT_TRANSLATE_NOOP("Session", "The last run, in %1, is still going.")),
                         style)
                    .arg(folder));
            break;
        case SessionEnd::FolderReplaced:
            // The English text begins with %1, so lowering its first character leaves it
            // unchanged; the folder, put in afterwards, keeps its capitals.
            say(Severity::Error,
                Sentence(Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                         "%1 is no longer the folder the last run "
                                                         "worked in; nothing was renamed.")),
                         style)
                    .arg(folder));
            break;
        case SessionEnd::FolderViaLink:
            say(Severity::Error,
                Sentence(Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                         "The journal of the last run does not "
                                                         "say which folder it worked in, and %1 "
                                                         "is reached through a link; nothing was "
                                                         "renamed.")),
                         style)
                    .arg(folder));
            break;
        case SessionEnd::UntrustedJournal:
            say(Severity::Error,
                Sentence(Text(swedish, QT_TRANSLATE_NOOP("Session",
                                                         "The journal of the last run, in %1, "
                                                         "holds a record that could lead outside "
                                                         "that folder; nothing was renamed.")),
                         style)
                    .arg(folder));
            break;
        case SessionEnd::ReadingStopped:
        case SessionEnd::AnsweredNo:
        case SessionEnd::NoJournal:  // the question about the journal has said why
            break;
    }
    // For the ends that only break, this is the Outcome as it was made: Severity::None with
    // nothing to show.
    return outcome;
}

QString StepName(WorkStep step, bool swedish) {
    switch (step) {
        case WorkStep::Reading:
            return Text(swedish, QT_TRANSLATE_NOOP("Session", "Reading"));
        case WorkStep::Files:
            return Text(swedish, QT_TRANSLATE_NOOP("Session", "Files"));
        case WorkStep::Folders:
            return Text(swedish, QT_TRANSLATE_NOOP("Session", "Folders"));
        case WorkStep::Undoing:
            return Text(swedish, QT_TRANSLATE_NOOP("Session", "Undoing"));
    }
    // Reached only by a value that is none of the enumerators; the name is then empty.
    return {};
}

QString UndoTakesRuns(const QString& runs, bool swedish) {
    // The number comes as text, already formatted by the caller, so this sentence has no plural
    // forms and suits more than one run.
    return Text(swedish, QT_TRANSLATE_NOOP("Session",
                                           "The undo takes %1 runs, newest first: older runs that "
                                           "did not finish, or left an entry under a temporary "
                                           "name, come after it."))
        .arg(runs);
}

QString CannotBeChanged(int count, bool swedish) {
    // Without this a count of 0 would give a sentence about 0 names; AddNothingToRename relies on
    // the empty text to leave the sum out.
    if (count == 0) return QString();
    return Text(swedish, QT_TRANSLATE_N_NOOP("Session", "%Ln name(s) cannot be changed."), count);
}
