// SPDX-License-Identifier: GPL-3.0-or-later
// The run renames every entry inside its own folder as that folder is named on disk,
// whatever the folders above the chosen one allow, whatever their names and spellings,
// and whatever changes on disk while it goes.
#include "core/run/run_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/journal/journal.h"
#include "core/run/run_plan.h"
#include "deep_tree.h"
#include "kernel_image.h"
#include "killed_run.h"
#include "memory_environment.h"
#include "memory_file_system.h"
#include "memory_journal_store.h"
#include "printers.h"
#include "recording_run_listener.h"
#include "state_folder.h"
#include "test_tree.h"

namespace {

// Each failure as "path: reason", in the report's order.
QStringList Failures(const RunReport& report) {
    QStringList lines;
    for (const RunFailure& failure : report.failures)
        lines.append(failure.path + QStringLiteral(": ") + FailureReasonText(failure, false));
    return lines;
}

QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

TEST(RunPlaces, AParentThatCanBeEnteredButNotListedIsNeverListed) {
    MemoryFileSystem fs;
    fs.Add({"/srv/www/site/index.html", "/srv/www/site/Img/logo.png", "/srv/other.txt"});
    fs.Find("/srv")->unlistable = true;
    fs.Find("/srv/www")->unlistable = true;
    RecordingRunListener listener;

    const RunReport report = RunCaseChange({CaseMode::Upper, "/srv/www/site", true, true, true},
                                           listener, fs, SystemEnvironment(), SystemThreads());

    EXPECT_EQ(Failures(report), QStringList());
    EXPECT_EQ(report.renamed, 3);
    EXPECT_EQ(fs.Tree("/srv/www"),
              (QStringList{"site/", "site/IMG/", "site/IMG/LOGO.PNG=/srv/www/site/Img/logo.png",
                           "site/INDEX.HTML=/srv/www/site/index.html"}));
    for (const MemoryFileSystem::Node* node : fs.listed) {
        EXPECT_NE(node, fs.Find("/srv").get());
        EXPECT_NE(node, fs.Find("/srv/www").get());
    }
}

TEST(RunPlaces, ChosenFolderWithACaseTwinAndFoldersSpelledOtherwise) {
    // On a file system that respects case, in both orders of the twins.
    for (const char* chosen : {"/p/Proj", "/p/PROJ"}) {
        MemoryFileSystem fs;
        fs.Add(
            {"/p/Proj/Notes.txt", "/p/Proj/Dir/f.TXT", "/p/Proj/DIR/g.TXT", "/p/PROJ/Other.txt"});
        RecordingRunListener listener;
        const RunReport report = RunCaseChange({CaseMode::Lower, chosen, true, true, true},
                                               listener, fs, SystemEnvironment(), SystemThreads());
        if (QByteArray(chosen) == "/p/Proj") {
            // Files inside case-twin folders are renamed inside their own folder; of the
            // twins themselves the first takes the name.
            EXPECT_EQ(fs.Tree("/p"),
                      (QStringList{"PROJ/", "PROJ/Other.txt=/p/PROJ/Other.txt", "Proj/",
                                   "Proj/Dir/", "Proj/Dir/f.txt=/p/Proj/Dir/f.TXT", "Proj/dir/",
                                   "Proj/dir/g.txt=/p/Proj/DIR/g.TXT",
                                   "Proj/notes.txt=/p/Proj/Notes.txt"}));
            EXPECT_EQ(Failures(report),
                      QStringList{"/p/Proj/Dir/: a different entry, dir, already has that name"});
        } else {
            EXPECT_EQ(Failures(report), QStringList());
            EXPECT_EQ(fs.Tree("/p/PROJ"), QStringList{"other.txt=/p/PROJ/Other.txt"});
        }
    }
    // On a file system that ignores case, the chosen folder spelled otherwise than on disk.
    MemoryFileSystem fs(true);
    fs.Add({"/d/Data/x.txt", "/d/Data/Sub/y.txt"});
    RecordingRunListener listener;
    const RunReport report = RunCaseChange({CaseMode::Upper, "/d/DATA", true, true, true}, listener,
                                           fs, SystemEnvironment(), SystemThreads());
    EXPECT_EQ(Failures(report), QStringList());
    EXPECT_EQ(fs.Tree("/d"), (QStringList{"Data/", "Data/SUB/", "Data/SUB/Y.TXT=/d/Data/Sub/y.txt",
                                          "Data/X.TXT=/d/Data/x.txt"}));
}

TEST(RunPlaces, FailuresAreNamedAsTheyAreAfterTheRun) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeTree(temp.path(), {"Björk/a.TXT", "Björk/a.txt"});
    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Lower, temp.path(), true, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, temp.path() + "/björk/a.TXT");
    EXPECT_EQ(report.failures[0].holder, temp.path() + "/björk/a.txt");
    EXPECT_EQ(Snapshot(temp.path()),
              (QStringList{"björk/", "björk/a.TXT=Björk/a.TXT", "björk/a.txt=Björk/a.txt"}));
}

TEST(RunPlaces, WhatChangesOnDiskDuringARunIsReportedAndNothingElseIsTouched) {
    MemoryFileSystem fs;
    fs.Add({"/d/gone.txt", "/d/kept.txt", "/d/Swapped/in.txt", "/d/Locked/x.txt", "/d/Unread/u.txt",
            "/d/Elsewhere/secret.txt"});
    fs.Find("/d/Unread")->unlistable = true;
    const RunRequest request{CaseMode::Upper, "/d", true, true, true};
    const RunLists lists = ListRun(request, fs, SystemEnvironment(), SystemThreads());

    // Between the listing and the renames: an entry goes, a folder is swapped for a
    // link to elsewhere, a new entry comes, and a folder stops taking renames.
    auto& root = fs.Find("/d")->children;
    root.erase(std::remove_if(root.begin(), root.end(),
                              [](const auto& child) {
                                  return child.first == "gone.txt" || child.first == "Swapped";
                              }),
               root.end());
    fs.AddLinkToFolder("/d/Swapped", "/d/Elsewhere");
    fs.Add({"/d/new.txt"});
    fs.refusedNames = {"x.txt"};

    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange(request, listener, fs, SystemEnvironment(), SystemThreads(), &lists);

    // Each named as it is after the run: the unread folder and the link were renamed
    // themselves; the link was never entered.
    EXPECT_EQ(Failures(report),
              (QStringList{"/d/UNREAD/: the folder could not be read: " +
                               QString::fromLocal8Bit(std::strerror(EACCES)),
                           "/d/LOCKED/x.txt: " + QString::fromLocal8Bit(std::strerror(EPERM)),
                           "/d/SWAPPED/in.txt: not a folder, or a link to elsewhere",
                           "/d/gone.txt: no longer there"}));
    EXPECT_EQ(
        fs.Tree("/d"),
        (QStringList{"ELSEWHERE/", "ELSEWHERE/SECRET.TXT=/d/Elsewhere/secret.txt",
                     "KEPT.TXT=/d/kept.txt", "LOCKED/", "LOCKED/x.txt=/d/Locked/x.txt", "SWAPPED@",
                     "UNREAD/", "UNREAD/u.txt=/d/Unread/u.txt", "new.txt=/d/new.txt"}));
}

TEST(RunPlaces, ADriverThatAnswersSuccessAndDoesNothingIsCaught) {
    MemoryFileSystem fs(true);
    fs.Add({"/d/a.txt", "/d/Sub/"});
    fs.renamesDoingNothing = 1000;
    RecordingRunListener listener;
    const RunReport report = RunCaseChange({CaseMode::Upper, "/d", false, true, true}, listener, fs,
                                           SystemEnvironment(), SystemThreads());
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(
        Failures(report),
        (QStringList{"/d/a.txt: the file system answered success but did not change the name",
                     "/d/Sub/: the file system answered success but did not change the name"}));
    EXPECT_EQ(fs.Tree("/d"), (QStringList{"Sub/", "a.txt=/d/a.txt"}));
}

TEST(RunPlaces, PlanAndRunAgreeWhereNamesIgnoreCase) {
    const auto make = [](MemoryFileSystem& fs) {
        fs.Add({"/d/A.TXT", "/d/a.txt", "/d/Top/Sub/x.Jpg", "/d/TOP2/y.txt", "/d/top2x/"});
    };
    for (const CaseMode mode : {CaseMode::Lower, CaseMode::Upper, CaseMode::Correct}) {
        MemoryFileSystem planned(true);
        make(planned);
        const RunPlan plan = PlanCaseChange({mode, "/d", true, true, true}, planned,
                                            SystemEnvironment(), SystemThreads());
        EXPECT_EQ(
            planned.Tree("/d"),
            (QStringList{"A.TXT=/d/A.TXT", "TOP2/", "TOP2/y.txt=/d/TOP2/y.txt", "Top/", "Top/Sub/",
                         "Top/Sub/x.Jpg=/d/Top/Sub/x.Jpg", "a.txt=/d/a.txt", "top2x/"}))
            << "the plan changed the disk";
        MemoryFileSystem fs(true);
        make(fs);
        RecordingRunListener listener;
        const RunReport report = RunCaseChange({mode, "/d", true, true, true}, listener, fs,
                                               SystemEnvironment(), SystemThreads(), &plan.lists);
        ASSERT_EQ(plan.entries.size(), listener.Outcomes().size()) << static_cast<int>(mode);
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const EntryOutcome a = OutcomeOf(plan, plan.entries[i]);
            const EntryOutcome& b = listener.Outcomes()[i];
            EXPECT_EQ(a.path, b.path) << static_cast<int>(mode);
            EXPECT_EQ(a.newPath, b.newPath) << static_cast<int>(mode);
            EXPECT_EQ(a.result.outcome, b.result.outcome) << a.path.toStdString();
            EXPECT_EQ(a.result.code, b.result.code) << a.path.toStdString();
        }
        EXPECT_EQ(Failures(plan.report), Failures(report)) << static_cast<int>(mode);
    }
}

TEST(RunPlaces, DriverFaultsAreCheckedNotTrusted) {
    // A refused rename that removed the entry says so, distinct from unchanged, even
    // while lookups of the old name are still answered from a name cache; an empty
    // folder so removed is made again.
    for (const bool cached : {false, true}) {
        MemoryFileSystem fs;
        fs.Add({"/d/empty/", "/d/b.txt", "/d/c.txt"});
        fs.refusedNames = {"empty", "b.txt"};
        fs.removesOnFailure = true;
        fs.cachesRemovedNames = cached;
        RecordingRunListener listener;
        const RunReport report = RunCaseChange({CaseMode::Upper, "/d", false, true, true}, listener,
                                               fs, SystemEnvironment(), SystemThreads());
        EXPECT_EQ(Failures(report),
                  (QStringList{"/d/b.txt: the file system removed the entry while refusing the "
                               "change",
                               "/d/empty/: the file system removed the empty folder while "
                               "refusing the change; it was made again"}))
            << cached;
        EXPECT_EQ(fs.Tree("/d"), (QStringList{"C.TXT=/d/c.txt", "empty/"})) << cached;
    }
    // Without a rename that refuses to replace, a file takes its new name as a second
    // name first: one created by another program just before is never replaced.
    {
        MemoryFileSystem fs;
        fs.noReplaceUnsupported = true;
        fs.Add({"/d/b.txt"});
        fs.beforeRename = [&fs](const QByteArray& from) {
            if (from == "b.txt" && !fs.Find("/d/B.TXT")) fs.Add({"/d/B.TXT"});
        };
        RecordingRunListener listener;
        const RunReport report = RunCaseChange({CaseMode::Upper, "/d", false, true, false},
                                               listener, fs, SystemEnvironment(), SystemThreads());
        EXPECT_EQ(Failures(report),
                  QStringList{"/d/b.txt: a different entry, B.TXT, already has that name"});
        EXPECT_EQ(fs.Tree("/d"), (QStringList{"B.TXT=/d/B.TXT", "b.txt=/d/b.txt"}));
    }
}

// Drivers whose renames damage the volume, or whose listing hides the case on disk, get
// no rename at all: every entry that could change is refused with the driver's reason, in
// the plan as in the run, and nothing is touched.
TEST(RunPlaces, DriversThatCannotBeTrustedAreRefusedBeforeAnythingIsTouched) {
    const struct {
        RenameRefusal refusal;
        bool listsInLowerCase;
        CaseMode mode;
        QStringList failures;
    } cases[] = {
        {RenameRefusal::DamagesFiles,
         false,
         CaseMode::Upper,
         {"/d/Sub/: this FAT driver damages files when names change; mount the drive with the "
          "kernel's vfat driver",
          "/d/Sub/x.txt: this FAT driver damages files when names change; mount the drive with "
          "the kernel's vfat driver",
          "/d/notes.txt: this FAT driver damages files when names change; mount the drive with "
          "the kernel's vfat driver"}},
        // lowntfs-3g with ignore_case: every name is listed in lower case, so a Lower run
        // would see nothing to change, whatever the disk holds.
        {RenameRefusal::ShowsNamesInOwnCase,
         true,
         CaseMode::Lower,
         {"/d/named.txt: this drive's driver shows names in a case of its own, so what would "
          "change cannot be seen",
          "/d/notes.txt: this drive's driver shows names in a case of its own, so what would "
          "change cannot be seen",
          "/d/sub/: this drive's driver shows names in a case of its own, so what would change "
          "cannot be seen",
          "/d/sub/x.txt: this drive's driver shows names in a case of its own, so what would "
          "change cannot be seen"}},
    };
    for (const auto& c : cases) {
        const auto make = [&c](MemoryFileSystem& fs) {
            fs.listsInLowerCase = c.listsInLowerCase;
            fs.traits.refusal = c.refusal;
            fs.Add({"/d/notes.txt", "/d/NAMED.TXT", "/d/Sub/x.txt", "/d/12/"});
        };
        const RunRequest request{c.mode, "/d", true, true, true};
        MemoryFileSystem planned(true);
        make(planned);
        const QStringList before = planned.Tree("/d");
        const RunPlan plan = PlanCaseChange(request, planned, SystemEnvironment(), SystemThreads(),
                                            PlanEntries::Kept);
        EXPECT_EQ(Sorted(Failures(plan.report)), c.failures) << static_cast<int>(c.refusal);
        MemoryFileSystem fs(true);
        make(fs);
        RecordingRunListener listener;
        const RunReport report =
            RunCaseChange(request, listener, fs, SystemEnvironment(), SystemThreads(), &plan.lists);
        EXPECT_EQ(Sorted(Failures(report)), c.failures) << static_cast<int>(c.refusal);
        EXPECT_EQ(report.renamed, 0);
        EXPECT_EQ(fs.Tree("/d"), before) << static_cast<int>(c.refusal);
    }
}

TEST(RunPlaces, NamesTooLongForTheFileSystemAreForeseen) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // 127 times U+0250 takes 254 bytes; its capital U+2C6F takes three.
    const QString name = QString(127, QChar(0x0250));
    MakeTree(temp.path(), {name, "short.txt"});
    const RunRequest request{CaseMode::Upper, temp.path(), false, true, false};
    const RunPlan plan =
        PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_EQ(Failures(plan.report),
              QStringList{temp.path() + "/" + name +
                          ": the new name is longer than the file system allows"});
    RecordingRunListener listener;
    const RunReport report = RunCaseChange(request, listener, SystemFileSystem(),
                                           SystemEnvironment(), SystemThreads(), &plan.lists);
    EXPECT_EQ(Failures(report), Failures(plan.report));
    EXPECT_EQ(report.renamed, 1);
}

// Creates Depth nested folders named Name below the open folder Fd, and a file in the
// last; returns false when the system refuses.
bool MakeDeepTree(int fd, const QByteArray& name, int depth) {
    for (int i = 0; i < depth; ++i) {
        if (::mkdirat(fd, name.constData(), 0755) != 0) return false;
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        if (i > 0) ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    const int file = ::openat(fd, "deep.txt", O_CREAT | O_WRONLY, 0644);
    ::close(fd);
    if (file < 0) return false;
    ::close(file);
    return true;
}

TEST(RunPlaces, TreesDeeperThanAPathCanNameAreWalkedAndRenamed) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray name(50, 'f');
    const int root = ::open(QFile::encodeName(temp.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(root, 0);
    ASSERT_TRUE(MakeDeepTree(root, name, 120));  // more than 6,000 bytes of path
    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, temp.path(), true, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_EQ(Failures(report), QStringList());
    EXPECT_EQ(report.renamed, 121);
    // Walk down by handle: every folder and the file have their new names.
    int fd = ::dup(root);
    for (int i = 0; i < 120 && fd >= 0; ++i) {
        const int next = ::openat(fd, name.toUpper().constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    struct stat info;
    EXPECT_EQ(::fstatat(fd, "DEEP.TXT", &info, 0), 0);
    ::close(fd);
    // Leave a tree the temporary folder can remove.
    QProcess::execute("rm", {"-rf", temp.path()});
    ::close(root);
}

// The plan and the run hold a bounded number of folders open, however deep the tree: a
// process that may hold 100 folders open plans and renames 600 levels, reaching folders
// that the run renamed itself again by their new names; one that may hold only 3 reports
// what it could not open with the system's text.
TEST(RunPlaces, DeepTreesNeedOnlyABoundedNumberOfOpenFolders) {
    constexpr int kDepth = 600;
    const auto deepTree = [](MemoryFileSystem& fs) {
        QString level = QStringLiteral("/t/");
        for (int i = 0; i < kDepth; ++i) {
            fs.Add(level + QStringLiteral("e/"));
            fs.Add(level + u'f');
            level += QStringLiteral("d/");
            fs.Add(level);
        }
    };
    const RunRequest request{CaseMode::Upper, "/t", true, true, true};
    {
        MemoryFileSystem fs;
        deepTree(fs);
        fs.openFolderLimit = 100;
        const RunPlan plan = PlanCaseChange(request, fs, SystemEnvironment(), SystemThreads());
        EXPECT_EQ(Failures(plan.report).mid(0, 3), QStringList());
        EXPECT_EQ(plan.report.renamed, 3 * kDepth);
        RecordingRunListener listener;
        const RunReport report =
            RunCaseChange(request, listener, fs, SystemEnvironment(), SystemThreads(), &plan.lists);
        EXPECT_EQ(Failures(report).mid(0, 3), QStringList());
        EXPECT_EQ(report.renamed, 3 * kDepth);
        QStringList expected;
        QString upper;
        QString lower = QStringLiteral("/t/");
        for (int i = 0; i < kDepth; ++i) {
            expected.append(upper + QStringLiteral("E/"));
            expected.append(upper + QStringLiteral("F=") + lower + u'f');
            upper += QStringLiteral("D/");
            lower += QStringLiteral("d/");
            expected.append(upper);
        }
        expected.sort();
        EXPECT_TRUE(fs.Tree("/t") == expected);
        EXPECT_EQ(fs.OpenFolders(), 0);
    }
    {
        MemoryFileSystem fs;
        deepTree(fs);
        fs.openFolderLimit = 3;  // the chosen folder and two below it
        RecordingRunListener listener;
        const RunReport report =
            RunCaseChange(request, listener, fs, SystemEnvironment(), SystemThreads());
        const QString tooMany = QString::fromLocal8Bit(std::strerror(EMFILE));
        EXPECT_TRUE(
            Failures(report).contains("/t/D/D/D/: the folder could not be read: " + tooMany))
            << Failures(report).join(u'\n').toStdString();
    }
}

// The same on disk: under a limit of 256 descriptors, 2,000 levels, each path longer
// than a system call takes, are planned and renamed whole.
TEST(RunPlaces, TreeDeeperThanTheDescriptorLimitIsPlannedAndRenamedWhole) {
    constexpr int kDepth = 2000;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(MakeDeepTree(temp.path(), kDepth));
    const RunRequest request{CaseMode::Upper, temp.path(), true, true, true};
    RunPlan plan;
    RunReport report;
    {
        DescriptorLimit limit(256);
        ASSERT_TRUE(limit.set());
        plan = PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
        RecordingRunListener listener;
        report = RunCaseChange(request, listener, SystemFileSystem(), SystemEnvironment(),
                               SystemThreads(), &plan.lists);
    }
    EXPECT_EQ(Failures(plan.report).mid(0, 3), QStringList());
    EXPECT_EQ(plan.report.renamed, 3 * kDepth);
    EXPECT_EQ(Failures(report).mid(0, 3), QStringList());
    EXPECT_EQ(report.renamed, 3 * kDepth);
    EXPECT_EQ(UpperCasedLevels(temp.path(), kDepth), kDepth);
    RemoveDeepTree(temp.path());
}

// A camera card: one folder of many files on a file system that ignores case, where every
// rename is a change of case that the entry itself answers to. Its names are read once
// for the run and kept up to date, not listed again for each rename: the plan, the run and
// its undo list the folder as often for forty files as for four hundred. Each model of a driver:
// the kernel's exFAT or FAT (the rename refuses to replace, one identity for every
// spelling), exfat-fuse (no such rename, an identity per spelling, known to ignore case),
// and a driver not known to ignore case whose identities tell.
TEST(RunPlaces, ACardFolderIsListedAsOftenWhateverItsSize) {
    struct Model {
        const char* label;
        bool noReplace;
        bool identityBySpelling;
        bool knownToIgnoreCase;
    } const models[] = {
        {"kernel exFAT", true, false, true},
        {"exfat-fuse", false, true, true},
        {"identities tell", false, false, false},
    };
    for (const Model& model : models) {
        SCOPED_TRACE(model.label);
        std::size_t listings[2][3] = {};  // [size][plan, run, undo]
        for (const int size : {0, 1}) {
            const int files = size == 0 ? 40 : 400;
            MemoryFileSystem fs(true);
            fs.noReplaceUnsupported = !model.noReplace;
            fs.identityBySpelling = model.identityBySpelling;
            fs.hardLinks = false;
            fs.traits.ignoresCase = model.knownToIgnoreCase;
            for (int i = 1; i <= files; ++i)
                fs.Add(QStringLiteral("/card/DCIM/100MEDIA/IMG_%1.JPG").arg(i, 4, 10, QChar(u'0')));
            const RunRequest request{CaseMode::Lower, QStringLiteral("/card"), true, true, true};
            const RunPlan plan = PlanCaseChange(request, fs, SystemEnvironment(), SystemThreads());
            listings[size][0] = fs.listed.size();
            EXPECT_EQ(plan.report.renamed, files + 2);
            MemoryJournalStore journals;
            MemoryEnvironment environment;
            environment.variables.insert("XDG_STATE_HOME", "/state");
            QString error;
            const std::unique_ptr<RunJournal> journal =
                RunJournal::Begin(request.folder, &error, journals, environment);
            ASSERT_TRUE(journal) << error.toStdString();
            RecordingRunListener listener;
            const RunReport report = RunCaseChange(request, listener, fs, SystemEnvironment(),
                                                   SystemThreads(), &plan.lists, journal.get());
            ASSERT_TRUE(journal->Finish().ok());
            listings[size][1] = fs.listed.size() - listings[size][0];
            EXPECT_EQ(report.renamed, files + 2) << Failures(report).join('\n').toStdString();
            const QStringList tree = fs.Tree("/card");
            EXPECT_EQ(tree.filter("img_").size(), files);
            EXPECT_EQ(tree.front(), "dcim/");

            const std::size_t before = fs.listed.size();
            const RunReport undo =
                UndoJournal(*LastJournal(journals, environment), fs, journals, SystemEnvironment());
            listings[size][2] = fs.listed.size() - before;
            EXPECT_EQ(undo.renamed, files + 2) << Failures(undo).join('\n').toStdString();
            EXPECT_EQ(fs.Tree("/card").filter("IMG_").size(), files);
        }
        for (int step = 0; step < 3; ++step) EXPECT_EQ(listings[0][step], listings[1][step]);
    }
}

// The same card on the kernel's own file systems, each an image of its own: the plan, the
// run and its undo agree with the disk, and every file keeps its content.
class KernelFileSystemTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KernelFileSystemTest, ACardIsRenamedAndUndoneWhole) {
    KernelImage image(GetParam());
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    ScopedStateFolder state;
    QStringList entries;
    for (int i = 1; i <= 300; ++i)
        entries.append(QStringLiteral("DCIM/100MEDIA/IMG_%1.JPG").arg(i, 4, 10, QChar(u'0')));
    entries.append("MISC/Notes.TXT");
    MakeTree(image.path(), entries);
    const QStringList before = Tree(image.path(), true);
    const RunRequest request{CaseMode::Lower, image.path(), true, true, true};

    const RunPlan plan =
        PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_EQ(plan.report.renamed, 304);
    RecordingRunListener listener;
    const RunReport run = JournaledRun(request, listener);
    EXPECT_EQ(run.renamed, 304) << Failures(run).join('\n').toStdString();
    const QStringList after = Tree(image.path(), true);
    EXPECT_EQ(after.filter("dcim/100media/img_").size(), 300);
    EXPECT_TRUE(after.contains("misc/notes.txt=MISC/Notes.TXT"));

    const RunReport undo =
        UndoJournal(*LastJournal(SystemJournalStore(), SystemEnvironment()), SystemFileSystem(),
                    SystemJournalStore(), SystemEnvironment());
    EXPECT_EQ(undo.renamed, 304) << Failures(undo).join('\n').toStdString();
    EXPECT_EQ(Tree(image.path(), true), before);
}

INSTANTIATE_TEST_SUITE_P(Kernel, KernelFileSystemTest, ::testing::Values("ext4", "xfs", "btrfs"),
                         [](const auto& info) { return std::string(info.param); });

TEST(RunPlaces, EveryFailureHasASentenceInBothLanguages) {
    const FailureCode codes[] = {
        FailureCode::Taken,
        FailureCode::Vanished,
        FailureCode::NotFolder,
        FailureCode::UnreadableFolder,
        FailureCode::UndecodableName,
        FailureCode::UnchangedByFileSystem,
        FailureCode::FolderContentsAtRisk,
        FailureCode::LeftUnderTemporaryName,
    };
    QStringList english;
    QStringList swedish;
    for (const FailureCode code : codes) {
        const RunFailure failure{"/d/x", code, {}, "/d/.nomtide-1-1.tmp"};
        english.append(FailureReasonText(failure, false));
        swedish.append(FailureReasonText(failure, true));
        EXPECT_FALSE(english.back().isEmpty());
        EXPECT_NE(english.back(), swedish.back());
    }
    english.removeDuplicates();
    EXPECT_EQ(english.size(), static_cast<qsizetype>(std::size(codes)));
    EXPECT_EQ(swedish[0], QStringLiteral("en annan post, .nomtide-1-1.tmp, har redan det namnet"));
    EXPECT_EQ(swedish[7], QStringLiteral("ändringen misslyckades och posten ligger kvar som "
                                         ".nomtide-1-1.tmp"));
    // The system's own text is given as it is.
    EXPECT_EQ(FailureReasonText({"/d/x", FailureCode::SystemError, "Permission denied", {}}, true),
              QStringLiteral("Permission denied"));
}

}  // namespace
