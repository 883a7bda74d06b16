// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QDateTime>

#include "app/interrupted_run.h"
#include "app/outcome.h"
#include "app/run_history.h"
#include "app/run_request.h"
#include "app/sessions.h"
#include "core/run/plan_text.h"
#include "core/text/catalogue.h"
#include "core/text/text.h"
#include "core/tree/absolute_path.h"
#include "core/tree/display_path.h"
#include "core/tree/listing.h"

namespace {

const QString kProgram = QStringLiteral("nomtide-cli");

struct CliOptions {
    CaseMode mode = CaseMode::None;
    int modes = 0;
    bool recursive = false;
    bool files = false;
    bool folders = false;
    bool dryRun = false;
    bool yes = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool null = false;
    bool absolute = false;
    bool hidden = false;
    bool undo = false;
    bool history = false;
    bool nameOnly = false;
    bool extensionOnly = false;
    QStringList exclude;
    QStringList include;
    QStringList folders_;
    QString unknown;         // the first argument that is no option
    QString missingPattern;  // an option that wants a pattern and came last
};

// Sets the flag of a one-letter option; false when Letter is none.
bool SetShortOption(QChar letter, CliOptions& options) {
    switch (letter.unicode()) {
        case u'n':
            options.dryRun = true;
            return true;
        case u'r':
            options.recursive = true;
            return true;
        case u'y':
            options.yes = true;
            return true;
        case u'h':
            options.help = true;
            return true;
        case u'V':
            options.version = true;
            return true;
        case u'v':
            options.verbose = true;
            return true;
        default:
            return false;
    }
}

// Sets the flags of "-rn" and the like; false, setting none, when a letter is no option.
bool SetShortOptions(const QString& argument, CliOptions& options) {
    CliOptions set = options;
    for (qsizetype i = 1; i < argument.size(); ++i) {
        if (!SetShortOption(argument[i], set)) return false;
    }
    options = set;
    return true;
}

CliOptions ParseArguments(const QStringList& arguments) {
    CliOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            options.folders_.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--upper")) {
            options.mode = CaseMode::Upper;
            ++options.modes;
        } else if (argument == QLatin1String("--lower")) {
            options.mode = CaseMode::Lower;
            ++options.modes;
        } else if (argument == QLatin1String("--correct")) {
            options.mode = CaseMode::Correct;
            ++options.modes;
        } else if (!argument.startsWith(QLatin1String("--")) &&
                   SetShortOptions(argument, options)) {
            // one-letter options, alone or together: "-r", "-rn"
        } else if (argument == QLatin1String("--recursive")) {
            options.recursive = true;
        } else if (argument == QLatin1String("--files")) {
            options.files = true;
        } else if (argument == QLatin1String("--folders")) {
            options.folders = true;
        } else if (argument == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (argument == QLatin1String("--yes")) {
            options.yes = true;
        } else if (argument == QLatin1String("--help")) {
            options.help = true;
        } else if (argument == QLatin1String("--version")) {
            options.version = true;
        } else if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (argument == QLatin1String("--null")) {
            options.null = true;
        } else if (argument == QLatin1String("--absolute")) {
            options.absolute = true;
        } else if (argument == QLatin1String("--hidden")) {
            options.hidden = true;
        } else if (argument == QLatin1String("--undo")) {
            options.undo = true;
        } else if (argument == QLatin1String("--history")) {
            options.history = true;
        } else if (argument == QLatin1String("--name-only")) {
            options.nameOnly = true;
        } else if (argument == QLatin1String("--extension-only")) {
            options.extensionOnly = true;
        } else if (argument == QLatin1String("--exclude")) {
            if (i + 1 < arguments.size())
                options.exclude.append(arguments[++i]);
            else
                options.missingPattern = argument;
        } else if (argument.startsWith(QLatin1String("--exclude="))) {
            options.exclude.append(argument.sliced(qsizetype(sizeof "--exclude=") - 1));
        } else if (argument == QLatin1String("--include")) {
            if (i + 1 < arguments.size())
                options.include.append(arguments[++i]);
            else
                options.missingPattern = argument;
        } else if (argument.startsWith(QLatin1String("--include="))) {
            options.include.append(argument.sliced(qsizetype(sizeof "--include=") - 1));
        } else if (options.unknown.isEmpty()) {
            options.unknown = argument;
        }
    }
    return options;
}

// Writes and flushes.
void Write(QTextStream& stream, const QString& text) {
    stream << text;
    stream.flush();
}

// A line on standard error after the program's name.
void Note(const QString& message, const CliConsole& console) {
    Write(*console.err, kProgram + QStringLiteral(": ") + message + u'\n');
}

// A one-line error message, and the exit code of a usage error.
int UsageError(const CliConsole& console, const QString& message) {
    Note(message, console);
    return kExitUsageError;
}

QString HelpText(bool swedish) {
    return Tr(
        swedish, "CommandLine",
        QT_TRANSLATE_NOOP(
            "CommandLine",
            "Usage: nomtide-cli [options] FOLDER\n"
            "       nomtide-cli --undo [-y]\n"
            "       nomtide-cli --history\n"
            "Changes the letter case of the names of files and folders in FOLDER.\n"
            "\n"
            "      --upper      UPPER CASE\n"
            "      --lower      lower case\n"
            "      --correct    a capital at the start of each word, the extension in capitals\n"
            "                   (exactly one of the three)\n"
            "      --name-only  change a file's name and leave its extension (the text after\n"
            "                   its last dot) as it is\n"
            "      --extension-only\n"
            "                   change only the extensions of files (--correct: to capitals);\n"
            "                   folders are left as they are (without either: the whole name)\n"
            "  -r, --recursive  include every folder below FOLDER\n"
            "      --files      rename files\n"
            "      --folders    rename folders (without --files and --folders: both)\n"
            "      --hidden     include hidden files and folders (names beginning with \".\")\n"
            "      --exclude PATTERN\n"
            "                   leave out the entries whose name matches PATTERN (* any run,\n"
            "                   ? one character, letter case ignored), or whose path below\n"
            "                   FOLDER does when PATTERN holds a /; a folder left out is not\n"
            "                   walked into; PATTERN ending in / matches folders only;\n"
            "                   may be given more than once; one that can match nothing\n"
            "                   (empty, with a . or .. part, or the absolute path of an\n"
            "                   entry in FOLDER) is refused\n"
            "      --include PATTERN\n"
            "                   rename only the entries that match PATTERN (as --exclude);\n"
            "                   every folder is still walked into, but renamed only when it\n"
            "                   matches; --exclude wins where both match; may be given more\n"
            "                   than once; one that can match nothing is refused\n"
            "  -n, --dry-run    print the plan, change nothing\n"
            "  -y, --yes        do not ask before renaming\n"
            "  -v, --verbose    print each rename as it is made\n"
            "      --undo       give every name of the last run its old name back; a\n"
            "                   journal that does not name its folder's identity is\n"
            "                   undone only when answered on a terminal\n"
            "      --history    list the runs kept, newest first: when, case, names\n"
            "                   renamed, how it ended (finished, stopped, interrupted,\n"
            "                   undone or partly undone), and folder\n"
            "      --null       write each rename on standard output (the plan, or each\n"
            "                   rename as it is made) as the old path and the new path,\n"
            "                   each ending in NUL, unquoted\n"
            "      --absolute   name each entry by its whole path, without the folder first\n"
            "  -h, --help       show this text\n"
            "  -V, --version    show the version\n"
            "\n"
            "The plan and the renames go to standard output, everything else to standard\n"
            "error, as text even with --null. The root folder / is refused. Every run is\n"
            "written to a journal in $XDG_STATE_HOME/nomtide (~/.local/state/nomtide);\n"
            "the last ten are kept.\n"
            "\n"
            "The renames name each entry by its path below the folder they are in, which\n"
            "comes first: on the line \"In FOLDER:\", or with --null as its path ending\n"
            "in NUL.\n"
            "\n"
            "Exit status:\n"
            "  0  nothing failed\n"
            "  1  some names could not be changed (with --dry-run: would not be)\n"
            "  2  bad arguments, no such folder, the root folder, no terminal to ask\n"
            "     without --yes, a journal that could no longer be written during the run\n"
            "     (which then stopped), or no run to undo\n"
            "  3  the question was answered no; nothing was changed\n"
            "  130, 143\n"
            "     a run or an undo was stopped by Ctrl-C (SIGINT) or SIGTERM after the\n"
            "     entry in hand, with the sums of what it did; a second signal ends it at\n"
            "     once\n"));
}

// How the renames are written on standard output: "old -> new" with paths as CliPath shows
// them, ending in a line break; or, for scripts (--null), the old and the new path as
// they are, each ending in NUL, so that no name can be taken for the arrow or the end.
// Each path is written below the folder the renames are in, which is named once, before
// the first rename: as the line "In FOLDER:", or with --null as the folder's path ending
// in NUL. With --absolute each path is written whole and the folder is not named.
class RenameWriter {
  public:
    RenameWriter(const CliOptions& options, bool swedish)
        : null_(options.null), absolute_(options.absolute), swedish_(swedish) {}

    // The renames that follow are in Folder: their paths begin with it.
    void SetFolder(const QString& folder) {
        folder_ = folder;
        prefix_ = folder.endsWith(u'/') ? folder : folder + u'/';
        folderWritten_ = false;
    }

    // The text of the rename of OldPath to NewPath, the folder's first when not yet written.
    QString Text(const QString& oldPath, const QString& newPath) {
        QString text;
        if (!absolute_ && !folderWritten_) {
            folderWritten_ = true;
            text = null_ ? folder_ + QChar(u'\0')
                         : Tr(swedish_, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "In %1:"))
                                   .arg(CliPath(folder_)) +
                               u'\n';
        }
        const QString oldShown = Below(oldPath);
        const QString newShown = Below(newPath);
        if (null_) return text + oldShown + QChar(u'\0') + newShown + QChar(u'\0');
        return text + RenameLine(oldShown, newShown, CliPath) + u'\n';
    }

  private:
    // Path below the folder; as it is with --absolute, or when it is not below the folder.
    QString Below(const QString& path) const {
        if (absolute_ || path.size() <= prefix_.size() || !path.startsWith(prefix_)) return path;
        return path.sliced(prefix_.size());
    }

    bool null_;
    bool absolute_;
    bool swedish_;
    QString folder_;
    QString prefix_;
    bool folderWritten_ = false;
};

// Count with its digits grouped as the console's numbers are.
QString Count(qint64 count, const CliConsole& console) {
    return console.numbers.toString(count);
}

// The sums of a plan, as one line.
QString PlanSums(const RunReport& report, const CliConsole& console) {
    return Tr(console.swedish, "CommandLine",
              QT_TRANSLATE_NOOP("CommandLine", "Plan: %1 to rename, %2 unchanged, %3 would fail."))
               .arg(Count(report.renamed, console), Count(report.unchanged, console),
                    Count(qint64(report.failures.size()), console)) +
           u'\n';
}

// The line that says how many renames left half done by an interrupted run the run
// finishes first; empty for none.
QString SecondNamesNote(const RunPlan& plan, const CliConsole& console) {
    if (plan.secondNames == 0) return QString();
    return Tr(console.swedish, "CommandLine",
              QT_TRANSLATE_NOOP("CommandLine",
                                "Renames left half done by an interrupted run, finished "
                                "first: %1.\n"))
        .arg(Count(plan.secondNames, console));
}

// The dry run: the renames on standard output, the failures and the sums on standard error.
int PrintPlan(const RunPlan& plan, const CliConsole& console, RenameWriter& writeRename) {
    QTextStream& out = *console.out;
    writeRename.SetFolder(plan.folder);
    const QStringList failures =
        DescribePlanPaths(plan, console.swedish, CliPath,
                          [&out, &writeRename](const QString& oldPath, const QString& newPath) {
                              out << writeRename.Text(oldPath, newPath);
                          });
    out.flush();
    QTextStream& err = *console.err;
    if (!failures.isEmpty()) {
        err << Tr(console.swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "Would fail:"))
            << u'\n';
        for (const QString& line : failures) err << line << u'\n';
    }
    Write(err, SecondNamesNote(plan, console) + PlanSums(plan.report, console));
    return plan.report.failures.empty() ? kExitDone : kExitSomeFailed;
}

// The progress line of a step named Label at Percent, for a terminal Columns wide (0 when
// that cannot be told): the label, a bar of at most 30 columns and the percentage; on a
// narrow terminal a shorter bar, then the label and the percentage, then the percentage
// alone, or nothing. It never takes the last column, so the terminal never wraps it.
QString ProgressLine(const QString& label, int percent, int columns) {
    constexpr int kBarWidth = 30;
    constexpr int kNarrowestBar = 10;
    const QString paddedLabel = QStringLiteral("%1").arg(label, -7);
    const QString shownPercent = QStringLiteral("%1%").arg(percent, 3);
    const qsizetype room = columns > 0 ? columns - 1 : qsizetype(1) << 16;
    // " [" and "] " around the bar.
    const qsizetype bar =
        std::min<qsizetype>(kBarWidth, room - paddedLabel.size() - 4 - shownPercent.size());
    if (bar >= kNarrowestBar) {
        const qsizetype filled = std::clamp(percent, 0, 100) * bar / 100;
        return paddedLabel + QStringLiteral(" [") + QString(filled, u'#') +
               QString(bar - filled, u'-') + QStringLiteral("] ") + shownPercent;
    }
    if (label.size() + 1 + shownPercent.size() <= room) return label + u' ' + shownPercent;
    if (shownPercent.size() <= room) return shownPercent;
    return {};
}

// The line that counts the entries read while the folder is read, for a terminal Columns
// wide (0 when that cannot be told); empty when it does not fit in all but the last column.
QString ReadingLine(qint64 entries, const CliConsole& console, int columns) {
    const QString line =
        Tr(console.swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "Reading... %1"))
            .arg(Count(entries, console));
    return columns > 0 && line.size() >= columns ? QString() : line;
}

// The signal that asked the work to stop; 0 when none has.
int StopSignal(const CliConsole& console) {
    return console.stopSignal ? console.stopSignal() : 0;
}

bool IsYes(const QString& answer) {
    const QString word = answer.trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes") ||
           word == QLatin1String("j") || word == QLatin1String("ja");
}

// The sessions' front end on a terminal: the plan's sums and the questions on the error
// stream, answered on the input; a progress bar on the error stream, for a run and for an
// undo, drawn anew only when its percentage changes; or, when a run is verbose, each
// rename on the output stream as it is made, in place of the bar. While the folder is
// read, the count of the entries read stands in the bar's place, drawn anew at most every
// kReadingInterval and wiped once the reading ends.
class TerminalFrontEnd : public FrontEnd {
  public:
    TerminalFrontEnd(const CliOptions& options, const CliConsole& console,
                     RenameWriter& writeRename)
        : options_(options), console_(console), writeRename_(writeRename) {}

    // How often, at most, the count of the entries read is drawn anew.
    static constexpr std::chrono::milliseconds kReadingInterval{100};

    void StepStarted(WorkStep step) override {
        // From the first rename on, Ctrl-C stops after the entry in hand, so that the sums
        // of what was done can be told.
        if (step != WorkStep::Reading && console_.catchStopSignals) console_.catchStopSignals();
        // Reading shows no bar.
        label_ = step == WorkStep::Reading ? QString() : StepName(step, console_.swedish);
        shown_ = -1;
        // The undo prints no renames: its bar shows even when verbose.
        barInPlaceOfRenames_ = WritesRenames() && step != WorkStep::Undoing;
    }
    void EntriesRead(qint64 entries) override {
        read_ = entries;
        const auto now = std::chrono::steady_clock::now();
        if (readDrawn_ != 0 && now - readDrawnAt_ < kReadingInterval) return;
        readDrawnAt_ = now;
        DrawEntriesRead();
    }
    void Progress(int, int, int percent) override {
        DrawEntriesRead();  // the reading's last count
        if (label_.isEmpty() || barInPlaceOfRenames_ || !console_.errorIsTerminal ||
            percent == shown_)
            return;
        shown_ = percent;
        const int columns = console_.errorColumns ? console_.errorColumns() : 0;
        const QString line = ProgressLine(label_, percent, columns);
        if (line.isEmpty()) return;
        drawn_ = true;
        Write(*console_.err, u'\r' + line);
    }
    bool StopRequested() override { return StopSignal(console_) != 0; }
    bool FollowsEntries() override { return WritesRenames(); }
    void RunBegins(const QString& folder) override { writeRename_.SetFolder(folder); }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        if (WritesRenames() && result.outcome == RenameOutcome::Renamed)
            Write(*console_.out, writeRename_.Text(path, newPath));
    }
    void StepEnded(WorkStep) override {
        if (readWidth_ > 0) {
            // The count gives way to what follows the reading.
            Write(*console_.err, u'\r' + QString(readWidth_, u' ') + u'\r');
        } else if (drawn_) {
            Write(*console_.err, QStringLiteral("\n"));
        }
        shown_ = -1;
        drawn_ = false;
        read_ = 0;
        readDrawn_ = 0;
        readWidth_ = 0;
    }

    // Nothing is left out here: --exclude names what the run leaves alone.
    Answer ConfirmRun(const RunPlan& plan, std::vector<bool>*) override {
        if (!options_.yes && !console_.inputIsTerminal) return Answer::CannotAsk;
        Write(*console_.err, SecondNamesNote(plan, console_) + PlanSums(plan.report, console_));
        if (options_.yes) return Answer::Yes;
        return Ask(Tr(console_.swedish, "CommandLine",
                      QT_TRANSLATE_NOOP("CommandLine", "Rename %1 names? [y/N] "))
                       .arg(Count(plan.report.renamed, console_)));
    }
    Answer ConfirmRunWithoutJournal(const QString& error) override {
        const bool swedish = console_.swedish;
        Write(*console_.err,
              kProgram + QStringLiteral(": ") +
                  Tr(swedish, "CommandLine",
                     QT_TRANSLATE_NOOP("CommandLine",
                                       "the journal could not be written, so the run cannot "
                                       "be undone: %1\n"))
                      .arg(error));
        // As the window does: the user decides, and --yes answers every question.
        if (options_.yes) return Answer::Yes;
        if (!console_.inputIsTerminal) return Answer::CannotAsk;
        return Ask(
            Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "Run anyway? [y/N] ")));
    }
    Answer ConfirmUndo(const Journal& journal, int count, int runs, bool) override {
        // A journal that does not say which folder it worked in is undone only once the
        // user has read the folder's name and answered.
        if (!journal.folderIdentity && (options_.yes || !console_.inputIsTerminal)) {
            Write(*console_.err,
                  kProgram + QStringLiteral(": ") +
                      Tr(console_.swedish, "CommandLine",
                         QT_TRANSLATE_NOOP("CommandLine",
                                           "the journal of the last run does not say which "
                                           "folder it worked in; to undo it in %1, answer the "
                                           "question on a terminal, without --yes\n"))
                          .arg(CliPath(journal.folder)));
            return Answer::No;
        }
        if (!options_.yes && !console_.inputIsTerminal) return Answer::CannotAsk;
        Write(*console_.err,
              Tr(console_.swedish, "CommandLine",
                 QT_TRANSLATE_NOOP("CommandLine",
                                   "Undo the last run, in %1: %2 names to give back.\n"))
                  .arg(CliPath(journal.folder))
                  .arg(Count(count, console_)));
        if (runs > 1)
            Write(*console_.err, UndoTakesRuns(Count(runs, console_), console_.swedish) + u'\n');
        if (options_.yes) return Answer::Yes;
        return Ask(
            Tr(console_.swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "Undo? [y/N] ")));
    }

  private:
    // Whether each rename is written as it is made: asked for with --verbose, or as pairs
    // for a script with --null.
    bool WritesRenames() const { return options_.verbose || options_.null; }
    // Draws the count of the entries read when it has grown since last drawn.
    void DrawEntriesRead() {
        if (read_ == readDrawn_ || !console_.errorIsTerminal) return;
        readDrawn_ = read_;
        const QString line =
            ReadingLine(read_, console_, console_.errorColumns ? console_.errorColumns() : 0);
        if (line.isEmpty()) return;
        Write(*console_.err, u'\r' + line);
        readWidth_ = std::max(readWidth_, line.size());
    }
    // Asks Question on the terminal; says that nothing was changed unless answered yes.
    Answer Ask(const QString& question) {
        Write(*console_.err, question);
        const std::optional<QString> answer =
            console_.readLine ? console_.readLine() : std::nullopt;
        if (answer && IsYes(*answer)) return Answer::Yes;
        if (!answer) Write(*console_.err, QStringLiteral("\n"));
        Write(*console_.err, Tr(console_.swedish, "CommandLine",
                                QT_TRANSLATE_NOOP("CommandLine", "Nothing was changed.")) +
                                 u'\n');
        return Answer::No;
    }

    const CliOptions& options_;
    const CliConsole& console_;
    RenameWriter& writeRename_;
    QString label_;
    int shown_ = -1;
    bool drawn_ = false;                // a progress line of the step is on the terminal
    bool barInPlaceOfRenames_ = false;  // the step prints its renames, and shows no bar
    // While the folder is read: the entries read so far, the count drawn last and when, and
    // the widest line of it on the terminal.
    qint64 read_ = 0;
    qint64 readDrawn_ = 0;
    std::chrono::steady_clock::time_point readDrawnAt_;
    qsizetype readWidth_ = 0;
};

// The sums of what a run or an undo did, and each failure with its reason; the exit code
// that tells whether any failed.
int PrintSums(const Outcome& outcome, const CliConsole& console) {
    QTextStream& err = *console.err;
    for (const QString& line : outcome.sums) err << line << u'\n';
    for (const QString& line : outcome.details) err << line << u'\n';
    err.flush();
    return outcome.counts.failed == 0 ? kExitDone : kExitSomeFailed;
}

// The line before the sums of a run, or of an undo when Undo, stopped by a signal.
void NoteStoppedBySignal(bool undo, const CliConsole& console) {
    const QString text =
        undo ? Tr(console.swedish, "CommandLine",
                  QT_TRANSLATE_NOOP("CommandLine",
                                    "interrupted: the undo stopped after the entry in hand; "
                                    "nomtide-cli --undo takes up the rest"))
             : Tr(console.swedish, "CommandLine",
                  QT_TRANSLATE_NOOP("CommandLine",
                                    "interrupted: the run stopped after the entry in hand; "
                                    "nomtide-cli --undo gives the names it changed back"));
    Note(text, console);
}

// Says how a session (an undo when Undo) ended and returns the exit code that tells it.
int Report(const SessionResult& result, const CliConsole& console, bool undo = false) {
    const Outcome outcome =
        DescribeOutcome(result, {console.swedish, true, CliPath, console.numbers});
    switch (result.end) {
        case SessionEnd::Done:
            for (const QString& note : outcome.notes) Note(note, console);
            if (const int signal = StopSignal(console); signal != 0 && result.report.stopped) {
                NoteStoppedBySignal(undo, console);
                PrintSums(outcome, console);
                return kExitSignalBase + signal;
            }
            return PrintSums(outcome, console);
        case SessionEnd::ReadingStopped:
        case SessionEnd::AnsweredNo:
            return kExitAnsweredNo;
        case SessionEnd::NothingToRename:
            Write(*console.err, PlanSums(result.plan.report, console));
            return PrintSums(outcome, console);
        case SessionEnd::NoJournal:  // the question about the journal has said why
            return kExitUsageError;
        case SessionEnd::JournalFailed:
            PrintSums(outcome, console);
            Note(outcome.text, console);
            return kExitUsageError;
        case SessionEnd::NoSuchFolder:
        case SessionEnd::RootFolder:
        case SessionEnd::CannotAsk:
        case SessionEnd::NoRunToUndo:
        case SessionEnd::NotInterrupted:
        case SessionEnd::AlreadyUndone:
        case SessionEnd::FolderReplaced:
        case SessionEnd::UntrustedJournal:
        case SessionEnd::FolderViaLink:
        case SessionEnd::StillGoing:
            return UsageError(console, outcome.text);
    }
    return kExitUsageError;
}

// The case of a kept run, as a word.
QString ModeWord(CaseMode mode, bool swedish) {
    switch (mode) {
        case CaseMode::Upper:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "upper"));
        case CaseMode::Lower:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "lower"));
        case CaseMode::Correct:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "correct"));
        case CaseMode::None:
            break;
    }
    return QStringLiteral("-");
}

// The case of a kept run with the part of the names it changed, where that was not the whole
// name: "lower, extension only".
QString CaseWord(const KeptRun& run, bool swedish) {
    const QString mode = ModeWord(run.mode, swedish);
    switch (run.part) {
        case NamePart::NameOnly:
            return mode + QStringLiteral(", ") +
                   Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "name only"));
        case NamePart::ExtensionOnly:
            return mode + QStringLiteral(", ") +
                   Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "extension only"));
        case NamePart::NameAndExtension:
            break;
    }
    return mode;
}

// How a kept run stands, as a word.
QString StateWord(KeptRunState state, bool swedish) {
    switch (state) {
        case KeptRunState::Finished:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "finished"));
        case KeptRunState::Stopped:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "stopped"));
        case KeptRunState::Undone:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "undone"));
        case KeptRunState::PartlyUndone:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "partly undone"));
        case KeptRunState::Interrupted:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "interrupted"));
        case KeptRunState::Going:
            return Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "going"));
    }
    return {};
}

// The kept runs on standard output, newest first, one a line of tab-separated fields:
// when it began in local time, the case, the names it changed, how it stands and its
// folder (last, since it may hold anything); with --null each line ends in NUL and the
// folder stands as it is.
int PrintHistory(const std::vector<KeptRun>& runs, const CliConsole& console, bool null) {
    const bool swedish = console.swedish;
    if (runs.empty()) {
        Write(*console.err,
              Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "No runs are kept.")) +
                  u'\n');
        return kExitDone;
    }
    QTextStream& out = *console.out;
    for (const KeptRun& run : runs) {
        const QString when = run.startedMs > 0
                                 ? QDateTime::fromMSecsSinceEpoch(run.startedMs)
                                       .toLocalTime()
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : QStringLiteral("-");
        out << when << u'\t' << CaseWord(run, swedish) << u'\t'
            << Tr(swedish, "CommandLine", QT_TRANSLATE_NOOP("CommandLine", "%1 renamed"))
                   .arg(Count(run.renamed, console))
            << u'\t' << StateWord(run.state, swedish) << u'\t'
            << (null ? run.folder : CliPath(run.folder)) << (null ? QChar(u'\0') : QChar(u'\n'));
    }
    out.flush();
    return kExitDone;
}

// Why Pattern, given to Option (--exclude or --include), can match nothing below Folder
// (absolute and clean), as a message; empty when it can match.
QString PatternFaultText(const QString& option, const QString& pattern, const QString& folder,
                         bool swedish) {
    switch (FaultOfPattern(pattern, folder)) {
        case PatternFault::None:
            break;
        case PatternFault::Empty:
            return Tr(swedish, "CommandLine",
                      QT_TRANSLATE_NOOP("CommandLine",
                                        "%1 needs a pattern that is not empty (see --help)"))
                .arg(option);
        case PatternFault::DotParts:
            return Tr(swedish, "CommandLine",
                      QT_TRANSLATE_NOOP("CommandLine",
                                        "%1 %2 can never match: no entry below the folder is "
                                        "named . or .."))
                .arg(option, CliPath(pattern));
        case PatternFault::PathOfFolder:
            return Tr(swedish, "CommandLine",
                      QT_TRANSLATE_NOOP("CommandLine",
                                        "%1 %2 can never match: give the path below the "
                                        "folder, as %3"))
                .arg(option, CliPath(pattern),
                     CliPath(pattern.sliced(std::min(pattern.size(), folder.size() + 1))));
    }
    return {};
}

// Whether Options choose a case, or the part of the names it changes: the history and the
// undo take neither.
bool ChoosesCase(const CliOptions& options) {
    return options.modes > 0 || options.nameOnly || options.extensionOnly;
}

// Where Options lead, as the front ends' routes are told apart.
FrontEndRoute RouteOf(const CliOptions& options) {
    if (options.help || options.version) return FrontEndRoute::Help;
    if (options.history) return FrontEndRoute::History;
    if (options.undo) return FrontEndRoute::Undo;
    return options.dryRun ? FrontEndRoute::DryRun : FrontEndRoute::Run;
}

// A line on standard error when the last run did not finish and Route offers its undo.
void NoteInterruptedRun(FrontEndRoute route, const CliConsole& console, const Services& services) {
    const QString folder = InterruptedRunToOffer(route, services);
    if (folder.isEmpty()) return;
    Write(*console.err,
          kProgram + QStringLiteral(": ") +
              Tr(console.swedish, "CommandLine",
                 QT_TRANSLATE_NOOP("CommandLine",
                                   "the last run, in %1, did not finish; nomtide-cli --undo "
                                   "gives its names back\n"))
                  .arg(CliPath(folder)));
}

}  // namespace

QLocale NumbersLocale(const QString& name) {
    // "language_TERRITORY.codeset@modifier": Qt reads the first part.
    const QString locale = name.section(u'.', 0, 0).section(u'@', 0, 0);
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return QLocale::c();
    // A language Qt does not know gives the C locale.
    const QLocale numbers(locale);
    return numbers.language() == QLocale::C ? QLocale::c() : numbers;
}

QString CliPath(const QString& path) {
    const bool plain = !path.isEmpty() && std::none_of(path.begin(), path.end(), [](QChar c) {
        return c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'"' || c == u'\'' || c.isSpace();
    });
    return plain ? DisplayPath(path) : QuotedPath(path);
}

int RunCommandLine(const QStringList& arguments, const CliConsole& console,
                   const Services& services) {
    const bool swedish = console.swedish;
    const CliOptions options = ParseArguments(arguments);
    if (options.help) {
        Write(*console.out, HelpText(swedish));
        return kExitDone;
    }
    if (options.version) {
        Write(*console.out, QStringLiteral("nomtide-cli %1\n").arg(QLatin1String(kCliVersion)));
        return kExitDone;
    }
    if (!options.missingPattern.isEmpty()) {
        return UsageError(console,
                          Tr(swedish, "CommandLine",
                             QT_TRANSLATE_NOOP("CommandLine", "%1 needs a pattern (see --help)"))
                              .arg(options.missingPattern));
    }
    if (!options.unknown.isEmpty()) {
        return UsageError(console,
                          Tr(swedish, "CommandLine",
                             QT_TRANSLATE_NOOP("CommandLine", "unknown option %1 (see --help)"))
                              .arg(CliPath(options.unknown)));
    }
    // Before any work: the undo of a run that did not finish, where the route offers it.
    NoteInterruptedRun(RouteOf(options), console, services);
    RenameWriter writeRename(options, swedish);
    TerminalFrontEnd frontEnd(options, console, writeRename);
    if (options.history) {
        if (!options.folders_.isEmpty() || ChoosesCase(options) || options.dryRun || options.undo) {
            return UsageError(console,
                              Tr(swedish, "CommandLine",
                                 QT_TRANSLATE_NOOP("CommandLine",
                                                   "--history takes no folder, no case, no "
                                                   "--dry-run and no --undo")));
        }
        return PrintHistory(KeptRuns(services), console, options.null);
    }
    if (options.undo) {
        if (!options.folders_.isEmpty() || ChoosesCase(options) || options.dryRun) {
            return UsageError(console,
                              Tr(swedish, "CommandLine",
                                 QT_TRANSLATE_NOOP("CommandLine",
                                                   "--undo takes no folder, no case and no "
                                                   "--dry-run")));
        }
        return Report(UndoSession(UndoTarget::LastRun, frontEnd, services), console, true);
    }
    if (options.nameOnly && options.extensionOnly) {
        return UsageError(console, Tr(swedish, "CommandLine",
                                      QT_TRANSLATE_NOOP("CommandLine",
                                                        "choose at most one of --name-only and "
                                                        "--extension-only")));
    }
    if (options.modes != 1) {
        return UsageError(
            console, Tr(swedish, "CommandLine",
                        QT_TRANSLATE_NOOP("CommandLine",
                                          "choose exactly one of --upper, --lower and --correct")));
    }
    if (options.folders_.isEmpty()) {
        return UsageError(console,
                          Tr(swedish, "CommandLine",
                             QT_TRANSLATE_NOOP("CommandLine", "name a folder (see --help)")));
    }
    if (options.folders_.size() > 1) {
        return UsageError(console, Tr(swedish, "CommandLine",
                                      QT_TRANSLATE_NOOP("CommandLine", "more than one folder: %1"))
                                       .arg(CliPath(options.folders_.at(1))));
    }

    const QString folder = AbsoluteCleanPath(options.folders_.first(), services.environment);
    const std::pair<QString, const QStringList*> patterns[] = {
        {QStringLiteral("--exclude"), &options.exclude},
        {QStringLiteral("--include"), &options.include}};
    for (const auto& [option, list] : patterns) {
        for (const QString& pattern : *list) {
            if (const QString fault = PatternFaultText(option, pattern, folder, swedish);
                !fault.isEmpty())
                return UsageError(console, fault);
        }
    }

    RunRequest request =
        RequestOf({options.mode, options.folders_.first(), options.recursive, options.files,
                   options.folders, options.hidden, options.exclude, options.include,
                   options.nameOnly        ? NamePart::NameOnly
                   : options.extensionOnly ? NamePart::ExtensionOnly
                                           : NamePart::NameAndExtension});
    request.collationLocale = CollationLocaleName(services.environment);

    if (options.dryRun) {
        const SessionResult result = PlanSession(request, frontEnd, services);
        if (result.end != SessionEnd::Done) return Report(result, console);
        return PrintPlan(result.plan, console, writeRename);
    }
    // Before a run only the sums are shown; the run renames exactly the entries of the
    // plan that was shown, and one that changed on disk since fails with its own reason.
    return Report(RunSession(request, frontEnd, {PlanEntries::ReportOnly}, services), console);
}
