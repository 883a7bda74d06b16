#include "cli/command_line.h"

#include <algorithm>
#include <utility>

#include <QHash>

#include "core/display_path.h"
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
    QStringList folders_;
    QString unknown;  // the first argument that is no option
};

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
            "Ändrar skiftläget i namnen på filer och mappar i MAPP.\n"
            "\n"
            "  --upper      VERSALER\n"
            "  --lower      gemener\n"
            "  --correct    versal först i varje ord, filändelsen i versaler\n"
            "               (exakt en av de tre)\n"
            "  --recursive  även alla mappar under MAPP\n"
            "  --files      byt namn på filer\n"
            "  --folders    byt namn på mappar (utan --files och --folders: båda)\n"
            "  --dry-run    visa vad som skulle ändras, ändra ingenting\n"
            "  --yes        fråga inte före namnbytena\n"
            "  --help       visa den här texten\n"
            "  --version    visa versionen\n"
            "\n"
            "Slutstatus: 0 inget misslyckades, 1 några namn kunde inte ändras,\n"
            "2 felaktiga argument eller mappen finns inte.\n");
    }
    return QStringLiteral(
        "Usage: nomtide-cli [options] FOLDER\n"
        "Changes the letter case of the names of files and folders in FOLDER.\n"
        "\n"
        "  --upper      UPPER CASE\n"
        "  --lower      lower case\n"
        "  --correct    a capital at the start of each word, the extension in capitals\n"
        "               (exactly one of the three)\n"
        "  --recursive  include every folder below FOLDER\n"
        "  --files      rename files\n"
        "  --folders    rename folders (without --files and --folders: both)\n"
        "  --dry-run    show what would change, change nothing\n"
        "  --yes        do not ask before renaming\n"
        "  --help       show this text\n"
        "  --version    show the version\n"
        "\n"
        "Exit status: 0 nothing failed, 1 some names could not be changed,\n"
        "2 bad arguments or no such folder.\n");
}

// The dry run's line for a rename: the entry as it is on disk at its turn, and what it becomes.
QString RenameLine(const EntryOutcome& outcome) {
    return CliPath(outcome.path) + QStringLiteral(" -> ") + CliPath(outcome.newPath);
}

// The dry run's line for a rename that would fail.
QString PlannedFailureLine(const PlannedEntry& entry, bool swedish) {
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
                          .arg(CliPath(entry.takenBy));
            break;
        case NameConflict::ExistsOnDisk:
            why = Choose(swedish, QStringLiteral("vägras, namnet finns redan på disken"),
                         QStringLiteral("refused, that name already exists on disk"));
            break;
        case NameConflict::None:
            why = FailureReasonText(outcome.result.code, outcome.result.systemText, QString(),
                                    swedish);
            break;
    }
    return RenameLine(outcome) + QStringLiteral(": ") + why;
}

int PrintPlan(const RunPlan& plan, const CliConsole& console) {
    QTextStream& out = *console.out;
    QStringList failed;
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.outcome.result.outcome == RenameOutcome::Renamed) {
            out << RenameLine(entry.outcome) << u'\n';
        } else if (entry.outcome.result.outcome == RenameOutcome::Failed) {
            failed.append(PlannedFailureLine(entry, console.swedish));
        }
    }
    const RunReport& report = plan.report;
    if (!report.failures.empty()) {
        out << Choose(console.swedish, QStringLiteral("Skulle misslyckas:"),
                      QStringLiteral("Would fail:"))
            << u'\n';
        // The report holds what the listing could not read first, then the renames.
        const std::size_t unread = plan.lists.problems.size();
        for (std::size_t i = 0; i < unread && i < report.failures.size(); ++i) {
            const RunFailure& failure = report.failures[i];
            out << CliPath(failure.path) << QStringLiteral(": ")
                << FailureReasonText(failure, console.swedish) << u'\n';
        }
        for (const QString& line : failed) out << line << u'\n';
    }
    out << Choose(
               console.swedish,
               QStringLiteral("Plan: %1 att byta namn på, %2 oförändrade, %3 skulle misslyckas."),
               QStringLiteral("Plan: %1 to rename, %2 unchanged, %3 would fail."))
               .arg(report.renamed)
               .arg(report.unchanged)
               .arg(report.failures.size())
        << u'\n';
    out.flush();
    return report.failures.empty() ? kExitDone : kExitSomeFailed;
}

bool IsYes(const QString& answer) {
    const QString word = answer.trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes") ||
           word == QLatin1String("j") || word == QLatin1String("ja");
}

// The run's front end on a terminal: a progress bar on the error stream, drawn anew
// only when its percentage changes.
class ProgressListener : public RunListener {
  public:
    ProgressListener(int caseIndex, const CliConsole& console)
        : caseIndex_(caseIndex), console_(console) {}

    void PhaseStarted(RunPhase phase) override {
        label_ =
            phase == RunPhase::Files
                ? Choose(console_.swedish, QStringLiteral("Filer"), QStringLiteral("Files"))
                : Choose(console_.swedish, QStringLiteral("Mappar"), QStringLiteral("Folders"));
        shown_ = -1;
    }
    void EntryStarted(int, int, int progress) override {
        if (!console_.errorIsTerminal || progress == shown_) return;
        shown_ = progress;
        constexpr int kWidth = 30;
        const int filled = std::clamp(progress, 0, 100) * kWidth / 100;
        Write(*console_.err, QStringLiteral("\r%1 [%2%3] %4%")
                                 .arg(label_, -7)
                                 .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                                 .arg(progress, 3));
    }
    int CaseIndex() override { return caseIndex_; }
    void PhaseEnded(RunPhase) override {
        if (console_.errorIsTerminal && shown_ >= 0) Write(*console_.err, QStringLiteral("\n"));
    }

  private:
    int caseIndex_;
    const CliConsole& console_;
    QString label_;
    int shown_ = -1;
};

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

    RunRequest request;
    request.folder = folder;
    request.recursive = options.recursive;
    // Neither given means both, as in the window.
    request.files = options.files || !options.folders;
    request.folders = options.folders || !options.files;

    const RunPlan plan = PlanCaseChange(request, options.caseIndex);
    if (options.dryRun) return PrintPlan(plan, console);

    QTextStream& out = *console.out;
    const RunReport& foreseen = plan.report;
    Write(out, Choose(swedish,
                      QStringLiteral("Plan: %1 att byta namn på, %2 oförändrade, %3 skulle "
                                     "misslyckas."),
                      QStringLiteral("Plan: %1 to rename, %2 unchanged, %3 would fail."))
                       .arg(foreseen.renamed)
                       .arg(foreseen.unchanged)
                       .arg(foreseen.failures.size()) +
                   u'\n');
    const bool anythingToDo = foreseen.renamed > 0 || !foreseen.failures.empty();
    if (anythingToDo && !options.yes) {
        if (!console.inputIsTerminal) {
            return UsageError(
                console,
                Choose(swedish,
                       QStringLiteral("ingen terminal att fråga på; ange --yes för att byta "
                                      "namn utan att fråga"),
                       QStringLiteral("no terminal to ask for confirmation; pass --yes to "
                                      "rename without asking")));
        }
        Write(*console.err, Choose(swedish, QStringLiteral("Byta namn på %1 namn? [j/N] "),
                                   QStringLiteral("Rename %1 names? [y/N] "))
                                .arg(foreseen.renamed));
        const std::optional<QString> answer = console.readLine ? console.readLine() : std::nullopt;
        if (!answer || !IsYes(*answer)) {
            if (!answer) Write(*console.err, QStringLiteral("\n"));
            Write(out, Choose(swedish, QStringLiteral("Inget ändrades."),
                              QStringLiteral("Nothing was changed.")) +
                           u'\n');
            return kExitSomeFailed;
        }
    }

    ProgressListener listener(options.caseIndex, console);
    // Exactly the entries of the plan that was shown; one that changed on disk since
    // fails with its own reason.
    const RunReport report = RunCaseChange(request, listener, SystemFileSystem(), &plan.lists);
    out << Choose(swedish, QStringLiteral("Bytt namn: %1, oförändrade: %2, misslyckade: %3."),
                  QStringLiteral("Renamed: %1, unchanged: %2, failed: %3."))
               .arg(report.renamed)
               .arg(report.unchanged)
               .arg(report.failures.size())
        << u'\n';
    for (const RunFailure& failure : report.failures) {
        out << CliPath(failure.path) << QStringLiteral(": ") << FailureReasonText(failure, swedish)
            << u'\n';
    }
    out.flush();
    return report.failures.empty() ? kExitDone : kExitSomeFailed;
}
