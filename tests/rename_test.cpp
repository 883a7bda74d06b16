// SPDX-License-Identifier: GPL-3.0-or-later
// The rename inside one open folder, on real temporary trees and through file systems
// that answer success without doing anything, fail a given rename or ignore case.
#include "core/run/rename.h"

#include <string.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/text/names.h"
#include "forwarding_file_system.h"
#include "memory_environment.h"
#include "memory_file_system.h"
#include "printers.h"
#include "test_tree.h"

namespace {

// Turns a code into words so that EXPECT_STREQ failures can be read. Each listed code has its own
// text, so equal texts mean equal codes. The switch has no default, which lets a compiler that
// warns about unhandled enumerators point at a newly added code; such a code would come out as
// "?".
const char* CodeName(FailureCode code) {
    switch (code) {
        case FailureCode::None:
            return "none";
        case FailureCode::Taken:
            return "taken";
        case FailureCode::Vanished:
            return "vanished";
        case FailureCode::NotFolder:
            return "not a folder";
        case FailureCode::UnreadableFolder:
            return "unreadable folder";
        case FailureCode::UndecodableName:
            return "undecodable name";
        case FailureCode::UnchangedByFileSystem:
            return "unchanged by the file system";
        case FailureCode::FolderContentsAtRisk:
            return "folder contents at risk";
        case FailureCode::RemovedByFileSystem:
            return "removed by the file system";
        case FailureCode::FolderMadeAgain:
            return "folder made again";
        case FailureCode::DriverDamagesFiles:
            return "driver damages files";
        case FailureCode::DriverShowsOwnCase:
            return "driver shows its own case";
        case FailureCode::NameTooLong:
            return "name too long";
        case FailureCode::NoSafeRename:
            return "no safe rename";
        case FailureCode::LeftUnderTemporaryName:
            return "left under a temporary name";
        case FailureCode::HeldByUnfinishedRun:
            return "held by an unfinished run";
        case FailureCode::SystemError:
            return "system error";
    }
    return "?";
}

// The names in folder, sorted by code unit.
QStringList Names(const QString& folder) {
    // Hidden is needed because the trees hold dot names: ".profile" and the ".nomtide-" temporary
    // names would otherwise be left out and a leftover would go unseen. Without IgnoreCase the
    // sort puts capitals first, so "A.TXT" comes before "a.txt".
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Joins with the same "|" that the expected values in the tables use, so a whole listing is
// compared as one string and an extra or absent name shows up in the message.
std::string Text(const QStringList& list) {
    return list.join(QLatin1Char('|')).toStdString();
}

// The system's file system, with three faults that can be switched on: a rename that
// refuses to replace is not supported (as on FUSE), the first renames answer success
// and change nothing, and chosen renames fail. Every rename is logged.
class FaultyFileSystem : public ForwardingFileSystem {
  public:
    bool noReplaceUnsupported = false;
    // Compared with the rename's number: 1 makes just the first rename a no-op, while 100 covers
    // more renames than the test that uses it ever makes.
    int renamesDoingNothing = 0;
    QList<int> failingRenames;  // 1-based numbers of the renames that fail
    QStringList log;

    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        // Answers before Faulty is asked, so an unsupported call takes no number and leaves no
        // line in the log. The numbers in failingRenames therefore count only renames that are
        // really attempted.
        if (noReplaceUnsupported)
            return {FsStatus::NotSupported, QStringLiteral("Invalid argument")};
        // Faulty both decides and fills fault_, which must be read only when it has just answered
        // true; otherwise it may still hold the fault of an earlier rename.
        return Faulty(from, to) ? fault_ : real_.RenameNoReplace(folder, from, to);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return Faulty(from, to) ? fault_ : real_.Rename(folder, from, to);
    }
    // Without the flag, as on FUSE, there are no hard links either (as on FAT).
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        if (noReplaceUnsupported)
            return {FsStatus::NotSupported, QStringLiteral("Operation not permitted")};
        // Links bypass Faulty, so they are neither numbered nor logged.
        return real_.Link(folder, from, to);
    }
    // Never trusted: every rename is checked afterwards.
    FolderTraits TraitsOf(const Folder&) override { return {}; }

  private:
    // Numbers and logs the rename first, then picks its fate, so failed and ineffective renames
    // are in the log too. With renamesDoingNothing 1 and failingRenames {3}, rename 1 succeeds
    // without effect, 2 goes through, 3 fails and 4 goes through. A number that meets both
    // conditions fails, because that list is looked at first.
    bool Faulty(const QByteArray& from, const QByteArray& to) {
        const int number = ++renames_;
        log.append(QString::fromUtf8(from + " > " + to));
        if (failingRenames.contains(number)) {
            fault_ = {FsStatus::Failed, QStringLiteral("Input/output error")};
            return true;
        }
        if (number <= renamesDoingNothing) {
            // A default result means success. It has to be assigned again here, as fault_ may hold
            // the error of an earlier rename.
            fault_ = {};
            return true;
        }
        return false;
    }

    int renames_ = 0;
    FsResult fault_;
};

// GoogleTest builds a new fixture for each test, so every test works in its own temporary
// directory, which QTemporaryDir removes together with the fixture.
class RenameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty root_.
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }

    // An empty relative path gives the root with a trailing slash, which is how tests rename
    // directly inside the temporary directory.
    QString Path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }

    // Renames inside the folder at Relative, through FileSystem.
    RenameResult RenameIn(FileSystem& fileSystem, const QString& relative, const char* from,
                          const char* to, bool mustBeFolder = false) {
        Folder folder;
        // The folder is opened anew for each call, so two renames in a row share nothing but what
        // is on disk.
        const FsResult opened = fileSystem.OpenFolder(EncodeName(Path(relative)), &folder);
        EXPECT_TRUE(opened.ok()) << opened.message.toStdString();
        // EXPECT_TRUE only records the failure and goes on, so the return is what keeps an
        // unopened folder from reaching RenameInFolder. ASSERT_TRUE cannot be used in a function
        // that returns a value.
        if (!opened.ok()) return {};
        return RenameInFolder(fileSystem, folder, fileSystem.TraitsOf(folder), from, to,
                              mustBeFolder, nullptr, SystemEnvironment());
    }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(RenameTest, RenamesOneNameInsideItsFolderAndReportsEachOutcome) {
    struct {
        const char* entries;  // "|"-separated; a name ending in "/" is a folder
        const char* from;
        const char* to;
        // Set when the caller expects a folder: the row with the plain file "file" then fails with
        // NotFolder and keeps its name.
        bool mustBeFolder;
        RenameOutcome outcome;
        FailureCode code;
        // The entry that already has the wanted name, filled only in the Taken row; the other rows
        // expect it empty.
        const char* holder;
        const char* after;  // names in the folder afterwards, sorted
    } const cases[] = {
        {"notes.txt", "notes.txt", "NOTES.TXT", false, RenameOutcome::Renamed, FailureCode::None,
         "", "NOTES.TXT"},
        {"NOTES.TXT", "NOTES.TXT", "NOTES.TXT", false, RenameOutcome::Unchanged, FailureCode::None,
         "", "NOTES.TXT"},
        {".profile", ".profile", ".PROFILE", false, RenameOutcome::Renamed, FailureCode::None, "",
         ".PROFILE"},
        {"old stuff/|old stuff/x", "old stuff", "Old Stuff", true, RenameOutcome::Renamed,
         FailureCode::None, "", "Old Stuff"},
        {"file", "file", "FILE", true, RenameOutcome::Failed, FailureCode::NotFolder, "", "file"},
        {"other", "gone.txt", "GONE.TXT", false, RenameOutcome::Failed, FailureCode::Vanished, "",
         "other"},
        {"other", "gone", "GONE", true, RenameOutcome::Failed, FailureCode::Vanished, "", "other"},
        {"a.txt|b.txt", "b.txt", "A.TXT", false, RenameOutcome::Renamed, FailureCode::None, "",
         "A.TXT|a.txt"},
        {"a.txt|b.txt", "b.txt", "a.txt", false, RenameOutcome::Failed, FailureCode::Taken, "a.txt",
         "a.txt|b.txt"},
    };
    int row = 0;
    for (const auto& c : cases) {
        // The folder name comes from the row's position, and the content checks after the loop
        // rely on it: case0 is the notes.txt row and case3 the "old stuff" row. A row inserted
        // before those shifts the numbers.
        const QString folder = QStringLiteral("case%1").arg(row++);
        QStringList entries;
        // Each entry is put below the row's own folder, so "old stuff/|old stuff/x" becomes
        // "case3/old stuff/" and "case3/old stuff/x". The trailing slash has to survive, since it
        // marks a folder.
        for (const QString& name : QString::fromUtf8(c.entries).split(u'|'))
            entries.append(folder + u'/' + name);
        MakeTree(root_, entries);
        const RenameResult result =
            RenameIn(SystemFileSystem(), folder, c.from, c.to, c.mustBeFolder);
        EXPECT_EQ(c.outcome, result.outcome) << c.from << " > " << c.to;
        EXPECT_STREQ(CodeName(c.code), CodeName(result.code)) << c.from << " > " << c.to;
        EXPECT_EQ(QByteArray(c.holder), result.holder) << c.from << " > " << c.to;
        EXPECT_EQ(c.after, Text(Names(Path(folder)))) << c.from << " > " << c.to;
    }
    // The contents travel with the names.
    EXPECT_EQ("case0/notes.txt", ReadFile(Path("case0/NOTES.TXT")));
    // A file made by MakeTree holds the path it was made under, so the old path read through the
    // new one shows that this is the same file, moved along with its parent folder.
    EXPECT_EQ("case3/old stuff/x", ReadFile(Path("case3/Old Stuff/x")));
}

// Both ways of refusing to replace: the system's own flag, and a check before the
// rename where the file system does not take the flag.
class CollisionTest : public RenameTest, public ::testing::WithParamInterface<bool> {};

// The names start out as "A.txt" and "a.TXT", neither of which is "a.txt", so the first rename
// finds its target free and the second finds it taken. The order of the two calls decides which
// file gets the name.
TEST_P(CollisionTest, TwoNamesConvertingToOneKeepBothFiles) {
    FaultyFileSystem fileSystem;
    // False leaves the system's refusing rename in place; true makes both it and hard links answer
    // NotSupported, which forces the fallback.
    fileSystem.noReplaceUnsupported = GetParam();
    WriteFile(Path("A.txt"), "first");
    WriteFile(Path("a.TXT"), "second");

    const RenameResult first = RenameIn(fileSystem, "", "A.txt", "a.txt");
    const RenameResult second = RenameIn(fileSystem, "", "a.TXT", "a.txt");

    EXPECT_EQ(RenameOutcome::Renamed, first.outcome) << CodeName(first.code);
    EXPECT_EQ(FailureCode::Taken, second.code);
    EXPECT_EQ("a.txt", second.holder);
    EXPECT_EQ("first", ReadFile(Path("a.txt")));
    // The loser must keep its own name as well as its contents. Checking both files tells a
    // refusal from a replacement that merely reported Taken.
    EXPECT_EQ("second", ReadFile(Path("a.TXT")));

    // A name that differs by more than case is refused the same way.
    WriteFile(Path("b.txt"), "third");
    EXPECT_EQ(FailureCode::Taken, RenameIn(fileSystem, "", "b.txt", "a.txt").code);
    EXPECT_EQ("third", ReadFile(Path("b.txt")));
}

INSTANTIATE_TEST_SUITE_P(NoReplace, CollisionTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, so it may hold
                             // only letters, digits and underscores, and must differ between the
                             // two values.
                             return info.param ? "CheckThenRename" : "RenameFlag";
                         });

TEST(RenameInMemory, CaseOnlyRenamesWhereNamesIgnoreCaseAndTheHolderOfATakenName) {
    for (const bool noReplace : {true, false}) {
        // With true, lookups ignore case, so "NOTES.TXT" finds the entry "notes.txt". The code
        // under test must then tell an entry that meets itself from one that meets another.
        MemoryFileSystem fs(true);
        fs.noReplaceUnsupported = !noReplace;
        // Two entries that differ only in case lie side by side here although lookups ignore case.
        // That is what lets "OTHER.TXT" be answered by an entry other than the one being renamed.
        fs.Add({"/d/notes.txt", "/d/Other.txt", "/d/other.TXT"});
        Folder folder;
        ASSERT_TRUE(fs.OpenFolder("/d", &folder).ok());
        // The entry answers to its new spelling itself: not a collision.
        RenameResult result = RenameInFolder(fs, folder, {}, "notes.txt", "NOTES.TXT", false,
                                             nullptr, SystemEnvironment());
        EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << CodeName(result.code);
        // Another entry answers to the new name ignoring case: it is named.
        result = RenameInFolder(fs, folder, {}, "other.TXT", "OTHER.TXT", false, nullptr,
                                SystemEnvironment());
        EXPECT_EQ(FailureCode::Taken, result.code);
        // The holder is given as it is spelled in the folder, not as the wanted name "OTHER.TXT"
        // was spelled.
        EXPECT_EQ("Other.txt", result.holder);
        // Tree lists a file as name=content, and an added file's content is its original path. The
        // left side thus shows the present name and the right side which file it is.
        EXPECT_EQ(fs.Tree("/d"), (QStringList{"NOTES.TXT=/d/notes.txt", "Other.txt=/d/Other.txt",
                                              "other.TXT=/d/other.TXT"}));
    }
}

TEST(RenameInMemory, FoldersThatADriverWouldEmptyAreRenamedOnlyWhenEmpty) {
    MemoryFileSystem fs;
    // The trait takes effect only because fs.traits is handed to RenameInFolder below; the
    // neighbouring tests pass {} instead.
    fs.traits.losesFolderContents = true;
    // The trailing slash makes "empty" a folder with nothing in it, while "full" comes into being
    // through the file inside it.
    fs.Add({"/d/full/x", "/d/empty/"});
    Folder folder;
    ASSERT_TRUE(fs.OpenFolder("/d", &folder).ok());
    EXPECT_EQ(
        FailureCode::FolderContentsAtRisk,
        RenameInFolder(fs, folder, fs.traits, "full", "FULL", true, nullptr, SystemEnvironment())
            .code);
    // The same traits allow this rename because the folder has no contents to lose, so the risk
    // depends on the trait and the contents together.
    EXPECT_EQ(RenameOutcome::Renamed, RenameInFolder(fs, folder, fs.traits, "empty", "EMPTY", true,
                                                     nullptr, SystemEnvironment())
                                          .outcome);
    EXPECT_EQ(fs.Tree("/d"), (QStringList{"EMPTY/", "full/", "full/x=/d/full/x"}));
}

// Where the system has no rename that refuses to replace, each route takes the new name
// in a step that the system refuses when the name is taken: another program that
// takes the name just before any step meets a refusal, never a replaced entry, and where
// no route is safe nothing is renamed.
TEST(RenameInMemory, WithoutANoReplaceRenameATakenNameIsNeverReplaced) {
    // TakesName puts a file at the new name before the rename gets to it. FillsFolder waits until
    // the rename has made its own empty folder there, then puts a file inside.
    enum class Racer { None, TakesName, FillsFolder };
    struct {
        const char* label;
        bool folder;
        // These two choose the route for a file: with hard links it gets a second name, without
        // them an empty file is made under the new name and renamed over, and with neither the
        // answer is NoSafeRename. Folders take the empty folder route whatever the values, as the
        // row with both false shows.
        bool hardLinks;
        bool makesFiles;
        Racer racer;
        FailureCode code;
        QStringList after;
    } const cases[] = {
        // clang-format off
        {"file, second name", false, true, true, Racer::None, FailureCode::None,
         {"NOTES=/d/notes"}},
        {"file, second name taken", false, true, true, Racer::TakesName, FailureCode::Taken,
         {"NOTES=racer", "notes=/d/notes"}},
        {"file, own empty file", false, false, true, Racer::None, FailureCode::None,
         {"NOTES=/d/notes"}},
        {"file, own empty file taken", false, false, true, Racer::TakesName, FailureCode::Taken,
         {"NOTES=racer", "notes=/d/notes"}},
        {"file, no safe route", false, false, false, Racer::None, FailureCode::NoSafeRename,
         {"notes=/d/notes"}},
        {"folder, own empty folder", true, false, false, Racer::None, FailureCode::None,
         {"NOTES/", "NOTES/x=/d/notes/x"}},
        {"folder, own empty folder taken", true, true, true, Racer::TakesName, FailureCode::Taken,
         {"NOTES=racer", "notes/", "notes/x=/d/notes/x"}},
        {"folder, own empty folder filled", true, true, true, Racer::FillsFolder,
         FailureCode::Taken, {"NOTES/", "NOTES/y=racer", "notes/", "notes/x=/d/notes/x"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem fs;
        fs.noReplaceUnsupported = true;
        fs.hardLinks = c.hardLinks;
        fs.makesFiles = c.makesFiles;
        // The folder rows hold a file x, so the expected trees also show that the contents moved
        // with the folder or stayed behind with it.
        fs.Add(c.folder ? "/d/notes/x" : "/d/notes");
        const auto racerFile = [&fs](const char* path) {
            fs.Add(QString::fromUtf8(path));
            // Replaces the content that Add gave, so "NOTES=racer" in the final tree can only be
            // the other program's file and not the renamed one.
            fs.Find(path)->content = "racer";
        };
        if (c.racer == Racer::TakesName) {
            fs.beforeNaming = [&](const QByteArray& name) {
                // Strikes at the last moment before the new name is made. The Find check keeps it
                // from adding the file again if the name is tried once more.
                if (name == "NOTES" && !fs.Find("/d/NOTES")) racerFile("/d/NOTES");
            };
        } else if (c.racer == Racer::FillsFolder) {
            fs.beforeRename = [&](const QByteArray& from) {
                // NOTES exists at this point only because the rename made it as an empty folder.
                // Filling it now makes the rename over it fail, since a folder cannot replace one
                // that is not empty; NOTES/y must then survive and notes keep its name.
                if (from == "notes" && fs.Find("/d/NOTES")) racerFile("/d/NOTES/y");
            };
        }
        Folder folder;
        ASSERT_TRUE(fs.OpenFolder("/d", &folder).ok());
        const RenameResult result = RenameInFolder(fs, folder, {}, "notes", "NOTES", c.folder,
                                                   nullptr, SystemEnvironment());
        EXPECT_STREQ(CodeName(c.code), CodeName(result.code));
        // The whole tree is compared, so a leftover placeholder or second name fails the row as
        // surely as a replaced file would.
        EXPECT_EQ(fs.Tree("/d"), c.after);
    }
}

// Hears of every temporary name a rename chooses.
class TemporaryNames : public TemporaryNameObserver {
  public:
    void TemporaryNameChosen(const QByteArray& temporary) override { chosen.append(temporary); }
    QList<QByteArray> chosen;
};

TEST(RenameInMemory, TemporaryNamesCarryTheProcessIdOfTheEnvironment) {
    MemoryFileSystem fs;
    // The first rename answers success without effect, which is what sends the code through a
    // temporary name; a rename that worked at once would choose none.
    fs.renamesDoingNothing = 1;
    fs.Add({"/d/notes.txt"});
    Folder folder;
    ASSERT_TRUE(fs.OpenFolder("/d", &folder).ok());
    MemoryEnvironment environment;
    // A fixed number in place of the real process id lets the pattern below require it exactly.
    // Only the digits after it are left open.
    environment.pid = 31337;
    TemporaryNames observer;
    const RenameResult result =
        RenameInFolder(fs, folder, {}, "notes.txt", "Notes.txt", false, &observer, environment);
    EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << CodeName(result.code);
    // Has to be fatal, because chosen[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(observer.chosen.size(), 1);
    static const QRegularExpression name(QStringLiteral("^\\.nomtide-31337-\\d+\\.tmp$"));
    EXPECT_TRUE(name.match(QString::fromUtf8(observer.chosen[0])).hasMatch())
        << observer.chosen[0].toStdString();
    EXPECT_EQ(fs.Tree("/d"), QStringList{"Notes.txt=/d/notes.txt"});
}

// Hears of every step that leaves a second entry beside the one renamed, with the entries
// of the folder as they were when it heard; refuses them all when told to.
class StepNames : public TemporaryNameObserver {
  public:
    // Keeps a reference to the file system and reads it at each step, so fs must outlive the
    // observer.
    StepNames(MemoryFileSystem& fs, bool refuse) : fs_(fs), refuse_(refuse) {}
    void TemporaryNameChosen(const QByteArray&) override {}
    // Recorded as "M", then "d" or "f" for a folder or a file, then the old and the new name: "M d
    // notes NOTES".
    FsResult PlaceholderMaking(const QByteArray& from, const QByteArray& to, bool folder) override {
        steps.append((folder ? "M d " : "M f ") + from + ' ' + to);
        return Heard();
    }
    FsResult SecondNameMaking(const QByteArray& from, const QByteArray& to,
                              quint64 links) override {
        // The last number is how many names the file will have once linked, so a file with a
        // single name gives "L notes NOTES 2".
        steps.append("L " + from + ' ' + to + ' ' + QByteArray::number(links));
        return Heard();
    }
    QList<QByteArray> steps;
    QStringList seen;

  private:
    // Takes the snapshot before answering, while the step is still pending. Each call overwrites
    // seen, so it shows the tree at the last step heard of.
    FsResult Heard() {
        seen = fs_.Tree("/d");
        // The refusal's own text has to come back unchanged in the result's systemText, which
        // shows that the observer's failure ended the rename.
        return refuse_ ? FsResult{FsStatus::Failed, QStringLiteral("journal full")} : FsResult{};
    }
    MemoryFileSystem& fs_;
    bool refuse_;
};

// Where the system cannot refuse to replace in its rename, every second name and every
// placeholder is told of before it is made, with the names a file has once linked; one
// that cannot be recorded is not made, and the entry keeps its name.
TEST(RenameInMemory, StepsThatLeaveASecondEntryAreToldOfBeforeTheyAreMade) {
    struct Case {
        const char* name;
        bool hardLinks;
        bool folder;
        // The steps in the order they are announced when none is refused. The second case has two,
        // since the link is announced, turned down by the file system, and followed by the empty
        // file.
        QList<QByteArray> steps;
    };
    // Where the system has no hard links, the second name it refuses was told of first.
    const Case cases[] = {
        {"file by a second name", true, false, {"L notes NOTES 2"}},
        {"file over an empty file", false, false, {"L notes NOTES 2", "M f notes NOTES"}},
        {"folder over an empty folder", true, true, {"M d notes NOTES"}},
    };
    for (const Case& c : cases) {
        for (const bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (refuse ? ", refused" : ""));
            MemoryFileSystem fs;
            fs.noReplaceUnsupported = true;
            fs.hardLinks = c.hardLinks;
            fs.Add(c.folder ? "/d/notes/" : "/d/notes");
            const QStringList before = fs.Tree("/d");
            Folder folder;
            ASSERT_TRUE(fs.OpenFolder("/d", &folder).ok());
            StepNames observer(fs, refuse);
            const RenameResult result = RenameInFolder(fs, folder, {}, "notes", "NOTES", c.folder,
                                                       &observer, SystemEnvironment());
            // A refused change of case is tried once more through a temporary name, whose
            // step is refused too.
            ASSERT_FALSE(observer.steps.isEmpty());
            // Only the first step is compared for both modes, because a refused rename is tried
            // again and announces further steps; the full list is checked below for the accepted
            // mode.
            EXPECT_EQ(observer.steps[0], c.steps[0]);
            // In the two-step case this is the tree at the second step. It still equals the
            // starting tree, because the link before it was turned down and left nothing.
            EXPECT_EQ(observer.seen, before);
            if (refuse) {
                EXPECT_EQ(FailureCode::SystemError, result.code);
                EXPECT_EQ(QStringLiteral("journal full"), result.systemText);
                EXPECT_EQ(fs.Tree("/d"), before);
            } else {
                EXPECT_EQ(observer.steps, c.steps);
                EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << CodeName(result.code);
                // One line means that neither the old name nor a placeholder remains. The folder
                // case holds no files, so it too is a single line.
                EXPECT_EQ(fs.Tree("/d").size(), 1);
                // Only the start is compared, as a file is listed as "NOTES=/d/notes" and a folder
                // as "NOTES/".
                EXPECT_TRUE(fs.Tree("/d")[0].startsWith("NOTES")) << fs.Tree("/d")[0].toStdString();
            }
        }
    }
}

TEST_F(RenameTest, GoesOnAfterAnEntryVanishes) {
    MakeTree(root_, {"first.txt", "second.txt"});
    // Removed before the rename is asked for, so the source is gone by the time the folder is
    // opened. The second rename then shows that the failure does not carry over.
    ASSERT_TRUE(QFile::remove(Path("first.txt")));

    const RenameResult gone = RenameIn(SystemFileSystem(), "", "first.txt", "FIRST.TXT");
    const RenameResult next = RenameIn(SystemFileSystem(), "", "second.txt", "SECOND.TXT");

    EXPECT_EQ(FailureCode::Vanished, gone.code);
    EXPECT_EQ(RenameOutcome::Renamed, next.outcome) << CodeName(next.code);
    EXPECT_EQ("SECOND.TXT", Text(Names(root_)));
}

// Clears the immutable flag of a folder in every outcome.
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const QString& path) : path_(path) {
        // execute gives the exit code, or a negative value if the program cannot be started or
        // crashes, so set_ is true only when chattr reported success. Setting the flag needs both
        // privileges and a file system that supports it.
        set_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFolder() {
        // The flag has to go before the fixture removes its temporary directory, since entries in
        // an immutable folder cannot be deleted. Nothing is run if the flag was never set.
        if (set_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    bool set() const { return set_; }

  private:
    QString path_;
    bool set_ = false;
};

TEST_F(RenameTest, GoesOnAfterAFolderRefusesRenames) {
    MakeTree(root_, {"locked/a.txt", "free.txt"});
    // A local of the test body, so it is destroyed before the fixture's dir_, also when the test
    // skips or fails.
    const ImmutableFolder locked(Path("locked"));
    if (!locked.set()) GTEST_SKIP() << "chattr +i is not available on this file system";

    const RenameResult refused = RenameIn(SystemFileSystem(), "locked", "a.txt", "A.TXT");
    const RenameResult next = RenameIn(SystemFileSystem(), "", "free.txt", "FREE.TXT");

    EXPECT_EQ(FailureCode::SystemError, refused.code);
    // Linux answers EPERM for changes in an immutable folder, even to root. The expected text
    // comes from strerror, so it follows the system's own wording.
    EXPECT_EQ(QString::fromLocal8Bit(strerror(EPERM)), refused.systemText);
    EXPECT_EQ("a.txt", Text(Names(Path("locked"))));
    EXPECT_EQ(RenameOutcome::Renamed, next.outcome) << CodeName(next.code);
}

TEST_F(RenameTest, ADriverThatDoesNothingIsPassedThroughATemporaryName) {
    const QString ioError = QStringLiteral("Input/output error");
    struct {
        const char* label;
        bool noReplaceUnsupported;
        int renamesDoingNothing;
        QList<int> failingRenames;  // numbers of the renames that fail
        RenameOutcome outcome;
        FailureCode code;
        // Expected only where the final code is SystemError. A driver that silently does nothing
        // has no error text to pass on, and neither has a file left under its temporary name.
        QString systemText;
        const char* after;
        // The order is the point: the direct rename, the move to T, the move to the new name and,
        // if that fails, the move back. In "nothing ever changes" the list ends after the first
        // move to T, as that had no effect either.
        const char* renames;  // logged renames, temporary names shown as T
    } const cases[] = {
        // clang-format off
        {"temporary name works", false, 1, {}, RenameOutcome::Renamed, FailureCode::None, {},
         "Notes.txt", "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt"},
        {"second step fails", false, 1, {3}, RenameOutcome::Failed, FailureCode::SystemError,
         ioError, "notes.txt", "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt|T > notes.txt"},
        {"nothing ever changes", false, 100, {}, RenameOutcome::Failed,
         FailureCode::UnchangedByFileSystem, {}, "notes.txt", "notes.txt > Notes.txt|notes.txt > T"},
        {"putting back fails too", false, 1, {3, 4}, RenameOutcome::Failed,
         FailureCode::LeftUnderTemporaryName, {}, "T",
         "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt|T > notes.txt"},
        // A driver that refuses the change of case itself, as fusefat does for folders.
        {"refused, then temporary name works", true, 0, {1}, RenameOutcome::Renamed,
         FailureCode::None, {}, "Notes.txt", "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt"},
        {"refused, and temporary name refused", true, 0, {1, 2}, RenameOutcome::Failed,
         FailureCode::SystemError, ioError, "notes.txt", "notes.txt > Notes.txt|notes.txt > T"},
        // clang-format on
    };
    // Not anchored, because it has to match inside log lines such as "notes.txt > T" before they
    // are shortened. The digits differ from run to run, so they are replaced before comparing.
    static const QRegularExpression temporary(QStringLiteral("\\.nomtide-\\d+-\\d+\\.tmp"));
    int row = 0;
    for (const auto& c : cases) {
        const QString relative = QStringLiteral("case%1").arg(row++);
        const QString folder = Path(relative);
        WriteFile(folder + "/notes.txt", "content");
        // Made anew for each row so that its count starts at 1 again; the numbers in
        // failingRenames would otherwise refer to renames of earlier rows.
        FaultyFileSystem fileSystem;
        fileSystem.noReplaceUnsupported = c.noReplaceUnsupported;
        fileSystem.renamesDoingNothing = c.renamesDoingNothing;
        fileSystem.failingRenames = c.failingRenames;

        const RenameResult result = RenameIn(fileSystem, relative, "notes.txt", "Notes.txt");

        QStringList after = Names(folder);
        after.replaceInStrings(temporary, QStringLiteral("T"));
        EXPECT_EQ(c.outcome, result.outcome) << c.label;
        EXPECT_STREQ(CodeName(c.code), CodeName(result.code)) << c.label;
        EXPECT_EQ(c.systemText, result.systemText) << c.label;
        if (c.code == FailureCode::LeftUnderTemporaryName) {
            // The caller learns where the file is only through holder, so after a failed move back
            // it must carry the temporary name itself.
            EXPECT_TRUE(temporary.match(QString::fromUtf8(result.holder)).hasMatch()) << c.label;
        }
        EXPECT_EQ(c.after, Text(after)) << c.label;
        // replaceInStrings changes the log in place and returns it, so the joined text already has
        // T for each temporary name.
        EXPECT_EQ(c.renames, Text(fileSystem.log.replaceInStrings(temporary, QStringLiteral("T"))))
            << c.label;
        // Lists the folder again because after now holds T in place of a real temporary name.
        // value(0) yields an empty string if nothing is left, so a lost file fails the content
        // check instead of reading out of range.
        const QString name = folder + QLatin1Char('/') + Names(folder).value(0);
        EXPECT_EQ("content", ReadFile(name)) << c.label;
    }
}

}  // namespace
