// SPDX-License-Identifier: GPL-3.0-or-later
// What the user reads of a session's end, in the window's words and the command line's:
// the severity, the sentences, the sums and the failures, for each way a session ends.

#include <gtest/gtest.h>

#include "app/outcome.h"
#include "cli/command_line.h"
#include "core/tree/display_path.h"
#include "memory_environment.h"
#include "memory_file_system.h"
#include "printers.h"

namespace {

// Checks the texts that DescribeOutcome makes from a session's result, in the window's style and
// in the command line's. Results are mostly put together by hand: Ended sets how the session
// ended, Worked adds the counts and WithFailure adds a failed name. Shown then flattens an outcome
// into one list, so that a table row can hold all that the user reads. The test of an empty plan
// instead runs the real planner over a file system in memory.
OutcomeStyle WindowStyle(bool swedish = false) {
    return {swedish, false, DisplayPath, QLocale(swedish ? QLocale::Swedish : QLocale::English)};
}

// Numbers keep the English form even with Swedish messages, unlike in the window's style, whose
// locale follows the language. CliPath puts a path with a blank in quotes, as the row for "/d/My
// Photos" shows.
OutcomeStyle CommandLineStyle(bool swedish = false) {
    return {swedish, true, CliPath, QLocale(QLocale::English)};
}

SessionResult Ended(SessionEnd end, const QString& folder = "/d") {
    SessionResult result;
    result.end = end;
    result.folder = folder;
    return result;
}

// The counts come in the order renamed, unchanged, stopped, left: Worked(2, 1, true, 3) is a run
// stopped after two renames and one name that needed none, with three still to change. The folder
// is the default of Ended, "/d".
SessionResult Worked(int renamed, int unchanged, bool stopped = false, int left = 0,
                     SessionEnd end = SessionEnd::Done) {
    SessionResult result = Ended(end);
    result.report.renamed = renamed;
    result.report.unchanged = unchanged;
    result.report.stopped = stopped;
    result.report.left = left;
    return result;
}

// Works on a copy and returns it, so calls can be nested. No counter is set beside the entry: the
// number of failures shown follows from the length of this list.
SessionResult WithFailure(SessionResult result) {
    result.report.failures.push_back({"/d/a.TXT", FailureCode::Taken, QString(), "/d/a.txt"});
    return result;
}

// What a front end shows of an outcome, as one list to compare: the severity, the text,
// then the notes and the sums.
QStringList Shown(const Outcome& outcome) {
    // Indexed by the value of the severity, so the words must stand in the order of its
    // enumerators; a new enumerator needs its word at the same place.
    static const char* const kSeverities[] = {"none", "information", "done", "error"};
    // The text is always the second element, even when empty, so a row without a main sentence has
    // "" there.
    return QStringList{kSeverities[static_cast<int>(outcome.severity)], outcome.text} +
           outcome.notes + outcome.sums;
}

TEST(DescribeOutcome, EachEndInTheWordsOfEachFrontEnd) {
    // These three results need fields that the helpers do not set, so they are prepared before the
    // table.
    SessionResult damaged = Worked(3, 1, true, 2);
    damaged.journalDamaged = true;
    // The reason ends up inside the main sentence, after its colon, and the sums of the work done
    // before the stop still follow.
    SessionResult journalFailed = Worked(5, 0, true, 2, SessionEnd::JournalFailed);
    journalFailed.journalError = "No space left on device";
    // The one name not given back is also the one in the failure list. It therefore shows twice:
    // in the note about the partial undo and in the sum of failures.
    SessionResult partlyUndone = WithFailure(Worked(7, 0));
    partlyUndone.report.notGivenBack = 1;
    // Each row gives one result and the lists expected from both styles. The window writes
    // sentences, leaves out counts that are zero, except the renamed names of a stopped run, and
    // says nothing more for a full run without failures. The command line puts all sums on one
    // line, zeros included, and adds the names left to change for a stopped run. The pair of forms
    // also covers number: "1 name needed" but "2 names needed", "1 was left" but "3 were left".
    const struct {
        const char* name;
        SessionResult result;
        QStringList window;
        QStringList commandLine;
    } cases[] = {
        // A run that went to its end without a failure: the plain Done box.
        {"done", Worked(3, 1), {"done", ""}, {"done", "", "Renamed: 3, unchanged: 1, failed: 0."}},
        {"stopped",
         Worked(2, 1, true, 3),
         {"done", "", "The run was stopped: 2 names were renamed and 3 were left to change.",
          "1 name needed no change."},
         {"done", "", "Renamed: 2, unchanged: 1, failed: 0, left to change: 3."}},
        {"stopped at once",
         Worked(0, 0, true, 1),
         {"done", "", "The run was stopped: 0 names were renamed and 1 was left to change."},
         {"done", "", "Renamed: 0, unchanged: 0, failed: 0, left to change: 1."}},
        {"failures",
         WithFailure(Worked(1, 2)),
         {"done", "", "1 name was renamed.", "2 names needed no change.",
          "1 name could not be changed."},
         {"done", "", "Renamed: 1, unchanged: 2, failed: 1."}},
        {"only failures",
         WithFailure(Worked(0, 0)),
         {"done", "", "1 name could not be changed."},
         {"done", "", "Renamed: 0, unchanged: 0, failed: 1."}},
        // An undo that could not give every name back says so before its sums.
        {"partly undone",
         partlyUndone,
         {"done", "",
          "1 name could not be given back: the run is partly undone, and the next undo tries it "
          "again.",
          "7 names were renamed.", "1 name could not be changed."},
         {"done", "",
          "1 name could not be given back: the run is partly undone, and the next undo tries it "
          "again",
          "Renamed: 7, unchanged: 0, failed: 1."}},
        {"large counts",
         Worked(70050, 1863, true, 28211),
         {"done", "",
          "The run was stopped: 70,050 names were renamed and 28,211 were left to change.",
          "1,863 names needed no change."},
         {"done", "", "Renamed: 70,050, unchanged: 1,863, failed: 0, left to change: 28,211."}},
        {"journal failed",
         journalFailed,
         {"error",
          "The journal could not be written, so the run was stopped: No space left on device",
          "The run was stopped: 5 names were renamed and 2 were left to change."},
         {"error",
          "the journal could not be written, so the run was stopped: No space left on device",
          "Renamed: 5, unchanged: 0, failed: 0, left to change: 2."}},
        {"damaged journal",
         damaged,
         {"done", "",
          "Part of the journal could not be read; the names recorded in that part were not given "
          "back.",
          "The run was stopped: 3 names were renamed and 2 were left to change.",
          "1 name needed no change."},
         {"done", "",
          "part of the journal could not be read; the names recorded in that part were not given "
          "back",
          "Renamed: 3, unchanged: 1, failed: 0, left to change: 2."}},
        {"no such folder",
         Ended(SessionEnd::NoSuchFolder, "/d/missing"),
         {"error", "Specify an existing folder."},
         {"error", "Specify an existing folder: /d/missing"}},
        {"root folder",
         Ended(SessionEnd::RootFolder, "/"),
         {"error", "The root folder / cannot be chosen. Choose a folder below it."},
         {"error", "refusing to work on the root folder /; name a folder below it"}},
        {"answered no", Ended(SessionEnd::AnsweredNo), {"none", ""}, {"none", ""}},
        {"reading stopped", Ended(SessionEnd::ReadingStopped), {"none", ""}, {"none", ""}},
        {"no journal", Ended(SessionEnd::NoJournal), {"none", ""}, {"none", ""}},
        {"cannot ask",
         Ended(SessionEnd::CannotAsk),
         {"error", "no terminal to ask for confirmation; pass --yes to rename without asking"},
         {"error", "no terminal to ask for confirmation; pass --yes to rename without asking"}},
        {"no run to undo",
         Ended(SessionEnd::NoRunToUndo, ""),
         {"information", "There is no run to undo."},
         {"information", "no run to undo"}},
        {"not interrupted",
         Ended(SessionEnd::NotInterrupted, ""),
         {"none", ""},
         {"information", "no run to undo"}},
        {"already undone",
         Ended(SessionEnd::AlreadyUndone, "/d/My Photos"),
         {"information", "The last run, in /d/My Photos, has already been undone."},
         {"information", "the last run, in \"/d/My Photos\", has already been undone"}},
        {"still going",
         Ended(SessionEnd::StillGoing),
         {"information", "The last run, in /d, is still going."},
         {"information", "the last run, in /d, is still going"}},
        // The folder keeps its own capitals and full stop.
        {"folder replaced",
         Ended(SessionEnd::FolderReplaced, "/Data."),
         {"error", "/Data. is no longer the folder the last run worked in; nothing was renamed."},
         {"error", "/Data. is no longer the folder the last run worked in; nothing was renamed"}},
        {"untrusted journal",
         Ended(SessionEnd::UntrustedJournal),
         {"error",
          "The journal of the last run, in /d, holds a record that could lead outside that "
          "folder; nothing was renamed."},
         {"error",
          "the journal of the last run, in /d, holds a record that could lead outside that "
          "folder; nothing was renamed"}},
        {"folder reached through a link",
         Ended(SessionEnd::FolderViaLink),
         {"error",
          "The journal of the last run does not say which folder it worked in, and /d is "
          "reached through a link; nothing was renamed."},
         {"error",
          "the journal of the last run does not say which folder it worked in, and /d is "
          "reached through a link; nothing was renamed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both styles describe the same result, so a difference between the two lists comes from
        // the style alone.
        EXPECT_EQ(c.window, Shown(DescribeOutcome(c.result, WindowStyle())));
        EXPECT_EQ(c.commandLine, Shown(DescribeOutcome(c.result, CommandLineStyle())));
    }
}

// The sums as numbers count every name the work took, and the failures are listed with
// their reasons, each path as its front end writes paths.
TEST(DescribeOutcome, SumsAndFailures) {
    SessionResult result = WithFailure(Worked(4, 2, true, 7));
    // No target and no further text are given: the sentence for a vanished name needs only its old
    // path.
    result.report.failures.push_back({"/d/two words/B", FailureCode::Vanished, {}, {}});
    for (const OutcomeStyle& style : {WindowStyle(), CommandLineStyle()}) {
        const Outcome outcome = DescribeOutcome(result, style);
        EXPECT_EQ(4, outcome.counts.renamed);
        EXPECT_EQ(7, outcome.counts.leftToChange);
        EXPECT_EQ(2, outcome.counts.unchanged);
        // One failure from WithFailure and one pushed above.
        EXPECT_EQ(2, outcome.counts.failed);
        // Of the target "/d/a.txt" the reason shows only the last part, a.txt. The second path
        // contains a blank, so its expected form is made with the style's own path function; the
        // first reads the same in both styles.
        EXPECT_EQ((QStringList{"/d/a.TXT: a different entry, a.txt, already has that name",
                               style.path("/d/two words/B") + ": no longer there"}),
                  outcome.details);
    }
}

// A plan that renames nothing: the window names the folder and lists what cannot be
// changed under its heading; the command line gives its sums and the failures.
TEST(DescribeOutcome, NothingToRename) {
    // The names "A.TXT" and "B.TXT" are already in upper case, while "a.txt" would have to become
    // "A.TXT", which is a different existing entry. That gives two unchanged names, one failure
    // and nothing to rename.
    MemoryFileSystem fs;
    fs.Add({"/d/A.TXT", "/d/a.txt", "/d/B.TXT"});
    SessionResult result = Ended(SessionEnd::NothingToRename);
    RunRequest request;
    request.mode = CaseMode::Upper;
    request.folder = "/d";
    result.plan = PlanCaseChange(request, fs, MemoryEnvironment(), SystemThreads());
    // The result claims that nothing is to be renamed, so the plan has to bear that out before its
    // description is worth checking.
    ASSERT_EQ(0, result.plan.report.renamed);

    const Outcome window = DescribeOutcome(result, WindowStyle());
    EXPECT_EQ(
        (QStringList{"information", "Nothing will be renamed in /d.", "1 name cannot be changed."}),
        Shown(window));
    // The heading and the single failure; fatal because both elements are read by index below.
    ASSERT_EQ(2, window.details.size());
    EXPECT_EQ("Cannot be changed:", window.details[0]);
    // The window shows the old and the new path of a planned change. Only the start of the line is
    // compared, so the wording of the reason is left open here.
    EXPECT_TRUE(window.details[1].startsWith("/d/a.txt -> /d/A.TXT: "))
        << window.details[1].toStdString();

    const Outcome commandLine = DescribeOutcome(result, CommandLineStyle());
    EXPECT_EQ((QStringList{"information", "", "Renamed: 0, unchanged: 2, failed: 1."}),
              Shown(commandLine));
    // The command line has no heading, so the failure is the only entry.
    ASSERT_EQ(1, commandLine.details.size());
    // Here the old path stands alone, without the arrow and the new name that the window's line
    // has.
    EXPECT_TRUE(commandLine.details[0].startsWith("/d/a.txt: "))
        << commandLine.details[0].toStdString();

    // With an empty plan there is nothing that cannot be changed, so the sentence counting such
    // names is absent.
    EXPECT_EQ((QStringList{"information", "Nothing will be renamed in /d."}),
              Shown(DescribeOutcome(Ended(SessionEnd::NothingToRename), WindowStyle())));
}

// In Swedish, with the counts written as the language writes them; the command line's
// messages begin in lower case there too.
TEST(DescribeOutcome, InSwedish) {
    // Formatted by QLocale so that the expected text has whatever space character the library puts
    // between the digit groups, which need not be an ordinary blank.
    const QString count = QLocale(QLocale::Swedish).toString(1204);  // "1 204"
    EXPECT_EQ(
        (QStringList{"done", "",
                     "Körningen stoppades: " + count + " namn byttes och 3 återstod att ändra.",
                     "1 namn behövde inte ändras."}),
        Shown(DescribeOutcome(Worked(1204, 1, true, 3), WindowStyle(true))));
    EXPECT_EQ((QStringList{"information", "senaste körningen, i /d, pågår ännu"}),
              Shown(DescribeOutcome(Ended(SessionEnd::StillGoing), CommandLineStyle(true))));
    // The sums keep their fixed pattern in Swedish: the three usual counts, zeros included, then
    // the names left because the run was stopped.
    EXPECT_EQ((QStringList{"done", "",
                           "Bytt namn: 2, oförändrade: 0, misslyckade: 0, kvar att "
                           "ändra: 5."}),
              Shown(DescribeOutcome(Worked(2, 0, true, 5), CommandLineStyle(true))));
    SessionResult partlyUndone = Worked(4, 0);
    // No failure is listed here, so the note must come from this count alone.
    partlyUndone.report.notGivenBack = 3;
    // Only the notes are compared; the sentence about the undo belongs to them and not to the
    // sums.
    EXPECT_EQ(DescribeOutcome(partlyUndone, WindowStyle(true)).notes,
              QStringList{"3 namn kunde inte ges tillbaka: körningen är delvis ångrad, och nästa "
                          "ångring försöker med dem igen."});
    // The flag picks the language, true for Swedish; one step is tried in each.
    EXPECT_EQ("Filer", StepName(WorkStep::Files, true));
    EXPECT_EQ("Reading", StepName(WorkStep::Reading, false));
}

}  // namespace
