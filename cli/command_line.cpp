#include "cli/command_line.h"

#include <algorithm>
#include <utility>

#include "core/display_path.h"
#include "core/journal.h"
#include "core/plan_text.h"
#include "core/root_folder.h"
#include "core/run_engine.h"
#include "core/run_plan.h"
#include "core/text.h"
#include "platform/folder_test.h"

namespace {

const QString kProgram = QStringLiteral("nomtide-cli");

struct CliOptions {
    int caseIndex = kCaseNone;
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
    bool hidden = false;
    bool undo = false;
    QStringList folders_;
    QString unknown;  // the first argument that is no option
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
    for (const QString& argument : arguments) {
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            options.folders_.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--upper")) {
            options.caseIndex = kCaseUpper;
            ++options.modes;
        } else if (argument == QLatin1String("--lower")) {
            options.caseIndex = kCaseLower;
            ++options.modes;
        } else if (argument == QLatin1String("--correct")) {
            options.caseIndex = kCaseCorrect;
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
        } else if (argument == QLatin1String("--hidden")) {
            options.hidden = true;
        } else if (argument == QLatin1String("--undo")) {
            options.undo = true;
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

// A one-line error message, and the exit code of a usage error.
int UsageError(const CliConsole& console, const QString& message) {
    Write(*console.err, kProgram + QStringLiteral(": ") + message + u'\n');
    return kExitUsageError;
}

QString HelpText(bool swedish) {
    if (swedish) {
        return QStringLiteral(
            "Användning: nomtide-cli [växlar] MAPP\n"
            "       nomtide-cli --undo [-y]\n"
            "Ändrar skiftläget i namnen på filer och mappar i MAPP.\n"
            "\n"
            "      --upper      VERSALER\n"
            "      --lower      gemener\n"
            "      --correct    versal först i varje ord, filändelsen i versaler\n"
            "                   (exakt en av de tre)\n"
            "  -r, --recursive  även alla mappar under MAPP\n"
            "      --files      byt namn på filer\n"
            "      --folders    byt namn på mappar (utan --files och --folders: båda)\n"
            "      --hidden     ta med dolda filer och mappar (namn som börjar med \".\")\n"
            "  -n, --dry-run    skriv planen, ändra ingenting\n"
            "  -y, --yes        fråga inte före namnbytena\n"
            "  -v, --verbose    skriv varje namnbyte när det görs\n"
            "      --undo       ge varje namn från senaste körningen tillbaka sitt gamla namn\n"
            "      --null       avsluta varje rad i planen med NUL, sökvägar utan citattecken\n"
            "  -h, --help       visa den här texten\n"
            "  -V, --version    visa versionen\n"
            "\n"
            "Planen och namnbytena skrivs till standard ut, allt annat till standard fel.\n"
            "Rotmappen / vägras. Varje körning skrivs i en journal i\n"
            "$XDG_STATE_HOME/nomtide (~/.local/state/nomtide); de tio senaste sparas.\n"
            "\n"
            "Slutstatus:\n"
            "  0  inget misslyckades\n"
            "  1  några namn kunde inte ändras (vid --dry-run: skulle inte kunna ändras)\n"
            "  2  felaktiga argument, mappen finns inte, rotmappen, ingen terminal att\n"
            "     fråga på utan --yes, ingen journal att skriva eller ingen körning att ångra\n"
            "  3  frågan besvarades nej; inget ändrades\n");
    }
    return QStringLiteral(
        "Usage: nomtide-cli [options] FOLDER\n"
        "       nomtide-cli --undo [-y]\n"
        "Changes the letter case of the names of files and folders in FOLDER.\n"
        "\n"
        "      --upper      UPPER CASE\n"
        "      --lower      lower case\n"
        "      --correct    a capital at the start of each word, the extension in capitals\n"
        "                   (exactly one of the three)\n"
        "  -r, --recursive  include every folder below FOLDER\n"
        "      --files      rename files\n"
        "      --folders    rename folders (without --files and --folders: both)\n"
        "      --hidden     include hidden files and folders (names beginning with \".\")\n"
        "  -n, --dry-run    print the plan, change nothing\n"
        "  -y, --yes        do not ask before renaming\n"
        "  -v, --verbose    print each rename as it is made\n"
        "      --undo       give every name of the last run its old name back\n"
        "      --null       end each line of the plan with NUL, paths unquoted\n"
        "  -h, --help       show this text\n"
        "  -V, --version    show the version\n"
        "\n"
        "The plan and the renames go to standard output, everything else to standard\n"
        "error. The root folder / is refused. Every run is written to a journal in\n"
        "$XDG_STATE_HOME/nomtide (~/.local/state/nomtide); the last ten are kept.\n"
        "\n"
        "Exit status:\n"
        "  0  nothing failed\n"
        "  1  some names could not be changed (with --dry-run: would not be)\n"
        "  2  bad arguments, no such folder, the root folder, no terminal to ask\n"
        "     without --yes, no journal to write, or no run to undo\n"
        "  3  the question was answered no; nothing was changed\n");
}

// How the lines on standard output are written: paths as CliPath shows them, each line
// ending in a line break; or, for scripts, paths as they are, each line ending in NUL.
struct LineStyle {
    PathWriter writePath;
    QChar end;
};

LineStyle StyleOf(const CliOptions& options) {
    if (options.null) return {[](const QString& path) { return path; }, QChar(u'\0')};
    return {CliPath, QChar(u'\n')};
}

// The sums of a plan, as one line.
QString PlanSums(const RunReport& report, bool swedish) {
    return Choose(swedish,
                  QStringLiteral("Plan: %1 att byta namn på, %2 oförändrade, %3 skulle "
                                 "misslyckas."),
                  QStringLiteral("Plan: %1 to rename, %2 unchanged, %3 would fail."))
               .arg(report.renamed)
               .arg(report.unchanged)
               .arg(report.failures.size()) +
           u'\n';
}

// The dry run: the renames on standard output, the failures and the sums on standard error.
int PrintPlan(const RunPlan& plan, const CliConsole& console, const LineStyle& style) {
    QTextStream& out = *console.out;
    const QStringList failures =
        DescribePlan(plan, console.swedish, style.writePath,
                     [&out, &style](const QString& line) { out << line << style.end; });
    out.flush();
    QTextStream& err = *console.err;
    if (!failures.isEmpty()) {
        err << Choose(console.swedish, QStringLiteral("Skulle misslyckas:"),
                      QStringLiteral("Would fail:"))
            << u'\n';
        for (const QString& line : failures) err << line << u'\n';
    }
    Write(err, PlanSums(plan.report, console.swedish));
    return plan.report.failures.empty() ? kExitDone : kExitSomeFailed;
}

bool IsYes(const QString& answer) {
    const QString word = answer.trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes") ||
           word == QLatin1String("j") || word == QLatin1String("ja");
}

// The run's front end on a terminal: a progress bar on the error stream, drawn anew
// only when its percentage changes; or, when verbose, each rename on the output
// stream as it is made, in place of the bar.
class ProgressListener : public RunListener {
  public:
    ProgressListener(int caseIndex, const CliConsole& console, bool verbose, const LineStyle& style)
        : caseIndex_(caseIndex), console_(console), verbose_(verbose), style_(style) {}

    void PhaseStarted(RunPhase phase) override {
        label_ =
            phase == RunPhase::Files
                ? Choose(console_.swedish, QStringLiteral("Filer"), QStringLiteral("Files"))
                : Choose(console_.swedish, QStringLiteral("Mappar"), QStringLiteral("Folders"));
        shown_ = -1;
    }
    void EntryStarted(int, int, int progress) override {
        if (verbose_ || !console_.errorIsTerminal || progress == shown_) return;
        shown_ = progress;
        constexpr int kWidth = 30;
        const int filled = std::clamp(progress, 0, 100) * kWidth / 100;
        Write(*console_.err, QStringLiteral("\r%1 [%2%3] %4%")
                                 .arg(label_, -7)
                                 .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                                 .arg(progress, 3));
    }
    int CaseIndex() override { return caseIndex_; }
    bool FollowsEntries() override { return verbose_; }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        if (verbose_ && result.outcome == RenameOutcome::Renamed)
            Write(*console_.out, RenameLine(path, newPath, style_.writePath) + style_.end);
    }
    void PhaseEnded(RunPhase) override {
        if (console_.errorIsTerminal && shown_ >= 0) Write(*console_.err, QStringLiteral("\n"));
    }

  private:
    int caseIndex_;
    const CliConsole& console_;
    bool verbose_;
    const LineStyle& style_;
    QString label_;
    int shown_ = -1;
};

// The sums of what a run or an undo did, and each failure with its reason.
int PrintSummary(const RunReport& report, const CliConsole& console) {
    const bool swedish = console.swedish;
    QTextStream& err = *console.err;
    err << Choose(swedish, QStringLiteral("Bytt namn: %1, oförändrade: %2, misslyckade: %3."),
                  QStringLiteral("Renamed: %1, unchanged: %2, failed: %3."))
               .arg(report.renamed)
               .arg(report.unchanged)
               .arg(report.failures.size())
        << u'\n';
    for (const RunFailure& failure : report.failures) {
        err << CliPath(failure.path) << QStringLiteral(": ") << FailureReasonText(failure, swedish)
            << u'\n';
    }
    err.flush();
    return report.failures.empty() ? kExitDone : kExitSomeFailed;
}

// Asks the question on the terminal; true when answered yes. Says that nothing was
// changed otherwise.
bool AskYes(const QString& question, const CliConsole& console) {
    const bool swedish = console.swedish;
    Write(*console.err, question);
    const std::optional<QString> answer = console.readLine ? console.readLine() : std::nullopt;
    if (answer && IsYes(*answer)) return true;
    if (!answer) Write(*console.err, QStringLiteral("\n"));
    Write(*console.err, Choose(swedish, QStringLiteral("Inget ändrades."),
                               QStringLiteral("Nothing was changed.")) +
                            u'\n');
    return false;
}

int NoTerminalToAsk(const CliConsole& console) {
    return UsageError(
        console,
        Choose(console.swedish,
               QStringLiteral("ingen terminal att fråga på; ange --yes för att byta namn utan att "
                              "fråga"),
               QStringLiteral("no terminal to ask for confirmation; pass --yes to rename without "
                              "asking")));
}

// --undo: every rename of the last run taken back.
int UndoLastRun(const CliOptions& options, const CliConsole& console) {
    const bool swedish = console.swedish;
    if (!options.folders_.isEmpty() || options.modes > 0 || options.dryRun) {
        return UsageError(console,
                          Choose(swedish,
                                 QStringLiteral("--undo tar ingen mapp, inget skiftläge och "
                                                "inte --dry-run"),
                                 QStringLiteral("--undo takes no folder, no case and no "
                                                "--dry-run")));
    }
    const std::optional<Journal> journal = LastJournal();
    if (!journal) {
        return UsageError(console, Choose(swedish, QStringLiteral("ingen körning att ångra"),
                                          QStringLiteral("no run to undo")));
    }
    const QString folder = CliPath(journal->folder);
    if (journal->undone) {
        return UsageError(
            console, Choose(swedish, QStringLiteral("senaste körningen, i %1, är redan ångrad"),
                            QStringLiteral("the last run, in %1, has already been undone"))
                         .arg(folder));
    }
    if (JournalInUse(*journal)) {
        return UsageError(
            console, Choose(swedish, QStringLiteral("senaste körningen, i %1, pågår fortfarande"),
                            QStringLiteral("the last run, in %1, is still going"))
                         .arg(folder));
    }
    const auto count = std::count_if(
        journal->renames.begin(), journal->renames.end(), [](const JournalRename& rename) {
            return rename.state != JournalState::Old && rename.state != JournalState::Gone;
        });
    if (!options.yes && !console.inputIsTerminal) return NoTerminalToAsk(console);
    Write(
        *console.err,
        Choose(swedish, QStringLiteral("Ångra senaste körningen, i %1: %2 namn att ge tillbaka.\n"),
               QStringLiteral("Undo the last run, in %1: %2 names to give back.\n"))
            .arg(folder)
            .arg(count));
    if (!options.yes &&
        !AskYes(Choose(swedish, QStringLiteral("Ångra? [j/N] "), QStringLiteral("Undo? [y/N] ")),
                console))
        return kExitAnsweredNo;
    return PrintSummary(UndoJournal(*journal), console);
}

// A line on standard error when the last run did not finish.
void NoteInterruptedRun(const CliConsole& console) {
    const std::optional<Journal> last = InterruptedLastJournal();
    if (!last) return;
    Write(*console.err,
          kProgram + QStringLiteral(": ") +
              Choose(console.swedish,
                     QStringLiteral("senaste körningen, i %1, blev inte klar; nomtide-cli --undo "
                                    "ger namnen tillbaka\n"),
                     QStringLiteral("the last run, in %1, did not finish; nomtide-cli --undo "
                                    "gives its names back\n"))
                  .arg(CliPath(last->folder)));
}

}  // namespace

QString CliPath(const QString& path) {
    const bool plain = !path.isEmpty() && std::none_of(path.begin(), path.end(), [](QChar c) {
        return c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'"' || c == u'\'' || c.isSpace();
    });
    return plain ? DisplayPath(path) : QuotedPath(path);
}

int RunCommandLine(const QStringList& arguments, const CliConsole& console) {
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
    if (!options.unknown.isEmpty()) {
        return UsageError(console, Choose(swedish, QStringLiteral("okänd växel %1 (se --help)"),
                                          QStringLiteral("unknown option %1 (see --help)"))
                                       .arg(CliPath(options.unknown)));
    }
    if (options.undo) return UndoLastRun(options, console);
    NoteInterruptedRun(console);
    if (options.modes != 1) {
        return UsageError(
            console,
            Choose(swedish, QStringLiteral("välj exakt en av --upper, --lower och --correct"),
                   QStringLiteral("choose exactly one of --upper, --lower and --correct")));
    }
    if (options.folders_.isEmpty()) {
        return UsageError(console, Choose(swedish, QStringLiteral("ange en mapp (se --help)"),
                                          QStringLiteral("name a folder (see --help)")));
    }
    if (options.folders_.size() > 1) {
        return UsageError(console, Choose(swedish, QStringLiteral("mer än en mapp: %1"),
                                          QStringLiteral("more than one folder: %1"))
                                       .arg(CliPath(options.folders_.at(1))));
    }
    const QString folder = options.folders_.first();
    if (!IsExistingFolder(folder)) {
        return UsageError(console, Choose(swedish, QStringLiteral("Ange en existerande mapp: %1"),
                                          QStringLiteral("Specify an existing folder: %1"))
                                       .arg(CliPath(folder)));
    }

    if (IsRootFolder(folder)) {
        return UsageError(console,
                          Choose(swedish,
                                 QStringLiteral("vägrar att arbeta i rotmappen %1; ange en mapp "
                                                "under den"),
                                 QStringLiteral("refusing to work on the root folder %1; name a "
                                                "folder below it"))
                              .arg(CliPath(folder)));
    }

    RunRequest request;
    request.folder = folder;
    request.recursive = options.recursive;
    // Neither given means both, as in the window.
    request.files = options.files || !options.folders;
    request.folders = options.folders || !options.files;
    request.hidden = options.hidden;
    request.held = HeldTemporaryPaths();

    const LineStyle style = StyleOf(options);
    // Before a run only the sums are shown.
    const RunPlan plan = PlanCaseChange(
        request, options.caseIndex, options.dryRun ? PlanEntries::Kept : PlanEntries::ReportOnly);
    if (options.dryRun) return PrintPlan(plan, console, style);

    QTextStream& err = *console.err;
    const RunReport& foreseen = plan.report;
    const bool anythingToDo = foreseen.renamed > 0 || !foreseen.failures.empty();
    const bool ask = anythingToDo && !options.yes;
    if (ask && !console.inputIsTerminal) return NoTerminalToAsk(console);
    Write(err, PlanSums(foreseen, swedish));
    if (ask && !AskYes(Choose(swedish, QStringLiteral("Byta namn på %1 namn? [j/N] "),
                              QStringLiteral("Rename %1 names? [y/N] "))
                           .arg(foreseen.renamed),
                       console))
        return kExitAnsweredNo;

    ProgressListener listener(options.caseIndex, console, options.verbose, style);
    // Exactly the entries of the plan that was shown; one that changed on disk since
    // fails with its own reason.
    QString journalError;
    const std::unique_ptr<RunJournal> journal = RunJournal::Begin(folder, &journalError);
    if (!journal) {
        Write(err, kProgram + QStringLiteral(": ") +
                       Choose(swedish,
                              QStringLiteral("journalen kunde inte skrivas, så körningen kan inte "
                                             "ångras: %1\n"),
                              QStringLiteral("the journal could not be written, so the run cannot "
                                             "be undone: %1\n"))
                           .arg(journalError));
    }
    const RunReport report =
        RunCaseChange(request, listener, SystemFileSystem(), &plan.lists, journal.get());
    // What became of the journal is for the run session to tell; not yet here.
    if (journal) static_cast<void>(journal->Finish());
    return PrintSummary(report, console);
}
