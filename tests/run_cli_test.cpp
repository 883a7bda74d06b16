// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/journal/journal.h"
#include "core/text/names.h"
#include "deep_tree.h"
#include "faulty_journal_store.h"
#include "interrupted_run.h"
#include "memory_environment.h"
#include "platform/real_path.h"
#include "printers.h"
#include "state_folder.h"
#include "test_tree.h"

namespace {

struct CliResult {
    int code = -1;
    QString out;
    QString err;
};

struct CliSetting {
    bool terminal = false;
    bool swedish = false;
    std::vector<QString> answers;             // lines typed, in order; then the end of input
    std::function<void()> beforeAnswer = {};  // what happens while the question is open
    int columns = 0;                          // of the terminal; 0 when it cannot be told
    int stopAfter = -1;    // a signal asks the work to stop after this many of its entries
    QString numbers = {};  // the locale name that counts follow
};

CliResult RunCli(const QStringList& arguments, const CliSetting& setting,
                 const Services& services) {
    CliResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    std::size_t next = 0;
    CliConsole console;
    console.out = &out;
    console.err = &err;
    console.inputIsTerminal = setting.terminal;
    console.errorIsTerminal = setting.terminal;
    console.errorColumns = [&setting] { return setting.columns; };
    console.readLine = [&]() -> std::optional<QString> {
        if (setting.beforeAnswer) setting.beforeAnswer();
        if (next >= setting.answers.size()) return std::nullopt;
        return setting.answers[next++];
    };
    console.swedish = setting.swedish;
    console.numbers = NumbersLocale(setting.numbers);
    // The signal comes once the work has begun catching it.
    bool catching = false;
    int asked = 0;
    console.catchStopSignals = [&catching] { catching = true; };
    console.stopSignal = [&]() -> int {
        return catching && setting.stopAfter >= 0 && ++asked > setting.stopAfter ? SIGINT : 0;
    };
    result.code = RunCommandLine(arguments, console, services);
    return result;
}

// The command line in this process: the names on the disk, the journals and the
// environment in memory (the working folder the process's own), so that each test has
// runs of its own and can make the journal fail.
class CommandLine : public ::testing::Test {
  protected:
    CommandLine() { environment_.working = QDir::currentPath(); }

    CliResult RunCli(const QStringList& arguments, const CliSetting& setting = {}) {
        return ::RunCli(arguments, setting, services_);
    }
    std::optional<Journal> Last() { return LastJournal(journals_, environment_); }
    // A recursive lower-case dry run and run with Arguments on a fresh Tree: the dry run
    // changes nothing, the run makes exactly the renames the plan showed, and the tree
    // ends as After.
    void ExpectLowerRunAsPlanned(const QStringList& arguments, const QStringList& tree,
                                 QStringList after);

    FaultyJournalStore journals_;
    MemoryEnvironment environment_;
    Services services_{SystemFileSystem(), journals_,       SystemSettingsStore(),
                       environment_,       SystemThreads(), RealPath};
};

void CommandLine::ExpectLowerRunAsPlanned(const QStringList& arguments, const QStringList& tree,
                                          QStringList after) {
    const std::string name = arguments.join(u' ').toStdString();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, tree);
    const QStringList before = Tree(d);
    const CliResult plan = RunCli(arguments + QStringList{"--lower", "-rn", d});
    EXPECT_EQ(plan.code, kExitDone) << name;
    EXPECT_EQ(Tree(d), before) << name;
    const CliResult run = RunCli(arguments + QStringList{"--lower", "-ryv", d});
    EXPECT_EQ(run.code, kExitDone) << name << run.err.toStdString();
    EXPECT_EQ(run.out, plan.out) << name;
    QStringList now = Tree(d);
    now.sort(Qt::CaseInsensitive);
    after.sort(Qt::CaseInsensitive);
    EXPECT_EQ(now, after) << name;
}

QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Standard error without the count of the entries read that a terminal shows while the
// folder is read, and wipes once it has been: how many counts come depends on the clock.
QString WithoutReadingCount(const QString& err) {
    static const QRegularExpression count(
        QStringLiteral("^(\r(Reading|L\u00E4ser)\\.\\.\\. [^\r]*)+\r *\r"));
    return QString(err).remove(count);
}

TEST_F(CommandLine, UsageErrorsAreOneLineAndExitTwo) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    const QString file = d + "/plain.txt";
    MakeTree(d, {"plain.txt"});
    ASSERT_TRUE(QFile::link("/", d + "/root-link"));
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{}, "nomtide-cli: choose exactly one of --upper, --lower and --correct"},
        {{d}, "nomtide-cli: choose exactly one of --upper, --lower and --correct"},
        {{"--upper", "--lower", d},
         "nomtide-cli: choose exactly one of --upper, --lower and --correct"},
        {{"--lower", "--name-only", "--extension-only", d},
         "nomtide-cli: choose at most one of --name-only and --extension-only"},
        {{"--upper"}, "nomtide-cli: name a folder (see --help)"},
        {{"--upper", d, d}, "nomtide-cli: more than one folder: "},
        {{"--upper", "--recursve", d}, "nomtide-cli: unknown option --recursve (see --help)"},
        {{"--undo", "--name-only"},
         "nomtide-cli: --undo takes no folder, no case and no --dry-run"},
        {{"--lower", "-x", d}, "nomtide-cli: unknown option -x (see --help)"},
        {{"--lower", "-rx", d}, "nomtide-cli: unknown option -rx (see --help)"},
        // The root folder, however it is written or reached.
        {{"--lower", "/"}, "nomtide-cli: refusing to work on the root folder /; "},
        {{"-rn", "--lower", "//"}, "nomtide-cli: refusing to work on the root folder //; "},
        {{"--lower", "-y", "/tmp/.."},
         "nomtide-cli: refusing to work on the root folder /tmp/..; "},
        {{"--upper", d + "/root-link"}, "nomtide-cli: refusing to work on the root folder "},
        {{"--lower", d + "/missing"}, "nomtide-cli: Specify an existing folder: "},
        {{"--lower", file}, "nomtide-cli: Specify an existing folder: "},
        {{"--lower", ""}, "nomtide-cli: Specify an existing folder: \"\""},
        {{"--lower", "--", "--yes"}, "nomtide-cli: Specify an existing folder: --yes"},
        // A pattern that can match nothing below the folder.
        {{"--lower", "--exclude", "", d}, "nomtide-cli: --exclude needs a pattern that is not"},
        {{"--lower", "--exclude=/", d}, "nomtide-cli: --exclude needs a pattern that is not"},
        {{"--lower", "--exclude", "../x", d},
         "nomtide-cli: --exclude ../x can never match: no entry below the folder is named"},
        {{"--lower", "--exclude", "sub/./x", d}, "nomtide-cli: --exclude sub/./x can never match"},
        {{"--lower", "--exclude", d + "/plain.txt", d},
         "nomtide-cli: --exclude " + d +
             "/plain.txt can never match: give the path below the folder, as plain.txt"},
        {{"--lower", "--include", "", d}, "nomtide-cli: --include needs a pattern that is not"},
        {{"--lower", "--include", "a/../b", d},
         "nomtide-cli: --include a/../b can never match: no entry below the folder is named"},
        {{"--lower", "--include=" + d + "/plain.txt", d},
         "nomtide-cli: --include " + d +
             "/plain.txt can never match: give the path below the folder, as plain.txt"},
    };
    for (const auto& c : cases) {
        const std::string input = c.arguments.join(u' ').toStdString();
        const CliResult result = RunCli(c.arguments);
        EXPECT_EQ(result.code, kExitUsageError) << input;
        EXPECT_TRUE(result.out.isEmpty()) << input;
        EXPECT_EQ(Lines(result.err).size(), 1) << input;
        EXPECT_TRUE(result.err.startsWith(c.message))
            << input << " gave " << result.err.toStdString();
    }
    EXPECT_EQ(Tree(d), (QStringList{"plain.txt", "root-link"}));

    const CliResult swedish = RunCli({"--lower", d + "/saknas"}, {false, true, {}});
    EXPECT_EQ(swedish.code, kExitUsageError);
    EXPECT_EQ(swedish.err, "nomtide-cli: Ange en existerande mapp: " + d + "/saknas\n");
}

TEST_F(CommandLine, HelpAndVersion) {
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.code, kExitDone);
    EXPECT_TRUE(help.out.startsWith("Usage: nomtide-cli [options] FOLDER\n"));
    for (const char* option :
         {"--upper", "--lower", "--correct", "-r, --recursive", "--files", "--folders", "--hidden",
          "--exclude PATTERN", "--include PATTERN", "-n, --dry-run", "-y, --yes", "-v, --verbose",
          "--null", "--absolute", "--undo", "-h, --help", "-V, --version",
          "  3  the question was answered no"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    for (const char* letter : {"-h", "-V"}) EXPECT_EQ(RunCli({QString(letter)}).code, kExitDone);
    EXPECT_EQ(RunCli({"-V"}).out, "nomtide-cli " NOMTIDE_VERSION "\n");
    EXPECT_TRUE(RunCli({"--help"}, {false, true, {}}).out.startsWith("Användning: nomtide-cli"));
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.code, kExitDone);
    EXPECT_EQ(version.out, "nomtide-cli " NOMTIDE_VERSION "\n");
}

TEST_F(CommandLine, DryRunShowsEveryNameUnambiguouslyAndChangesNothing) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"my file.TXT", "Éclair.TXT", "two\nLINES.txt", "quote\"d.TXT", "plain.txt"});
    const QStringList before = Tree(d);
    const CliResult result = RunCli({"--lower", "--dry-run", d});
    EXPECT_EQ(result.code, kExitDone);
    EXPECT_EQ(result.err, "Plan: 4 to rename, 1 unchanged, 0 would fail.\n");
    QStringList lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5) << result.out.toStdString();
    EXPECT_EQ(lines.takeFirst(), "In " + d + ":");
    lines.sort();
    QStringList expected = {
        "\"my file.TXT\" -> \"my file.txt\"",
        "Éclair.TXT -> éclair.txt",
        "\"two\\nLINES.txt\" -> \"two\\nlines.txt\"",
        "\"quote\\\"d.TXT\" -> \"quote\\\"d.txt\"",
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Tree(d), before);
}

TEST_F(CommandLine, DryRunListsCollisionsAndNamesTakenOnDiskThenTheRunDoesAsPlanned) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"A.TXT", "a.TXT", "Top/Sub/b.txt", "Top/Sub/B.txt", "Top/Sub/X.JPG"});
    const CliResult plan = RunCli({"--lower", "-rn", d});
    EXPECT_EQ(plan.code, kExitSomeFailed);
    // Each line shows the entry as it is on disk at its turn: Sub after Top was renamed.
    EXPECT_EQ(Lines(plan.out), (QStringList{
                                   "In " + d + ":",
                                   "A.TXT -> a.txt",
                                   "Top/Sub/X.JPG -> Top/Sub/x.jpg",
                                   "Top/ -> top/",
                                   "top/Sub/ -> top/sub/",
                               }))
        << plan.out.toStdString();
    // What would fail is on the error stream, with the sums, each path whole.
    EXPECT_EQ(Lines(plan.err),
              (QStringList{
                  "Would fail:",
                  d + "/Top/Sub/B.txt -> " + d +
                      "/Top/Sub/b.txt: refused, that name already exists on disk",
                  d + "/a.TXT -> " + d + "/a.txt: refused, " + d + "/A.TXT takes that name first",
                  "Plan: 4 to rename, 1 unchanged, 2 would fail.",
              }))
        << plan.err.toStdString();
    EXPECT_EQ(Tree(d), (QStringList{"A.TXT", "Top/", "Top/Sub/", "Top/Sub/B.txt", "Top/Sub/X.JPG",
                                    "Top/Sub/b.txt", "a.TXT"}));

    // The failures name where the entries are after the run.
    const CliResult run = RunCli({"--lower", "--recursive", "--yes", d});
    EXPECT_EQ(run.code, kExitSomeFailed);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(Lines(run.err), (QStringList{
                                  "Plan: 4 to rename, 1 unchanged, 2 would fail.",
                                  "Renamed: 4, unchanged: 1, failed: 2.",
                                  d + "/top/sub/B.txt: a different entry, b.txt, already has "
                                      "that name",
                                  d + "/a.TXT: a different entry, a.txt, already has that name",
                              }))
        << run.err.toStdString();
    // A.TXT, first in the run's order, won the name a.txt; a.TXT kept its own.
    EXPECT_EQ(Snapshot(d),
              (QStringList{"a.TXT=a.TXT", "a.txt=A.TXT", "top/", "top/sub/",
                           "top/sub/B.txt=Top/Sub/B.txt", "top/sub/b.txt=Top/Sub/b.txt",
                           "top/sub/x.jpg=Top/Sub/X.JPG"}));
}

// For scripts: each rename of the plan, or of the renames made, is its old path and its
// new path as they are, each ending in NUL, so that a name holding " -> ", a blank or a
// line break is read back whole; the folder they are below comes first, unless
// --absolute writes whole paths. Standard error stays text, its paths quoted.
TEST_F(CommandLine, NullWritesEachRenameAsTwoPathsEachEndingInNul) {
    for (const QStringList& options :
         {QStringList{"-n", "--null"}, QStringList{"-yv", "--null"}, QStringList{"-y", "--null"},
          QStringList{"-n", "--null", "--absolute"}, QStringList{"-y", "--null", "--absolute"}}) {
        const std::string name = options.join(' ').toStdString();
        const bool absolute = options.contains("--absolute");
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        // A folder whose path a line would quote.
        const QString d = temp.path() + "/My Photos";
        MakeTree(d, {"A -> B.TXT", "my file.TXT", "two\nLINES.txt", "plain.txt", "x -> y/",
                     "x -> y/Z.TXT", "My Clash.txt", "my clash.txt"});
        const CliResult result = RunCli(options + QStringList{"--lower", "-r", d});
        EXPECT_EQ(result.code, kExitSomeFailed) << name;
        ASSERT_TRUE(result.out.endsWith(QChar(u'\0'))) << name;
        QStringList fields = result.out.split(QChar(u'\0'));
        fields.removeLast();  // after the last NUL
        const QString below = absolute ? d + "/" : QString();
        if (!absolute) {
            ASSERT_FALSE(fields.isEmpty()) << name;
            EXPECT_EQ(fields.takeFirst(), d) << name;
        }
        ASSERT_EQ(fields.size() % 2, 0) << name;
        QStringList pairs;
        for (qsizetype i = 0; i < fields.size(); i += 2)
            pairs.append(fields[i] + u'|' + fields[i + 1]);
        pairs.sort();
        EXPECT_EQ(pairs, (QStringList{
                             below + "A -> B.TXT|" + below + "a -> b.txt",
                             below + "my file.TXT|" + below + "my file.txt",
                             below + "two\nLINES.txt|" + below + "two\nlines.txt",
                             below + "x -> y/Z.TXT|" + below + "x -> y/z.txt",
                         }))
            << name;
        // The failure on standard error: one line, the whole path quoted.
        EXPECT_FALSE(result.err.contains(QChar(u'\0'))) << name;
        EXPECT_TRUE(result.err.contains("\"" + d + "/My Clash.txt\"")) << result.err.toStdString();
    }
}

// Verbose: each rename on standard output as it is made, the entry named as it is on
// disk at its turn, below the folder named first (whole, without the folder, with
// --absolute); failures on standard error; no progress bar in between.
TEST_F(CommandLine, VerbosePrintsEachRenameAsItIsMade) {
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "--absolute" : "relative");
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString d = temp.path();
        MakeTree(d, {"Top/Sub/X.JPG", "A.TXT", "a.TXT"});
        QStringList arguments{"--lower", "-r", "--verbose", "-y", d};
        if (absolute) arguments.prepend("--absolute");
        const CliResult result = RunCli(arguments, {true, false, {}});
        EXPECT_EQ(result.code, kExitSomeFailed);
        const QString below = absolute ? d + "/" : QString();
        QStringList expected{
            below + "A.TXT -> " + below + "a.txt",
            below + "Top/Sub/X.JPG -> " + below + "Top/Sub/x.jpg",
            below + "Top/ -> " + below + "top/",
            below + "top/Sub/ -> " + below + "top/sub/",
        };
        if (!absolute) expected.prepend("In " + d + ":");
        EXPECT_EQ(Lines(result.out), expected);
        EXPECT_EQ(Lines(WithoutReadingCount(result.err)),
                  (QStringList{
                      "Plan: 4 to rename, 0 unchanged, 1 would fail.",
                      "Renamed: 4, unchanged: 0, failed: 1.",
                      d + "/a.TXT: a different entry, a.txt, already has that name",
                  }));
    }
}

// The folder given as a relative path: the plan names it once, whole, as the system
// resolves it, and each entry below it; --absolute gives every path whole and no folder
// line. In Swedish the folder line is Swedish too.
TEST_F(CommandLine, TheDryRunNamesTheFolderOnceAndEachEntryBelowIt) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"Photos/Sub/IMG_0012.JPG", "Photos/a b.TXT", "Photos/plain.txt", "Done/a.txt"});
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d));
    environment_.working = d;
    const CliResult relative = RunCli({"--lower", "-rn", "Photos"});
    const CliResult swedish = RunCli({"--lower", "-rn", "Photos/"}, {false, true, {}});
    const CliResult absolute = RunCli({"--lower", "-rn", "--absolute", "./Photos"});
    const CliResult nothing = RunCli({"--lower", "-rn", "Done"});
    ASSERT_TRUE(QDir::setCurrent(working));

    EXPECT_EQ(relative.code, kExitDone) << relative.err.toStdString();
    EXPECT_EQ(relative.out, "In " + d +
                                "/Photos:\n"
                                "Sub/IMG_0012.JPG -> Sub/img_0012.jpg\n"
                                "\"a b.TXT\" -> \"a b.txt\"\n"
                                "Sub/ -> sub/\n");
    EXPECT_EQ(swedish.out, QString(relative.out).replace(0, 2, "I"));
    EXPECT_EQ(absolute.code, kExitDone);
    const QString p = d + "/Photos/";
    EXPECT_EQ(absolute.out, p + "Sub/IMG_0012.JPG -> " + p + "Sub/img_0012.jpg\n\"" + p +
                                "a b.TXT\" -> \"" + p + "a b.txt\"\n" + p + "Sub/ -> " + p +
                                "sub/\n");
    // A plan with nothing to rename writes nothing, not even the folder.
    EXPECT_EQ(nothing.code, kExitDone);
    EXPECT_EQ(nothing.out, QString());
    EXPECT_EQ(nothing.err, "Plan: 0 to rename, 1 unchanged, 0 would fail.\n");
}

// Hidden entries: left out of the plan and the run unless --hidden.
TEST_F(CommandLine, HiddenEntriesOnlyWithHidden) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {".git/HEAD", ".bashrc", "Notes.TXT"});
    const CliResult plain = RunCli({"--upper", "-rn", d});
    EXPECT_EQ(Lines(plain.out), (QStringList{"In " + d + ":", "Notes.TXT -> NOTES.TXT"}));
    const CliResult hidden = RunCli({"--upper", "-rn", "--hidden", d});
    EXPECT_EQ(Lines(hidden.out), (QStringList{"In " + d + ":", ".bashrc -> .BASHRC",
                                              "Notes.TXT -> NOTES.TXT", ".git/ -> .GIT/"}))
        << hidden.out.toStdString();
    EXPECT_EQ(RunCli({"--upper", "-ry", d}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{".bashrc", ".git/", ".git/HEAD", "NOTES.TXT"}));
    EXPECT_EQ(RunCli({"--lower", "-ry", "--hidden", d}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{".bashrc", ".git/", ".git/head", "notes.txt"}));
}

// --extension-only and --name-only: the plan and the run change that part of the files'
// names alone; folders change whole with --name-only and not at all with --extension-only.
// The journal keeps the part: --history shows it, and the undo gives the names back.
TEST_F(CommandLine, APartOfTheNamesChangesAlone) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"IMG_0012.JPG", "Trip.2024/IMG_0013.Jpeg", "README", ".Hidden.TXT"});

    const CliResult plan = RunCli({"--lower", "--extension-only", "-rn", "--hidden", d});
    EXPECT_EQ(plan.code, kExitDone);
    EXPECT_EQ(Lines(plan.out), (QStringList{
                                   "In " + d + ":",
                                   ".Hidden.TXT -> .Hidden.txt",
                                   "IMG_0012.JPG -> IMG_0012.jpg",
                                   "Trip.2024/IMG_0013.Jpeg -> Trip.2024/IMG_0013.jpeg",
                               }))
        << plan.out.toStdString();
    EXPECT_EQ(Lines(WithoutReadingCount(plan.err)).first(),
              "Plan: 3 to rename, 2 unchanged, 0 would fail.");
    ASSERT_EQ(RunCli({"--lower", "--extension-only", "-ry", "--hidden", d}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{".Hidden.txt", "IMG_0012.jpg", "README", "Trip.2024/",
                                    "Trip.2024/IMG_0013.jpeg"}));
    ASSERT_TRUE(Last());
    EXPECT_EQ(Last()->part, NamePart::ExtensionOnly);

    ASSERT_EQ(RunCli({"--correct", "--name-only", "-ry", d}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{".Hidden.txt", "Img_0012.jpg", "Readme", "Trip.2024/",
                                    "Trip.2024/Img_0013.jpeg"}));

    // A run of the whole names, as every run before the part was kept.
    ASSERT_EQ(RunCli({"--upper", "-y", d}).code, kExitDone);
    const QStringList history = Lines(RunCli({"--history"}).out);
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].split(u'\t').value(1), "upper");
    EXPECT_EQ(history[1].split(u'\t').value(1), "correct, name only");
    EXPECT_EQ(history[2].split(u'\t').value(1), "lower, extension only");
    const QStringList swedish = Lines(RunCli({"--history"}, {false, true, {}}).out);
    ASSERT_EQ(swedish.size(), 3);
    EXPECT_EQ(swedish[2].split(u'\t').value(1), "gemener, bara filändelsen");

    ASSERT_EQ(RunCli({"--undo", "-y"}).code, kExitDone);
    ASSERT_EQ(RunCli({"--undo", "-y"}).code, kExitDone);
    ASSERT_EQ(RunCli({"--undo", "-y"}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{".Hidden.TXT", "IMG_0012.JPG", "README", "Trip.2024/",
                                    "Trip.2024/IMG_0013.Jpeg"}));
}

// --exclude: the dry run lists, and the run renames, the same entries; a folder left out
// keeps its name and everything below it.
TEST_F(CommandLine, ExcludeLeavesOutTheSameEntriesInThePlanAndTheRun) {
    const QStringList tree = {"Notes.TXT", "Photo.JPG",  "Build/",     "Build/Out.TXT",
                              "Src/",      "Src/Main.C", "Src/Build/", "Src/Build/X.TXT"};
    const struct {
        QStringList arguments;
        QStringList after;
    } cases[] = {
        {{"--exclude", "*.jpg"},
         {"build/", "build/out.txt", "notes.txt", "Photo.JPG", "src/", "src/build/",
          "src/build/x.txt", "src/main.c"}},
        // A folder, at every depth, with everything below it.
        {{"--exclude=build"},
         {"Build/", "Build/Out.TXT", "notes.txt", "photo.jpg", "src/", "src/Build/",
          "src/Build/X.TXT", "src/main.c"}},
        // With "/": the path below FOLDER, so only Src's Build.
        {{"--exclude", "src/build"},
         {"build/", "build/out.txt", "notes.txt", "photo.jpg", "src/", "src/Build/",
          "src/Build/X.TXT", "src/main.c"}},
        {{"--exclude", "notes.txt", "--exclude", "SRC"},
         {"build/", "build/out.txt", "Notes.TXT", "photo.jpg", "Src/", "Src/Build/",
          "Src/Build/X.TXT", "Src/Main.C"}},
        {{"--exclude", "*.pdf"},
         {"build/", "build/out.txt", "notes.txt", "photo.jpg", "src/", "src/build/",
          "src/build/x.txt", "src/main.c"}},
    };
    for (const auto& c : cases) ExpectLowerRunAsPlanned(c.arguments, tree, c.after);
    EXPECT_EQ(RunCli({"--lower", "-n", "/tmp", "--exclude"}).err,
              "nomtide-cli: --exclude needs a pattern (see --help)\n");
}

// --include: only the entries that match are renamed, in the plan and the run alike; a
// folder that matches no include is walked into but keeps its name, and --exclude wins.
TEST_F(CommandLine, IncludeRenamesOnlyTheMatchingEntriesAndExcludeWins) {
    const QStringList tree = {"A.JPG",      "Notes.TXT",   "Trip/",           "Trip/B.JPG",
                              "Trip/C.PNG", "Trip/Day/",   "Trip/Day/D.jpg",  "Skip/",
                              "Skip/E.JPG", "Photos.JPG/", "Photos.JPG/F.TXT"};
    const struct {
        QStringList arguments;
        QStringList after;
    } cases[] = {
        // A folder named like a match is renamed; one left out by --exclude is not walked into.
        {{"--include", "*.jpg", "--exclude", "Skip/"},
         {"a.jpg", "Notes.TXT", "Trip/", "Trip/b.jpg", "Trip/C.PNG", "Trip/Day/", "Trip/Day/d.jpg",
          "Skip/", "Skip/E.JPG", "photos.jpg/", "photos.jpg/F.TXT"}},
        // Folders only, and a path below FOLDER, given more than once.
        {{"--include=*/", "--include", "trip/*.png"},
         {"A.JPG", "Notes.TXT", "trip/", "trip/B.JPG", "trip/c.png", "trip/day/", "trip/day/D.jpg",
          "skip/", "skip/E.JPG", "photos.jpg/", "photos.jpg/F.TXT"}},
        // Where the include and the exclude name the same entries, nothing is renamed.
        {{"--include", "*.jpg", "--exclude", "*.JPG"}, tree},
    };
    for (const auto& c : cases) ExpectLowerRunAsPlanned(c.arguments, tree, c.after);
    EXPECT_EQ(RunCli({"--lower", "-n", "/tmp", "--include"}).err,
              "nomtide-cli: --include needs a pattern (see --help)\n");
}

TEST_F(CommandLine, ConfirmationOnATerminalOnlyAndYesSkipsIt) {
    const struct {
        const char* name;
        CliSetting setting;
        bool yes;
        int code;
        bool renamed;
        const char* lastLine;
    } cases[] = {
        {"no terminal", {false, false, {"y"}}, false, kExitUsageError, false, nullptr},
        {"answer no", {true, false, {"n"}}, false, kExitAnsweredNo, false, "Nothing was changed."},
        {"end of input", {true, false, {}}, false, kExitAnsweredNo, false, "Nothing was changed."},
        {"answer yes",
         {true, false, {" Y "}},
         false,
         kExitDone,
         true,
         "Renamed: 1, unchanged: 1, failed: 0."},
        {"swedish ja",
         {true, true, {"ja"}},
         false,
         kExitDone,
         true,
         "Bytt namn: 1, oförändrade: 1, misslyckade: 0."},
        {"--yes without a terminal",
         {false, false, {}},
         true,
         kExitDone,
         true,
         "Renamed: 1, unchanged: 1, failed: 0."},
    };
    for (const auto& c : cases) {
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        MakeTree(temp.path(), {"Big.TXT", "small.txt"});
        QStringList arguments = {"--files", "--lower", temp.path()};
        if (c.yes) arguments.prepend("--yes");
        const CliResult result = RunCli(arguments, c.setting);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(Tree(temp.path()), c.renamed ? QStringList({"big.txt", "small.txt"})
                                               : QStringList({"Big.TXT", "small.txt"}))
            << c.name;
        if (c.lastLine) {
            EXPECT_TRUE(result.err.endsWith(QString::fromUtf8(c.lastLine) + u'\n'))
                << c.name << ": " << result.err.toStdString();
        }
        EXPECT_TRUE(result.out.isEmpty()) << c.name;
        const bool asked = c.setting.terminal && !c.yes;
        EXPECT_EQ(result.err.contains(c.setting.swedish ? "Byta namn på 1 namn? [j/N] "
                                                        : "Rename 1 names? [y/N] "),
                  asked)
            << c.name;
    }
    // Without a terminal the refusal says why, in one line.
    QTemporaryDir temp;
    MakeTree(temp.path(), {"Big.TXT"});
    const CliResult refused = RunCli({"--lower", temp.path()});
    EXPECT_EQ(refused.err,
              "nomtide-cli: no terminal to ask for confirmation; pass --yes to "
              "rename without asking\n");
}

TEST_F(CommandLine, ProgressBarOnATerminalOnly) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeTree(temp.path(), {"A.TXT", "B.TXT", "C.TXT"});
    const CliResult quiet = RunCli({"--lower", "--yes", temp.path()});
    EXPECT_FALSE(quiet.err.contains(u'\r')) << quiet.err.toStdString();
    MakeTree(temp.path(), {"D.TXT"});
    const CliResult shown = RunCli({"--upper", "--yes", "--files", temp.path()}, {true, false, {}});
    // The count of the entries read stands in the line while the folder is read, and is
    // wiped once the reading ends.
    EXPECT_EQ(shown.err,
              "\rReading... 4\r            \r"
              "Plan: 3 to rename, 1 unchanged, 0 would fail.\n"
              "\rFiles   [------------------------------]   0%"
              "\rFiles   [#########---------------------]  33%"
              "\rFiles   [####################----------]  67%"
              "\rFiles   [##############################] 100%\n"
              "Renamed: 3, unchanged: 1, failed: 0.\n");
}

// While the folder is read, the count of the entries read stands on the terminal in the
// progress line's place, in the language and with the digits grouped as the locale
// groups them; it never takes the last column, and is wiped once the reading ends.
TEST_F(CommandLine, TheEntriesReadAreCountedOnATerminal) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QStringList names;
    for (int i = 0; i < 1200; ++i) names.append(QStringLiteral("n%1").arg(i));
    MakeTree(temp.path(), names);
    const struct {
        bool swedish;
        const char* numbers;
        int columns;
        QString line;  // empty when none is drawn
    } cases[] = {
        {false, "en_US.UTF-8", 0, "Reading... 1,200"},
        {false, "en_US.UTF-8", 17, "Reading... 1,200"},
        {false, "en_US.UTF-8", 16, ""},
        {false, "C", 80, "Reading... 1200"},
        {true, "sv_SE.UTF-8", 80, QStringLiteral("L\u00E4ser... 1\u00A0200")},
    };
    for (const auto& c : cases) {
        CliSetting setting{true, c.swedish, {}};
        setting.columns = c.columns;
        setting.numbers = c.numbers;
        const CliResult result = RunCli({"--upper", "--dry-run", temp.path()}, setting);
        EXPECT_EQ(result.code, kExitDone) << c.columns;
        const QString wiped = c.line.isEmpty()
                                  ? QString()
                                  : u'\r' + c.line + u'\r' + QString(c.line.size(), u' ') + u'\r';
        EXPECT_TRUE(result.err.startsWith(wiped + "Plan: "))
            << c.columns << ": " << result.err.left(80).toStdString();
        // Not on a pipe.
        setting.terminal = false;
        EXPECT_FALSE(RunCli({"--upper", "--dry-run", temp.path()}, setting).err.contains(u'\r'));
    }
}

// The progress line fits the terminal: a shorter bar, then no bar, then the percentage
// alone; never the last column, so it never wraps.
TEST_F(CommandLine, ProgressLineFitsTheWidthOfTheTerminal) {
    const struct {
        int columns;
        const char* last;  // the line at 100%, "" when none is drawn
    } cases[] = {
        {200, "Files   [##############################] 100%"},
        {46, "Files   [##############################] 100%"},
        {45, "Files   [#############################] 100%"},
        {40, "Files   [########################] 100%"},
        {26, "Files   [##########] 100%"},
        {25, "Files 100%"},
        {11, "Files 100%"},
        {10, "100%"},
        {5, "100%"},
        {4, ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        MakeTree(temp.path(), {"A.TXT", "B.TXT", "C.TXT"});
        CliSetting setting{true, false, {}};
        setting.columns = c.columns;
        const CliResult result = RunCli({"--lower", "--yes", "--files", temp.path()}, setting);
        EXPECT_EQ(result.code, kExitDone) << c.columns;
        const QStringList lines = Lines(result.err);
        ASSERT_EQ(lines.size(), QString(c.last).isEmpty() ? 2 : 3) << result.err.toStdString();
        if (QString(c.last).isEmpty()) continue;
        const QStringList drawn = lines[1].split(u'\r', Qt::SkipEmptyParts);
        EXPECT_EQ(drawn.size(), 3) << c.columns;  // 0%, 50%, 100%
        for (const QString& line : drawn)
            EXPECT_LT(line.size(), c.columns) << c.columns << ": " << line.toStdString();
        EXPECT_EQ(drawn.last(), c.last) << c.columns;
    }
}

// The counts of the sums are grouped as the locale groups digits; the C locale and a
// locale Qt does not know group none. The texts stay as they are.
TEST_F(CommandLine, CountsAreGroupedAsTheLocaleGroupsThem) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    QStringList names;
    for (int i = 0; i < 1234; ++i) names.append(QStringLiteral("F%1.TXT").arg(i));
    MakeTree(d, names);
    const struct {
        const char* locale;
        bool swedish;
        const char* sums;
    } cases[] = {
        {"", false, "Plan: 1234 to rename, 0 unchanged, 0 would fail."},
        {"C", false, "Plan: 1234 to rename, 0 unchanged, 0 would fail."},
        {"C.UTF-8", false, "Plan: 1234 to rename, 0 unchanged, 0 would fail."},
        {"POSIX", false, "Plan: 1234 to rename, 0 unchanged, 0 would fail."},
        {"xx_YY.UTF-8", false, "Plan: 1234 to rename, 0 unchanged, 0 would fail."},
        {"en_US.UTF-8", false, "Plan: 1,234 to rename, 0 unchanged, 0 would fail."},
        {"de_DE.UTF-8", false, "Plan: 1.234 to rename, 0 unchanged, 0 would fail."},
        {"sv_SE.UTF-8", true,
         "Plan: 1\u00a0234 att byta namn på, 0 oförändrade, 0 skulle misslyckas."},
    };
    for (const auto& c : cases) {
        CliSetting setting{false, c.swedish, {}};
        setting.numbers = c.locale;
        const CliResult plan = RunCli({"--lower", "-n", d}, setting);
        EXPECT_EQ(plan.err, QString::fromUtf8(c.sums) + u'\n') << c.locale;
    }
    CliSetting english;
    english.numbers = "en_US.UTF-8";
    const CliResult run = RunCli({"--lower", "--yes", d}, english);
    EXPECT_EQ(Lines(run.err).last(), "Renamed: 1,234, unchanged: 0, failed: 0.");
}

TEST_F(CommandLine, AfterYesRenamesExactlyThePlannedEntries) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"Gone.TXT", "Kept.TXT", "Later/"});
    CliSetting setting{true, false, {"y"}, {}};
    // While the question is open, one planned entry goes and a new one comes.
    setting.beforeAnswer = [&] {
        QFile::remove(d + "/Gone.TXT");
        WriteFile(d + "/New.TXT", "new");
    };
    const CliResult run = RunCli({"--lower", "--files", d}, setting);
    EXPECT_EQ(run.code, kExitSomeFailed);
    EXPECT_EQ(Lines(WithoutReadingCount(run.err)).first(),
              "Plan: 2 to rename, 0 unchanged, 0 would fail.");
    // After the question and the progress bar, the summary.
    EXPECT_EQ(Lines(run.err).mid(2), (QStringList{"Renamed: 1, unchanged: 0, failed: 1.",
                                                  d + "/Gone.TXT: no longer there"}));
    EXPECT_EQ(Tree(d), (QStringList{"Later/", "New.TXT", "kept.txt"}));
}

#ifdef NOMTIDE_CLI_PATH
// Runs Command (a program and its first arguments, nomtide-cli among them) with Arguments
// after them, in the C.UTF-8 locale and the environment given beside the test's own.
CliResult RunCommand(const QStringList& command, const QStringList& arguments,
                     const QStringList& variables = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.start(command.first(), command.mid(1) + arguments);
    process.closeWriteChannel();
    CliResult result;
    if (!process.waitForFinished(60000)) return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The program as a process: its streams are pipes, so it has no terminal.
CliResult RunProgram(const QStringList& arguments, const QString& locale = "C.UTF-8") {
    return RunCommand({NOMTIDE_CLI_PATH}, arguments, {"LC_ALL=" + locale});
}

TEST_F(CommandLine, UndoGivesTheLastRunsNamesBackOnce) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "Sub/", "Sub/b.txt"});
    const QStringList before = Snapshot(d);

    const CliResult nothing = RunCli({"--undo", "--yes"});
    EXPECT_EQ(nothing.code, kExitUsageError);
    EXPECT_EQ(nothing.err, "nomtide-cli: no run to undo\n");
    ASSERT_EQ(RunCli({"--upper", "-r", "--yes", d}).code, kExitDone);
    const QStringList renamed = Snapshot(d);
    ASSERT_EQ(renamed, (QStringList{"A.TXT=a.txt", "SUB/", "SUB/B.TXT=Sub/b.txt"}));

    EXPECT_EQ(RunCli({"--undo"}).code, kExitUsageError);  // no terminal to ask
    EXPECT_EQ(RunCli({"--undo", d, "--yes"}).code, kExitUsageError);
    const CliResult no = RunCli({"--undo"}, {true, false, {"n"}});
    EXPECT_EQ(no.code, kExitAnsweredNo);
    EXPECT_EQ(Lines(no.err), (QStringList{"Undo the last run, in " + d + ": 3 names to give back.",
                                          "Undo? [y/N] Nothing was changed."}));
    EXPECT_EQ(Snapshot(d), renamed);

    const CliResult yes = RunCli({"--undo"}, {true, false, {"y"}});
    EXPECT_EQ(yes.code, kExitDone);
    EXPECT_TRUE(yes.err.endsWith("Renamed: 3, unchanged: 0, failed: 0.\n"))
        << yes.err.toStdString();
    EXPECT_EQ(Snapshot(d), before);

    const CliResult again = RunCli({"--undo", "--yes"}, {false, true, {}});
    EXPECT_EQ(again.code, kExitUsageError);
    EXPECT_EQ(again.err, "nomtide-cli: senaste körningen, i " + d + ", är redan ångrad\n");
    EXPECT_EQ(Snapshot(d), before);
}

// A journal that does not say which folder its run worked in (one of an earlier version)
// is undone only once the question, which names the folder, is answered on a terminal:
// --yes and the lack of a terminal are refused, and nothing is renamed.
TEST_F(CommandLine, AJournalWithoutTheFoldersIdentityIsUndoneOnlyWhenAnswered) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"A.TXT"});
    const QString journals = JournalFolder(environment_);
    ASSERT_TRUE(journals_.MakeFolder(journals).ok());
    journals_.files.insert(journals + "/0000000001.journal",
                           {"nomtide-journal\t2\nfolder\t" + EncodeName(d) +
                            "\nP\t\nR\tf\ta.txt\tA.TXT\nD\tnew\nfinished\n"});
    const QString refusal =
        "nomtide-cli: the journal of the last run does not say which folder "
        "it worked in; to undo it in " +
        d + ", answer the question on a terminal, without --yes\n";
    for (const CliSetting& setting : {CliSetting{false, false, {}}, CliSetting{true, false, {}}}) {
        const CliResult refused = RunCli({"--undo", "--yes"}, setting);
        EXPECT_EQ(refused.code, kExitAnsweredNo);
        EXPECT_EQ(refused.err, refusal);
    }
    const CliResult noTerminal = RunCli({"--undo"});
    EXPECT_EQ(noTerminal.code, kExitAnsweredNo);
    EXPECT_EQ(noTerminal.err, refusal);
    EXPECT_EQ(Snapshot(d), QStringList{"A.TXT=A.TXT"});

    const CliResult yes = RunCli({"--undo"}, {true, false, {"y"}});
    EXPECT_EQ(yes.code, kExitDone);
    EXPECT_TRUE(yes.err.startsWith("Undo the last run, in " + d + ": 1 names to give back."))
        << yes.err.toStdString();
    EXPECT_EQ(Snapshot(d), QStringList{"a.txt=A.TXT"});
}

// The undo shows its progress as the run does, on a terminal only.
TEST_F(CommandLine, TheUndoShowsItsProgressOnATerminal) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt", "c.txt"});
    ASSERT_EQ(RunCli({"--upper", "--yes", d}).code, kExitDone);
    CliSetting setting{true, false, {"y"}};
    setting.columns = 30;
    // Verbose or not: the undo prints no renames, so its bar shows.
    const CliResult undo = RunCli({"--undo", "--verbose"}, setting);
    EXPECT_EQ(undo.code, kExitDone);
    EXPECT_EQ(undo.err, "Undo the last run, in " + d +
                            ": 3 names to give back.\n"
                            "Undo? [y/N] "
                            "\rUndoing [--------------]   0%"
                            "\rUndoing [#######-------]  50%"
                            "\rUndoing [##############] 100%\n"
                            "Renamed: 3, unchanged: 0, failed: 0.\n");
    EXPECT_EQ(Tree(d), (QStringList{"a.txt", "b.txt", "c.txt"}));

    ASSERT_EQ(RunCli({"--upper", "--yes", d}).code, kExitDone);
    const CliResult quiet = RunCli({"--undo", "--yes"});
    EXPECT_EQ(quiet.code, kExitDone);
    EXPECT_FALSE(quiet.err.contains(u'\r')) << quiet.err.toStdString();
}

// A signal during a run or an undo stops it after the entry in hand; the sums count what
// was left, the exit status is 128 + the signal, and the undo gives back what was done.
TEST_F(CommandLine, ASignalStopsTheWorkWithItsSums) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "0.TXT", "sub/"});
    CliSetting setting;
    setting.stopAfter = 3;  // 0.TXT, which needs no change, comes first
    const CliResult run = RunCli({"--upper", "--yes", d}, setting);
    EXPECT_EQ(run.code, 130);
    EXPECT_EQ(Lines(run.err),
              (QStringList{"Plan: 6 to rename, 1 unchanged, 0 would fail.",
                           "nomtide-cli: interrupted: the run stopped after the entry in hand; "
                           "nomtide-cli --undo gives the names it changed back",
                           "Renamed: 2, unchanged: 1, failed: 0, left to change: 4."}));
    EXPECT_EQ(Tree(d), (QStringList{"0.TXT", "A.TXT", "B.TXT", "c.txt", "d.txt", "e.txt", "sub/"}));

    setting.stopAfter = 1;
    const CliResult undo = RunCli({"--undo", "--yes"}, setting);
    EXPECT_EQ(undo.code, 130);
    EXPECT_EQ(Lines(undo.err).mid(1),
              (QStringList{"nomtide-cli: interrupted: the undo stopped after the entry in hand; "
                           "nomtide-cli --undo takes up the rest",
                           "Renamed: 1, unchanged: 0, failed: 0, left to change: 1."}));
    EXPECT_EQ(Tree(d), (QStringList{"0.TXT", "A.TXT", "b.txt", "c.txt", "d.txt", "e.txt", "sub/"}));
    EXPECT_EQ(RunCli({"--undo", "--yes"}).code, kExitDone);
    EXPECT_EQ(Tree(d), (QStringList{"0.TXT", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "sub/"}));
}

TEST_F(CommandLine, AfterAnInterruptedRunSuggestsTheUndoAndLeavesItsTemporaryNameAlone) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt"});
    ASSERT_NO_FATAL_FAILURE(LeaveARunUnderATemporaryName(d, journals_, environment_));
    const QString notice = "nomtide-cli: the last run, in " + d +
                           ", did not finish; nomtide-cli --undo gives its names back";
    const CliResult plan = RunCli({"--upper", "--hidden", "-n", d});
    EXPECT_EQ(plan.code, kExitSomeFailed);
    EXPECT_EQ(Lines(plan.out), (QStringList{"In " + d + ":", "b.txt -> B.TXT"}));
    EXPECT_EQ(Lines(plan.err),
              (QStringList{notice, "Would fail:",
                           d + "/.nomtide-1-1.tmp: left by a run that did not finish; undo that "
                               "run first (Undo last run, or nomtide-cli --undo)",
                           "Plan: 1 to rename, 0 unchanged, 1 would fail."}));

    // Said wherever names are worked on, a run refused for its arguments too; not where
    // only the history, help or the version is asked for.
    EXPECT_TRUE(RunCli({"--upper", d}).err.startsWith(notice));
    EXPECT_TRUE(RunCli({"--lower", "--upper", d}).err.startsWith(notice));
    for (const QStringList& arguments :
         {QStringList{"--history"}, QStringList{"--help"}, QStringList{"--version"}})
        EXPECT_FALSE(RunCli(arguments).err.contains(notice)) << arguments[0].toStdString();
    const CliResult undo = RunCli({"--undo", "--yes"});
    EXPECT_EQ(undo.code, kExitDone);
    EXPECT_FALSE(undo.err.contains(notice));
    EXPECT_EQ(Tree(d), (QStringList{"a.txt", "b.txt"}));
    EXPECT_FALSE(RunCli({"--upper", "-n", d}).err.contains(notice));
}

// A run after an interrupted one: the undo takes both, newest first, and its question
// says so.
TEST_F(CommandLine, UndoGoesOnToAnInterruptedRunBeforeTheLast) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt"});
    ASSERT_NO_FATAL_FAILURE(LeaveARunUnderATemporaryName(d, journals_, environment_));
    ASSERT_EQ(RunCli({"--upper", "--yes", d}).code, kExitDone);
    ASSERT_EQ(Tree(d), (QStringList{".nomtide-1-1.tmp", "B.TXT"}));

    const CliResult undo = RunCli({"--undo"}, {true, false, {"y"}});
    EXPECT_EQ(undo.code, kExitDone) << undo.err.toStdString();
    EXPECT_EQ(Lines(undo.err).mid(0, 2),
              (QStringList{"Undo the last run, in " + d + ": 2 names to give back.",
                           "The undo takes 2 runs, newest first: older runs that did not finish, "
                           "or left an entry under a temporary name, come after it."}));
    EXPECT_EQ(Tree(d), (QStringList{"a.txt", "b.txt"}));
    const CliResult again = RunCli({"--undo", "--yes"});
    EXPECT_EQ(again.code, kExitUsageError);
    EXPECT_EQ(again.err, "nomtide-cli: the last run, in " + d + ", has already been undone\n");
}

// --history lists the runs kept, newest first, from the journals real runs wrote: when
// each began, in local time, its case, the names it changed, how it stands, its folder.
TEST_F(CommandLine, HistoryListsTheKeptRunsNewestFirst) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path() + "/tree";
    const QString other = temp.path() + "/my photos";
    MakeTree(temp.path(), {"tree/a.txt", "tree/b.txt", "tree/Sub/c.txt", "my photos/a.txt"});

    const CliResult none = RunCli({"--history"});
    EXPECT_EQ(none.code, kExitDone);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(none.err, "No runs are kept.\n");

    // Each run begins a minute after the one before.
    const qint64 start = environment_.now;
    ASSERT_NO_FATAL_FAILURE(LeaveARunUnderATemporaryName(other, journals_, environment_));
    environment_.now += 60'000;
    ASSERT_EQ(RunCli({"--upper", "-ry", d}).code, kExitDone);
    environment_.now += 60'000;
    ASSERT_EQ(RunCli({"--lower", "--files", "-y", d}).code, kExitDone);
    environment_.now += 60'000;
    ASSERT_EQ(RunCli({"--undo", "-y"}).code, kExitDone);

    const CliResult history = RunCli({"--history"});
    EXPECT_EQ(history.code, kExitDone);
    EXPECT_TRUE(history.err.isEmpty()) << history.err.toStdString();
    const QStringList lines = Lines(history.out);
    ASSERT_EQ(lines.size(), 3) << history.out.toStdString();
    QStringList rest;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        ASSERT_EQ(fields.size(), 5) << lines[i].toStdString();
        const QDateTime began = QDateTime::fromMSecsSinceEpoch(start + (2 - i) * 60'000);
        EXPECT_EQ(fields[0], began.toString("yyyy-MM-dd HH:mm:ss")) << lines[i].toStdString();
        rest.append(fields.mid(1).join(u'|'));
    }
    EXPECT_EQ(rest, (QStringList{"lower|2 renamed|undone|" + d, "upper|4 renamed|finished|" + d,
                                 "-|0 renamed|interrupted|\"" + other + "\""}));

    const CliResult swedish = RunCli({"--history"}, {false, true, {}});
    EXPECT_EQ(Lines(swedish.out).size(), 3);
    EXPECT_TRUE(swedish.out.contains("\tgemener\t2 bytta\tångrad\t" + d + "\n"))
        << swedish.out.toStdString();

    // For scripts: each run ends in NUL, its folder as it is.
    const CliResult null = RunCli({"--history", "--null"});
    QStringList records = null.out.split(QChar(u'\0'));
    ASSERT_EQ(records.size(), 4) << null.out.toStdString();
    EXPECT_TRUE(records[3].isEmpty());
    EXPECT_TRUE(records[2].endsWith("\tinterrupted\t" + other)) << records[2].toStdString();

    for (const QStringList& arguments : {QStringList{"--history", d},
                                         {"--history", "--upper"},
                                         {"--history", "--undo"},
                                         {"--history", "--extension-only"}}) {
        const CliResult refused = RunCli(arguments);
        EXPECT_EQ(refused.code, kExitUsageError);
        EXPECT_EQ(refused.err,
                  "nomtide-cli: --history takes no folder, no case, no --dry-run and no --undo\n");
    }
}

TEST_F(CommandLine, WithoutAJournalSaysSoAndRuns) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"tree/a.txt"});
    // A file where the state folder would be.
    environment_.variables["XDG_STATE_HOME"] = "/state";
    journals_.files.insert("/state", {});
    const CliResult result = RunCli({"--upper", "--yes", d + "/tree"});
    EXPECT_EQ(result.code, kExitDone);
    EXPECT_TRUE(
        result.err.contains("nomtide-cli: the journal could not be written, so the run "
                            "cannot be undone: "))
        << result.err.toStdString();
    EXPECT_EQ(Tree(d + "/tree"), (QStringList{"A.TXT"}));
}

// A journal whose disk fills up during a run: the run stops there and says so with the
// exit status of the help, no entry is lost, the renames made are undone from what the
// journal kept, and the journal of the run before stays as it was.
TEST_F(CommandLine, AJournalThatFillsItsDiskStopsTheRun) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString tree = temp.path() + "/tree";
    ASSERT_TRUE(QDir().mkpath(tree));
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) WriteFile(tree + QStringLiteral("/file%1.txt").arg(i));

    ASSERT_EQ(RunCli({"--upper", "--yes", tree}).code, kExitDone);
    ASSERT_EQ(journals_.files.size(), 1);
    const QString first = journals_.files.begin().key();
    const QByteArray firstBytes = journals_.files[first].content;

    // Room for the beginning of the next journal, not for all of it.
    journals_.fullAtAppend = journals_.appends + kFiles / 4;
    const CliResult full = RunCli({"--lower", "--yes", tree});
    EXPECT_EQ(full.code, kExitUsageError);
    EXPECT_TRUE(full.err.contains(
        "nomtide-cli: the journal could not be written, so the run was stopped: No space left "
        "on device"))
        << full.err.toStdString();
    const QStringList names = QDir(tree).entryList(QDir::Files);
    ASSERT_EQ(names.size(), kFiles);  // nothing lost
    const qsizetype lowered = names.filter(QRegularExpression("^file")).size();
    EXPECT_GT(lowered, 0);
    EXPECT_LT(lowered, kFiles);
    ASSERT_EQ(journals_.files.size(), 2);
    // --history counts the names the run's sums count, the last rename too, whose end the
    // full disk kept out of the journal; the run's end could not be recorded either.
    const QRegularExpressionMatch sums = QRegularExpression("Renamed: (\\d+),").match(full.err);
    ASSERT_TRUE(sums.hasMatch()) << full.err.toStdString();
    EXPECT_EQ(sums.captured(1).toInt(), lowered);
    const QStringList history = Lines(RunCli({"--history"}).out);
    ASSERT_EQ(history.size(), 2);
    EXPECT_TRUE(history[0].endsWith(
        QStringLiteral("\tlower\t%1 renamed\tinterrupted\t%2").arg(lowered).arg(tree)))
        << history[0].toStdString();

    journals_.fullAtAppend = 0;  // room again
    const CliResult undo = RunCli({"--undo", "--yes"});
    EXPECT_EQ(undo.code, kExitDone) << undo.err.toStdString();
    EXPECT_TRUE(QDir(tree).entryList(QDir::Files).filter(QRegularExpression("^file")).isEmpty());
    EXPECT_EQ(QDir(tree).entryList(QDir::Files).size(), kFiles);
    EXPECT_EQ(journals_.files[first].content, firstBytes);
}

// The folder is the one the system reaches by the path the user gave: "link/.." is the
// folder above the link's target, not the folder that holds the link; the journal names
// it, and the undo works there.
TEST_F(CommandLine, TheFolderIsResolvedAsTheSystemResolvesIt) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"real/a.txt", "real/sub/", "other/b.txt"});
    ASSERT_TRUE(QFile::link(d + "/real/sub", d + "/other/link"));

    const CliResult run = RunCli({"--upper", "--yes", d + "/other/link/.."});
    EXPECT_EQ(run.code, kExitDone) << run.err.toStdString();
    EXPECT_EQ(Tree(d + "/real"), (QStringList{"A.TXT", "SUB/"}));
    EXPECT_EQ(Tree(d + "/other"), (QStringList{"b.txt", "link"}));
    EXPECT_EQ(Last()->folder, d + "/real");

    EXPECT_EQ(RunCli({"--undo", "--yes"}).code, kExitDone);
    EXPECT_EQ(Tree(d + "/real"), (QStringList{"a.txt", "sub/"}));
    EXPECT_EQ(Tree(d + "/other"), (QStringList{"b.txt", "link"}));
}

// The folder is opened once, before the question: a link put in its place while the
// question is open leads the run nowhere else, not even to the root folder.
TEST_F(CommandLine, AFolderSwappedForALinkDuringTheQuestionIsNotFollowed) {
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "link to /" : "link to another folder");
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString d = temp.path();
        // Names that no root folder holds: should the run go astray, it finds nothing.
        MakeTree(d, {"t/nomtide-swap-test.txt", "outside/b.txt"});
        CliSetting setting;
        setting.terminal = true;
        setting.answers = {"y"};
        setting.beforeAnswer = [&] {
            ASSERT_TRUE(QDir(d).rename("t", "t.old"));
            ASSERT_TRUE(QFile::link(root ? QStringLiteral("/") : d + "/outside", d + "/t"));
        };
        const CliResult run = RunCli({"--upper", "-v", d + "/t"}, setting);
        EXPECT_EQ(run.code, kExitDone) << run.err.toStdString();
        EXPECT_EQ(Tree(d + "/t.old"), QStringList{"NOMTIDE-SWAP-TEST.TXT"});
        EXPECT_EQ(Tree(d + "/outside"), QStringList{"b.txt"});
        // Named where the renames were made, and undone there.
        EXPECT_EQ(run.out, "In " + d + "/t.old:\nnomtide-swap-test.txt -> NOMTIDE-SWAP-TEST.TXT\n");
        ASSERT_EQ(RunCli({"--undo", "--yes"}).code, kExitDone);
        EXPECT_EQ(Tree(d + "/t.old"), QStringList{"nomtide-swap-test.txt"});
    }
}

// A folder moved away after its run and replaced by another of the same name: the undo
// renames nothing there, and says why.
TEST_F(CommandLine, TheUndoLeavesAFolderPutInPlaceOfTheRunsAlone) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"tree/a.txt", "tree/b.txt"});
    ASSERT_EQ(RunCli({"--upper", "--yes", d + "/tree"}).code, kExitDone);
    ASSERT_TRUE(QDir(d).rename("tree", "tree.old"));
    MakeTree(d, {"tree/A.TXT", "tree/B.TXT"});

    const CliResult undo = RunCli({"--undo", "--yes"});
    EXPECT_EQ(undo.code, kExitUsageError);
    EXPECT_EQ(undo.err, "nomtide-cli: " + d +
                            "/tree is no longer the folder the last run worked in; nothing was "
                            "renamed\n");
    EXPECT_EQ(Tree(d), (QStringList{"tree.old/", "tree.old/A.TXT", "tree.old/B.TXT", "tree/",
                                    "tree/A.TXT", "tree/B.TXT"}));
}

// A journal altered in the middle is undone as far as it can be read, and the undo says
// that the rest was not.
TEST_F(CommandLine, TheUndoOfADamagedJournalSaysSo) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_EQ(RunCli({"--upper", "--yes", d}).code, kExitDone);
    ASSERT_EQ(journals_.files.size(), 1);
    QByteArray& bytes = journals_.files.begin()->content;
    const qsizetype c = bytes.indexOf("\tC.TXT");
    ASSERT_GT(c, 0);
    bytes[c + 1] = 'X';  // the record of c.txt no longer matches its checksum

    const CliResult undo = RunCli({"--undo", "--yes"});
    EXPECT_TRUE(
        undo.err.contains("nomtide-cli: part of the journal could not be read; the names "
                          "recorded in that part were not given back\n"))
        << undo.err.toStdString();
    EXPECT_EQ(Tree(d), (QStringList{"C.TXT", "D.TXT", "a.txt", "b.txt"}));
}

// Fills D with 5,020 entries and starts nomtide-cli renaming them with --verbose in
// Process, reading until 100 renames are printed: each rename is printed once made, and
// unread, the pipe holds a few hundred lines, far fewer than the 5,020 renames, so the
// run is still going then. Returns the tree as it was.
QStringList StartALongRun(const QString& d, QProcess& process) {
    QStringList entries;
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 250; ++file)
            entries.append(QStringLiteral("Folder %1/file %2.txt").arg(folder).arg(file));
    }
    MakeTree(d, entries);
    const QStringList before = Snapshot(d);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOMTIDE_CLI_PATH), {"--upper", "-r", "--yes", "--verbose", d});
    process.closeWriteChannel();
    int printed = -1;  // the first line names the folder
    while (printed < 100 && process.waitForReadyRead(30000)) {
        while (process.canReadLine()) {
            process.readLine();
            ++printed;
        }
    }
    EXPECT_GE(printed, 100);
    return before;
}

TEST(NomtideCliProgram, KilledMidwayLeavesAJournalFromWhichUndoGivesEveryNameBack) {
    ScopedStateFolder state;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    QProcess process;
    const QStringList before = StartALongRun(d, process);
    process.kill();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    ASSERT_NE(Snapshot(d), before);

    const CliResult notice = RunProgram({"--upper", "-n", d});
    EXPECT_TRUE(notice.err.startsWith("nomtide-cli: the last run, in " + d + ", did not finish"))
        << notice.err.left(300).toStdString();
    const CliResult undo = RunProgram({"--undo", "--yes"});
    EXPECT_EQ(undo.code, kExitDone) << undo.err.toStdString();
    EXPECT_EQ(Snapshot(d), before);
}

// A run stopped by Signal in its middle: the program stops after the entry in hand, says
// what it did and exits with 128 + Signal; --history lists it as stopped with the names the
// sums count, and the undo gives every name back.
void ExpectAStoppedRunListedAndUndone(int signal) {
    ScopedStateFolder state;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    QProcess process;
    const QStringList before = StartALongRun(d, process);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + signal);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpressionMatch sums =
        QRegularExpression(
            "\\nRenamed: (\\d+), unchanged: 0, failed: 0, left to change: (\\d+)\\.\\n$")
            .match(err);
    ASSERT_TRUE(sums.hasMatch()) << err.toStdString();
    const int renamed = sums.captured(1).toInt();
    EXPECT_GE(renamed, 100);
    EXPECT_EQ(renamed + sums.captured(2).toInt(), 5020);
    EXPECT_TRUE(err.contains("nomtide-cli: interrupted: the run stopped after the entry in hand"))
        << err.toStdString();
    ASSERT_NE(Snapshot(d), before);
    const CliResult history = RunProgram({"--history"});
    EXPECT_TRUE(history.out.endsWith(
        QStringLiteral("\tupper\t%1 renamed\tstopped\t%2\n").arg(renamed).arg(d)))
        << history.out.toStdString();

    const CliResult undo = RunProgram({"--undo", "--yes"});
    EXPECT_EQ(undo.code, kExitDone) << undo.err.toStdString();
    EXPECT_TRUE(
        undo.err.endsWith(QStringLiteral("Renamed: %1, unchanged: 0, failed: 0.\n").arg(renamed)))
        << undo.err.toStdString();
    EXPECT_EQ(Snapshot(d), before);
    EXPECT_TRUE(
        RunProgram({"--history"})
            .out.endsWith(QStringLiteral("\t%1 renamed\tundone\t%2\n").arg(renamed).arg(d)));
}

// Ctrl-C and SIGTERM alike.
TEST(NomtideCliProgram, InterruptedBySignalEndsWithTheSumsIsListedStoppedAndCanBeUndone) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ExpectAStoppedRunListedAndUndone(signal);
    }
}

TEST(NomtideCliProgram, RefusesWithoutATerminalRunsWithYesAndExitsByOutcome) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"Sub/Photo.JPG", "photo.jpg", "Photo.JPG"});

    const CliResult refused = RunProgram({"--lower", "--recursive", d});
    EXPECT_EQ(refused.code, kExitUsageError);
    EXPECT_EQ(Lines(refused.err).size(), 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--yes"));
    EXPECT_EQ(Tree(d), (QStringList{"Photo.JPG", "Sub/", "Sub/Photo.JPG", "photo.jpg"}));

    const CliResult run = RunProgram({"--lower", "--recursive", "--yes", d});
    EXPECT_EQ(run.code, kExitSomeFailed) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(u'\r')) << "no progress bar on a pipe: " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Renamed: 2, unchanged: 1, failed: 1.")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(Tree(d), (QStringList{"Photo.JPG", "photo.jpg", "sub/", "sub/photo.jpg"}));

    const CliResult clean = RunProgram({"--upper", "--files", "--yes", d + "/sub"});
    EXPECT_EQ(clean.code, kExitDone);

    const CliResult missing = RunProgram({"--upper", d + "/saknas"}, "sv_SE.UTF-8");
    EXPECT_EQ(missing.code, kExitUsageError);
    EXPECT_EQ(missing.err, "nomtide-cli: Ange en existerande mapp: " + d + "/saknas\n");
    EXPECT_TRUE(missing.out.isEmpty());
}

// The program groups the digits of its counts by LC_ALL, else LC_NUMERIC, else LANG.
TEST(NomtideCliProgram, CountsFollowTheNumericLocaleOfTheEnvironment) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    QStringList names;
    for (int i = 0; i < 1000; ++i) names.append(QStringLiteral("F%1.TXT").arg(i));
    MakeTree(d, names);
    const struct {
        QStringList variables;
        const char* sums;
    } cases[] = {
        {{"LC_ALL=sv_SE.UTF-8"},
         "Plan: 1\u00a0000 att byta namn på, 0 oförändrade, 0 skulle misslyckas.\n"},
        {{"LANG=en_US.UTF-8"}, "Plan: 1,000 to rename, 0 unchanged, 0 would fail.\n"},
        {{"LANG=en_US.UTF-8", "LC_NUMERIC=C"},
         "Plan: 1000 to rename, 0 unchanged, 0 would fail.\n"},
        {{"LANG=C.UTF-8", "LC_NUMERIC=en_US.UTF-8"},
         "Plan: 1,000 to rename, 0 unchanged, 0 would fail.\n"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE"})
            environment.remove(name);
        for (const QString& variable : c.variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(NOMTIDE_CLI_PATH), {"--lower", "--dry-run", d});
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString::fromUtf8(c.sums))
            << c.variables.join(u' ').toStdString();
    }
}

// The program orders its run by the user's collation locale, read from its environment,
// not by the language of its messages.
TEST(NomtideCliProgram, OrderFollowsTheCollationLocaleOfTheEnvironment) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"bok", "Åsa", "zebra"});
    // Each rename as "old -> new", below the folder.
    const QStringList swedish = {"bok -> BOK", "zebra -> ZEBRA", "Åsa -> ÅSA"};
    const QStringList english = {"Åsa -> ÅSA", "bok -> BOK", "zebra -> ZEBRA"};
    const struct {
        QStringList variables;
        QStringList order;
    } cases[] = {
        {{"LC_ALL=sv_SE.UTF-8", "LANGUAGE=en"}, swedish},
        {{"LANG=en_US.UTF-8", "LC_COLLATE=sv_SE.UTF-8"}, swedish},
        {{"LC_ALL=en_US.UTF-8", "LC_COLLATE=sv_SE.UTF-8"}, english},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_COLLATE", "LC_MESSAGES", "LANG", "LANGUAGE"})
            environment.remove(name);
        for (const QString& variable : c.variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(NOMTIDE_CLI_PATH),
                      {"--upper", "--files", "--dry-run", "--absolute", d});
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        QStringList expected;
        for (const QString& line : c.order)
            expected.append(d + u'/' + line.section(" -> ", 0, 0) + " -> " + d + u'/' +
                            line.section(" -> ", 1));
        EXPECT_EQ(Lines(QString::fromUtf8(process.readAllStandardOutput())), expected)
            << c.variables.join(u' ').toStdString();
    }
}

// A tree far deeper than the program may hold descriptors is renamed whole.
TEST(NomtideCliProgram, TreeDeeperThanTheDescriptorLimitIsRenamedWhole) {
    if (QStandardPaths::findExecutable("prlimit").isEmpty())
        GTEST_SKIP() << "needs prlimit to start the program under a descriptor limit";
    constexpr int kDepth = 2000;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(MakeDeepTree(temp.path(), kDepth));

    QProcess process;
    process.start("prlimit",
                  {"--nofile=256", NOMTIDE_CLI_PATH, "--upper", "-r", "-y", temp.path()});
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(240000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), kExitDone) << err.left(2000).toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("Renamed: %1, unchanged: 0, failed: 0.").arg(3 * kDepth)))
        << err.left(2000).toStdString();
    EXPECT_EQ(UpperCasedLevels(temp.path(), kDepth), kDepth);
    RemoveDeepTree(temp.path());
}

// An ordinary user renames inside a folder whose parent may be entered but not listed,
// as mv does.
TEST(NomtideCliProgram, AParentThatMayNotBeListedStopsNothing) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the program as an ordinary user";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    constexpr uid_t kNobody = 65534;
    MakeTree(d, {"site/Index.HTML", "site/Img/Logo.PNG"});
    ASSERT_TRUE(QFile::copy(NOMTIDE_CLI_PATH, d + "/nomtide-cli"));
    for (const QString& path :
         {d + "/site", d + "/site/Index.HTML", d + "/site/Img", d + "/site/Img/Logo.PNG"}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(d + "/nomtide-cli").constData(), 0755), 0);

    QProcess process;
    process.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                              d + "/nomtide-cli", "--lower", "--recursive", "--yes", d + "/site"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), kExitDone) << process.readAllStandardOutput().toStdString()
                                             << process.readAllStandardError().toStdString();
    EXPECT_EQ(Tree(d + "/site"), (QStringList{"img/", "img/logo.png", "index.html"}));
}

// The tree of the tests below, in D: A.TXT, b.txt, Sub/C.TXT, open/E.TXT.
void MakeRefusingTree(const QString& d) {
    MakeTree(d, {"A.TXT", "b.txt", "Sub/C.TXT", "open/E.TXT"});
}

// Lower-cases D and what is below it, first as a dry run and then for real, through
// Command; expects the dry run to foretell every failure of the run, each with the
// system's Reason, and the same sums: the entries of Failing (below D, as "old -> new")
// fail, the others are renamed (Renamed of them) or need no change.
void ExpectTheDryRunForetellsTheRun(const QStringList& command, const QStringList& variables,
                                    const QString& d, const QStringList& failing,
                                    const QString& reason, int renamed) {
    const int unchanged = 6 - renamed - static_cast<int>(failing.size());
    const QString sums = QStringLiteral("Plan: %1 to rename, %2 unchanged, %3 would fail.")
                             .arg(renamed)
                             .arg(unchanged)
                             .arg(failing.size());
    QStringList foretold{"Would fail:"};
    QStringList failed;
    for (const QString& entry : failing) {
        const QString old = entry.section(" -> ", 0, 0);
        foretold.append(d + u'/' + old + " -> " + d + u'/' + entry.section(" -> ", 1) + ": " +
                        reason);
        failed.append(d + u'/' + old + ": " + reason);
    }
    foretold.append(sums);
    const QStringList before = Snapshot(d);

    const CliResult plan = RunCommand(command, {"--lower", "-rn", d}, variables);
    EXPECT_EQ(plan.code, kExitSomeFailed) << plan.err.toStdString();
    EXPECT_EQ(Lines(plan.err), foretold);
    EXPECT_EQ(Snapshot(d), before);

    const CliResult run = RunCommand(command, {"--lower", "-r", "--yes", d}, variables);
    EXPECT_EQ(run.code, kExitSomeFailed) << run.err.toStdString();
    EXPECT_EQ(Lines(run.err),
              QStringList{sums} +
                  QStringList{QStringLiteral("Renamed: %1, unchanged: %2, failed: %3.")
                                  .arg(renamed)
                                  .arg(unchanged)
                                  .arg(failing.size())} +
                  failed);
}

// A folder that belongs to root, seen by an ordinary user: the dry run foretells that
// every change in it fails, as the run then finds; the folder of the user's own inside it
// is renamed in.
TEST(NomtideCliProgram, TheDryRunForetellsAFolderTheUserMayNotWrite) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the program as an ordinary user";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    constexpr uid_t kNobody = 65534;
    const QString d = temp.path() + "/tree";
    const QString state = temp.path() + "/state";
    MakeRefusingTree(d);
    ASSERT_TRUE(QDir().mkpath(state));
    ASSERT_TRUE(QFile::copy(NOMTIDE_CLI_PATH, temp.path() + "/nomtide-cli"));
    for (const QString& path : {state, d + "/open", d + "/open/E.TXT"})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    for (const QString& path : {temp.path(), temp.path() + "/nomtide-cli", d, d + "/Sub"})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);

    ExpectTheDryRunForetellsTheRun({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    temp.path() + "/nomtide-cli"},
                                   {"HOME=" + state, "XDG_STATE_HOME=" + state}, d,
                                   {"A.TXT -> a.txt", "Sub/C.TXT -> Sub/c.txt", "Sub/ -> sub/"},
                                   QString::fromLocal8Bit(::strerror(EACCES)), 1);
    EXPECT_EQ(Tree(d), (QStringList{"A.TXT", "Sub/", "Sub/C.TXT", "b.txt", "open/", "open/e.txt"}));
}

// A folder mounted read-only, even for root: the dry run foretells every change failing.
TEST(NomtideCliProgram, TheDryRunForetellsAReadOnlyMount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a folder read-only";
    ScopedStateFolder state;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path() + "/mounted";
    MakeRefusingTree(temp.path() + "/tree");
    ASSERT_TRUE(QDir().mkpath(d));
    const QByteArray source = QFile::encodeName(temp.path() + "/tree");
    const QByteArray target = QFile::encodeName(d);
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a folder cannot be bound here: " << ::strerror(errno);
    struct Unmount {
        QByteArray target;
        ~Unmount() { ::umount2(target.constData(), MNT_DETACH); }
    } unmount{target};
    ASSERT_EQ(
        ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << ::strerror(errno);

    ExpectTheDryRunForetellsTheRun(
        {NOMTIDE_CLI_PATH}, {}, d,
        {"A.TXT -> a.txt", "Sub/C.TXT -> Sub/c.txt", "open/E.TXT -> open/e.txt", "Sub/ -> sub/"},
        QString::fromLocal8Bit(::strerror(EROFS)), 0);
}
#endif

}  // namespace
