// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/run_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/run/run_plan.h"
#include "core/text/numeric.h"
#include "memory_environment.h"
#include "platform/locale_name.h"
#include "printers.h"
#include "test_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

// Records what the run reports to its front end.
class RecordingListener : public RunListener {
  public:
    // The end of a phase is recorded as "reset" whichever phase it was, so a run through both
    // phases reads files, reset, folders, reset. Tests compare that whole sequence, which also
    // catches a phase that opens and is not closed.
    void PhaseStarted(RunPhase phase) override {
        events.push_back(phase == RunPhase::Files ? "files" : "folders");
    }
    // The numbers are stored first and the hook runs last, still before the entry is renamed. A
    // test can therefore change the disk, or count entries, at the moment between listing and
    // renaming. The index goes to the hook alone and is not stored.
    void EntryStarted(int index, int last, int progress) override {
        progress_.push_back(progress);
        lasts.push_back(last);
        if (beforeEntry) beforeEntry(index);
    }
    void PhaseEnded(RunPhase) override { events.push_back("reset"); }
    // With no function set this answers false, so tests that don't care about stopping run to the
    // end.
    bool StopRequested() override { return stopRequested && stopRequested(); }

    std::vector<QString> events;
    std::function<bool()> stopRequested;
    // One value per started entry, in call order over the whole run. Looking a value up by entry
    // index works where a single phase has entries, as in ProgressOfEachEntry.
    std::vector<int> progress_;
    std::vector<int> lasts;
    // Lambdas set here capture test locals by reference, so those locals have to outlive the run.
    std::function<void(int)> beforeEntry;

  private:
};

// These rows leave out the part argument and so pin its default. Under Correct the extension goes
// to capitals while each word of the name gets one: REPORT.final.docx becomes Report.Final.DOCX. A
// file called .profile counts wholly as extension here and becomes .PROFILE, whereas NameOnly
// turns it into .Profile in the next test.
TEST(CaseChangedNameInto, RenameRulesOfEachMode) {
    struct {
        CaseMode mode;
        bool folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {CaseMode::Correct, false, "readme", "Readme"},
        {CaseMode::Correct, false, "REPORT.final.docx", "Report.Final.DOCX"},
        {CaseMode::Correct, false, "my_photo-final(2).jpeg", "My_Photo-Final(2).JPEG"},
        {CaseMode::Correct, false, ".profile", ".PROFILE"},
        {CaseMode::Correct, false, "photo.jpg", "Photo.JPG"},
        {CaseMode::Correct, true, "old stuff", "Old Stuff"},
        {CaseMode::Correct, true, "x.y", "X.Y"},
        {CaseMode::Upper, false, "notes.txt", "NOTES.TXT"},
        {CaseMode::Upper, true, "sub", "SUB"},
        {CaseMode::Lower, true, "Sub", "sub"},
        {CaseMode::Lower, false, "ÅSA.TXT", "åsa.txt"},
        // Greek letters with iota subscript pair with their one-unit capitals.
        {CaseMode::Upper, false, "ᾳ.txt", "ᾼ.TXT"},
        {CaseMode::Lower, false, "ᾼ.TXT", "ᾳ.txt"},
        {CaseMode::Upper, false, "ᾀᾐᾠῃῳ", "ᾈᾘᾨῌῼ"},
        {CaseMode::Lower, false, "ᾏᾟᾯ", "ᾇᾗᾧ"},
    };
    QString result;
    for (const auto& c : cases) {
        // The names are UTF-8 bytes in the source, and the Å and Greek rows depend on decoding
        // them as such. The checks don't abort, so one bad row still lets the later rows report.
        EXPECT_TRUE(CaseChangedNameInto(QString::fromUtf8(c.name), c.mode, c.folder, &result))
            << c.name;
        EXPECT_EQ(QString::fromUtf8(c.expected), result) << c.name;
    }
    // CaseMode::None is refused with false instead of handing back the name as it was. Callers
    // have to look at the return value before using the result.
    EXPECT_FALSE(CaseChangedNameInto(u"x", CaseMode::None, false, &result));
}

// Each mode on the part of the name chosen: a file's extension is what follows its last
// dot, unless that dot is its first (a hidden name); a folder's name changes whole, and
// not at all when only extensions change.
TEST(CaseChangedNameInto, RulesOfEachPart) {
    constexpr NamePart kName = NamePart::NameOnly;
    constexpr NamePart kExtension = NamePart::ExtensionOnly;
    constexpr NamePart kBoth = NamePart::NameAndExtension;
    struct {
        CaseMode mode;
        NamePart part;
        bool folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {CaseMode::Lower, kExtension, false, "IMG_0012.JPG", "IMG_0012.jpg"},
        {CaseMode::Correct, kName, false, "IMG_0012.mov", "Img_0012.mov"},
        {CaseMode::Correct, kBoth, false, "IMG_0012.mov", "Img_0012.MOV"},
        {CaseMode::Correct, kExtension, false, "img_0012.mov", "img_0012.MOV"},
        {CaseMode::Upper, kName, false, "photo.jpg", "PHOTO.jpg"},
        {CaseMode::Upper, kExtension, false, "photo.jpg", "photo.JPG"},
        {CaseMode::Lower, kName, false, "PHOTO.JPG", "photo.JPG"},
        // No dot: all name, no extension.
        {CaseMode::Lower, kName, false, "README", "readme"},
        {CaseMode::Lower, kExtension, false, "README", "README"},
        {CaseMode::Correct, kExtension, false, "readme", "readme"},
        // Hidden names: the leading dot starts no extension.
        {CaseMode::Upper, kName, false, ".profile", ".PROFILE"},
        {CaseMode::Correct, kName, false, ".profile", ".Profile"},
        {CaseMode::Lower, kExtension, false, ".Profile", ".Profile"},
        {CaseMode::Correct, kExtension, false, ".bashrc", ".bashrc"},
        {CaseMode::Lower, kExtension, false, ".config.JSON", ".config.json"},
        {CaseMode::Correct, kName, false, ".my config.json", ".My Config.json"},
        // Several dots: only the last starts the extension.
        {CaseMode::Lower, kName, false, "REPORT.FINAL.DOCX", "report.final.DOCX"},
        {CaseMode::Correct, kName, false, "report.final.docx", "Report.Final.docx"},
        {CaseMode::Upper, kExtension, false, "archive.tar.gz", "archive.tar.GZ"},
        // A trailing dot: an empty extension.
        {CaseMode::Upper, kName, false, "Notes.", "NOTES."},
        {CaseMode::Lower, kExtension, false, "NOTES.", "NOTES."},
        {CaseMode::Correct, kName, false, "my notes.", "My Notes."},
        // Folders: the whole name, or nothing.
        {CaseMode::Lower, kName, true, "My.PHOTOS", "my.photos"},
        {CaseMode::Correct, kName, true, "x.y", "X.Y"},
        {CaseMode::Lower, kExtension, true, "My.PHOTOS", "My.PHOTOS"},
        {CaseMode::Correct, kExtension, true, "old stuff.d", "old stuff.d"},
        {CaseMode::Upper, kBoth, true, "sub.d", "SUB.D"},
    };
    QString result;
    for (const auto& c : cases) {
        // True means that a name was produced, not that it differs: README under Lower with
        // ExtensionOnly has no extension to change, comes back as README and still returns true.
        EXPECT_TRUE(
            CaseChangedNameInto(QString::fromUtf8(c.name), c.mode, c.folder, &result, c.part))
            << c.name;
        // The part is printed because one name appears in several rows; photo.jpg under Upper is
        // expected as PHOTO.jpg or photo.JPG depending on it.
        EXPECT_EQ(QString::fromUtf8(c.expected), result)
            << c.name << " part " << static_cast<int>(c.part);
    }
    // Naming a part doesn't alter the answer for None.
    EXPECT_FALSE(CaseChangedNameInto(u"x.y", CaseMode::None, false, &result, kExtension));
}

// The rename examples on disk: only the last component changes, and the chosen folder
// and the folders above it keep their names.
TEST(RunCaseChange, RenameExamplesOnDisk) {
    struct {
        CaseMode mode;
        bool files, folders;
        // A trailing slash marks a folder, both in these lists and in what Tree returns, so the
        // two can be compared directly.
        QStringList before;
        QStringList after;
    } cases[] = {
        {CaseMode::Correct, true, false, {"readme"}, {"Readme"}},
        {CaseMode::Correct, true, false, {"REPORT.final.docx"}, {"Report.Final.DOCX"}},
        {CaseMode::Correct, true, false, {"my_photo-final(2).jpeg"}, {"My_Photo-Final(2).JPEG"}},
        {CaseMode::Correct, true, false, {".profile"}, {".PROFILE"}},
        {CaseMode::Correct, false, true, {"old stuff/"}, {"Old Stuff/"}},
        {CaseMode::Upper, true, false, {"notes.txt"}, {"NOTES.TXT"}},
        {CaseMode::Lower, false, true, {"Sub/"}, {"sub/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.join(',').toStdString());
        QTemporaryDir temp;
        // The run is pointed at a folder one level below the temporary one, so that the chosen
        // folder's own name can be checked from its parent afterwards.
        const QString top = temp.path() + "/data";
        for (const QString& entry : c.before) {
            if (entry.endsWith('/')) {
                QDir().mkpath(top + "/" + entry);
            } else {
                // In the file rows nothing else creates data, so this relies on WriteFile making
                // the parent folder.
                WriteFile(top + "/" + entry);
            }
        }
        RecordingListener listener;
        // Hidden entries must be included for the .profile row; without that the file would be
        // skipped and the renamed count would be 0.
        const RunReport report =
            RunCaseChange({c.mode, top, false, c.files, c.folders, /*hidden=*/true}, listener,
                          SystemFileSystem(), SystemEnvironment(), SystemThreads());
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(1, report.renamed);
        EXPECT_EQ(c.after, Tree(top));
        // The pattern keeps lines with a single slash at the end: "data/" passes and "data/Old
        // Stuff/" does not. Had the Upper row renamed the chosen folder, this would show "DATA/".
        EXPECT_EQ(QStringList{"data/"}, Tree(temp.path()).filter(QRegularExpression("^[^/]+/$")));
    }
}

// Dot-names are how programs find their own files here: left out, and not walked into,
// unless the run includes them.
TEST(RunCaseChange, HiddenEntriesAreLeftAloneUnlessIncluded) {
    // Dot-names occur at the top and below a normal folder. The config file has no dot of its own,
    // so it shows that being inside .git is enough to keep it out of the run.
    const QStringList before = {".bashrc", ".git/",      ".git/config", ".git/refs/",
                                "src/",    "src/main.c", "src/.cache/", "src/.cache/blob"};
    struct {
        bool hidden;
        QStringList after;
    } cases[] = {
        {false,
         {".bashrc", ".git/", ".git/config", ".git/refs/", "SRC/", "SRC/MAIN.C", "SRC/.cache/",
          "SRC/.cache/blob"}},
        {true,
         {".BASHRC", ".GIT/", ".GIT/CONFIG", ".GIT/REFS/", "SRC/", "SRC/MAIN.C", "SRC/.CACHE/",
          "SRC/.CACHE/BLOB"}},
    };
    // Not const, because the expected list is sorted in place below.
    for (auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        QTemporaryDir temp;
        MakeTree(temp.path(), before);
        RecordingListener listener;
        const RunReport report =
            RunCaseChange({CaseMode::Upper, temp.path(), true, true, true, c.hidden}, listener,
                          SystemFileSystem(), SystemEnvironment(), SystemThreads());
        EXPECT_TRUE(report.failures.empty());
        // Comparing lists takes order into account, and the rows are written for reading. Sorting
        // moves SRC/.CACHE/ ahead of SRC/MAIN.C, since a dot sorts before letters.
        c.after.sort();
        EXPECT_EQ(c.after, Tree(temp.path()));
    }
}

// A stop ends the run before the next entry: the entries before it are renamed, the
// rest untouched and counted as left, the folder phase too when the stop came first.
TEST(RunCaseChange, StopRequestedEndsTheRunBeforeTheNextEntry) {
    // Three files and then three folders, so a stop after 3 falls exactly between the phases.
    const QStringList before = {"a", "b", "c", "d/", "e/", "f/"};
    struct {
        int stopAfter;  // entries started before the stop is asked for
        int renamed;
        int left;
        // A stop is noticed when another entry is due. After 2 the file phase is cut short and the
        // folder phase never opens. After 3 the file phase has finished normally, so "folders" is
        // announced and the run ends there with 3 left.
        std::vector<QString> events;
    } cases[] = {
        {0, 0, 6, {"files", "reset"}},
        {2, 2, 4, {"files", "reset"}},
        {3, 3, 3, {"files", "reset", "folders", "reset"}},
        {4, 4, 2, {"files", "reset", "folders", "reset"}},
        {6, 6, 0, {"files", "reset", "folders", "reset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        QTemporaryDir temp;
        MakeTree(temp.path(), before);
        RecordingListener listener;
        int started = 0;
        // Counts starts over both phases together, which is what stopAfter is measured in.
        listener.beforeEntry = [&](int) { ++started; };
        // Stays true once reached, so the answer doesn't depend on how often the run asks.
        listener.stopRequested = [&] { return started >= c.stopAfter; };
        const RunReport report =
            RunCaseChange({CaseMode::Upper, temp.path(), false, true, true}, listener,
                          SystemFileSystem(), SystemEnvironment(), SystemThreads());
        // Asking for a stop once the sixth entry has started changes nothing: no entry is left to
        // hold back, so the run counts as completed.
        EXPECT_EQ(c.stopAfter < 6, report.stopped);
        EXPECT_EQ(c.renamed, report.renamed);
        EXPECT_EQ(c.left, report.left);
        EXPECT_EQ(c.events, listener.events);
        const QStringList after = Tree(temp.path());
        // Counts the renamed entries on disk, independently of the report. Together with the
        // lower-case count below it must come to 6, so an entry lost on the way would show too.
        const int upper = static_cast<int>(after.filter(QRegularExpression("^[A-F]/?$")).size());
        EXPECT_EQ(c.renamed, upper);
        EXPECT_EQ(6 - c.renamed,
                  static_cast<int>(after.filter(QRegularExpression("^[a-f]/?$")).size()));
    }
}

TEST(RunCaseChange, RecursiveTreeInEachMode) {
    const QStringList before = {"Alpha.TXT",
                                "Photos/",
                                "Photos/img_01.JPG",
                                "Photos/old trips/",
                                "Photos/old trips/ROME 2019.jpeg",
                                "Photos/old trips/rome/",
                                "Photos/old trips/rome/b.png"};
    // Each list has to follow the order of before, entry for entry, because the content check
    // below pairs them by index. It must also be in Tree's order, as it isn't sorted first.
    struct {
        CaseMode mode;
        QStringList after;
    } cases[] = {
        {CaseMode::Upper,
         {"ALPHA.TXT", "PHOTOS/", "PHOTOS/IMG_01.JPG", "PHOTOS/OLD TRIPS/",
          "PHOTOS/OLD TRIPS/ROME 2019.JPEG", "PHOTOS/OLD TRIPS/ROME/",
          "PHOTOS/OLD TRIPS/ROME/B.PNG"}},
        {CaseMode::Lower,
         {"alpha.txt", "photos/", "photos/img_01.jpg", "photos/old trips/",
          "photos/old trips/rome 2019.jpeg", "photos/old trips/rome/",
          "photos/old trips/rome/b.png"}},
        {CaseMode::Correct,
         {"Alpha.TXT", "Photos/", "Photos/Img_01.JPG", "Photos/Old Trips/",
          "Photos/Old Trips/Rome 2019.JPEG", "Photos/Old Trips/Rome/",
          "Photos/Old Trips/Rome/B.PNG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        QTemporaryDir temp;
        // Mixed case and a space make an unwanted rename of the chosen folder visible in both
        // Upper and Lower.
        const QString top = temp.path() + "/Top Folder";
        for (const QString& entry : before) {
            if (entry.endsWith('/')) {
                QDir().mkpath(top + "/" + entry);
            } else {
                // Each file holds its own original relative path, so its content tells where it
                // came from after every name above it has changed.
                WriteFile(top + "/" + entry, entry.toUtf8());
            }
        }
        RecordingListener listener;
        // The chosen folder is given with a trailing slash here, unlike in the other tests, and
        // the outcome must not depend on it.
        const RunReport report =
            RunCaseChange({c.mode, top + "/", true, true, true}, listener, SystemFileSystem(),
                          SystemEnvironment(), SystemThreads());
        // Reports each failure with its path and reason, which says more than a bare count when a
        // row goes wrong.
        for (const RunFailure& f : report.failures)
            ADD_FAILURE() << f.path.toStdString() << ": "
                          << FailureReasonText(f, false).toStdString();
        EXPECT_EQ(c.after, Tree(top));
        EXPECT_TRUE(QFileInfo::exists(top)) << "the chosen folder keeps its name";
        // Contents travel with their names.
        for (int i = 0; i < before.size(); ++i) {
            // Folders have no content to compare. Under Lower, for example, photos/img_01.jpg must
            // still contain "Photos/img_01.JPG".
            if (!before[i].endsWith('/')) {
                EXPECT_EQ(before[i].toUtf8(), ReadFile(top + "/" + c.after[i]));
            }
        }
        // Each phase is announced once for the whole tree, not once per folder walked.
        EXPECT_EQ((std::vector<QString>{"files", "reset", "folders", "reset"}), listener.events);
    }
}

// Both files can exist side by side only on a file system that tells case apart, so the temporary
// folder has to be on one.
TEST(RunCaseChange, TwoNamesConvertingToOneKeepBothFiles) {
    QTemporaryDir temp;
    WriteFile(temp.path() + "/A.txt", "upper");
    WriteFile(temp.path() + "/a.TXT", "lower");
    RecordingListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Lower, temp.path(), false, true, false}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    // A.txt comes first in the run's order and takes the name; a.TXT keeps its own.
    EXPECT_EQ(1, report.renamed);
    // Snapshot pairs each name with its content. The content shows which file took the name and
    // that neither was overwritten.
    EXPECT_EQ((QStringList{"a.TXT=lower", "a.txt=upper"}), Snapshot(temp.path()));
    // Fatal on purpose: the lines below index the first failure, which must exist.
    ASSERT_EQ(1u, report.failures.size());
    EXPECT_EQ(temp.path() + "/a.TXT", report.failures[0].path);
    EXPECT_EQ(FailureCode::Taken, report.failures[0].code);
    // The holder is given by its path after the rename, since A.txt already goes by a.txt when the
    // second file is tried.
    EXPECT_EQ(temp.path() + "/a.txt", report.failures[0].holder);
}

TEST(RunCaseChange, EntryThatVanishesIsReportedAndTheRunGoesOn) {
    QTemporaryDir temp;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(temp.path() + "/" + name);
    RecordingListener listener;
    // Index 1 is b.txt in the order a, b, c. It is removed after the run has listed it and just
    // before its turn.
    listener.beforeEntry = [&](int index) {
        if (index == 1) QFile::remove(temp.path() + "/b.txt");
    };
    const RunReport report =
        RunCaseChange({CaseMode::Upper, temp.path(), false, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    ASSERT_EQ(1u, report.failures.size());
    EXPECT_EQ(temp.path() + "/b.txt", report.failures[0].path);
    // The failed entry isn't counted as renamed, and c.txt after it still is.
    EXPECT_EQ(2, report.renamed);
    EXPECT_EQ((QStringList{"A.TXT", "C.TXT"}), Tree(temp.path()));
}

TEST(RunCaseChange, ProgressOfEachEntry) {
    struct {
        int count;
        // Progress is index out of count - 1, scaled to 100. Exact halves don't follow one simple
        // rule: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, 59 of 200 is 29.5 and
        // gives 29. Swapping in another rounding would break one of these rows. A single entry has
        // a last index of 0 and must give 0, not divide by zero.
        std::vector<std::pair<int, int>> expected;  // (index, progress)
    } cases[] = {
        {1, {{0, 0}}},
        {2, {{0, 0}, {1, 100}}},
        {9, {{0, 0}, {1, 12}, {3, 38}, {8, 100}}},
        {201, {{0, 0}, {59, 29}, {100, 50}, {200, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QTemporaryDir temp;
        // Padding to three digits, f000 to f200, makes name order equal number order.
        for (int i = 0; i < c.count; ++i)
            WriteFile(temp.path() + QString("/f%1").arg(i, 3, 10, QChar('0')));
        RecordingListener listener;
        const RunReport report =
            RunCaseChange({CaseMode::None, temp.path(), false, true, true}, listener,
                          SystemFileSystem(), SystemEnvironment(), SystemThreads());
        // Fatal because both loops below index into the recorded values.
        ASSERT_EQ(static_cast<size_t>(c.count), listener.progress_.size());
        for (const auto& [index, progress] : c.expected)
            EXPECT_EQ(progress, listener.progress_[index]) << index;
        // This loop would follow any change made to ScaledRound itself; the fixed numbers above
        // are what would catch one.
        for (int index = 0; index < c.count; ++index)
            EXPECT_EQ(ScaledRound(index, c.count - 1, 100), listener.progress_[index]) << index;
        // The listener gets the last index, not the count: 8 for nine files.
        EXPECT_EQ(c.count - 1, listener.lasts[0]);
        // No mode: the lists are walked, nothing is renamed.
        EXPECT_EQ(0, report.renamed + report.unchanged);
        EXPECT_EQ(static_cast<qsizetype>(c.count),
                  Tree(temp.path()).filter(QRegularExpression("^f\\d{3}$")).size());
    }
}

TEST(RunCaseChange, NothingTickedOrNothingListedLeavesNoTrace) {
    QTemporaryDir temp;
    WriteFile(temp.path() + "/x.txt");
    // A file is there to be renamed, but with neither files nor folders chosen no phase may even
    // be announced.
    RecordingListener neither;
    RunReport report = RunCaseChange({CaseMode::Upper, temp.path(), true, false, false}, neither,
                                     SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_TRUE(neither.events.empty());
    EXPECT_EQ((QStringList{"x.txt"}), Tree(temp.path()));

    QTemporaryDir empty;
    RecordingListener none;
    // The opposite case: everything is chosen and there is nothing to list. The front end again
    // sees no phase start or end.
    report = RunCaseChange({CaseMode::Upper, empty.path(), true, true, true}, none,
                           SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_TRUE(none.events.empty());
    EXPECT_TRUE(report.failures.empty());
}

TEST(RunCaseChange, NamesAlreadyInTheTargetCaseAreUnchanged) {
    QTemporaryDir temp;
    WriteFile(temp.path() + "/ABC.TXT");
    RecordingListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, temp.path(), false, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    // The wanted name is already on disk, but held by the entry itself. That counts as unchanged
    // and must not be mistaken for a name taken by another file.
    EXPECT_EQ(1, report.unchanged);
    EXPECT_EQ(0, report.renamed);
    EXPECT_TRUE(report.failures.empty());
}

TEST(RunCaseChange, NamesThatAreNotTextAreReportedOnce) {
    QTemporaryDir temp;
    // Kept as raw bytes, because 0xff cannot occur in UTF-8 and the name would not survive a trip
    // through QString. The system calls below take it as it is.
    const QByteArray raw = QFile::encodeName(temp.path()) +
                           "/bad\xff"
                           "name";
    WriteFile(QString::fromUtf8(QFile::encodeName(temp.path()) + "/ok.txt"));
    // One assertion covers both calls: if open fails it returns -1, and closing -1 fails as well.
    ASSERT_EQ(0, ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644)));
    QDir().mkdir(temp.path() + "/sub");
    ASSERT_EQ(0, ::mkdir((QFile::encodeName(temp.path()) + "/sub/dir\xfe").constData(), 0755));
    RecordingListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, temp.path(), true, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    // One bad file at the top and one bad folder inside sub. Each is reported once, although the
    // run has a file phase and a folder phase.
    EXPECT_EQ(2u, report.failures.size());
    // The cleanup path below says SUB because it relies on this rename having happened.
    EXPECT_EQ(2, report.renamed);  // ok.txt and sub
    // The temporary folder cannot remove what it cannot name.
    ::unlink(raw.constData());
    ::rmdir((QFile::encodeName(temp.path()) + "/SUB/dir\xfe").constData());
}

// The run is ordered by the user's collation locale, not by the language of messages: in
// Swedish, Å comes after Z; in English, with A.
TEST(RunCaseChange, OrderFollowsTheCollationLocale) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"bok.txt", "Åsa.txt", "zebra.txt", "apa.txt"});
    const QString swedish[] = {"apa.txt", "bok.txt", "zebra.txt", "Åsa.txt"};
    const QString english[] = {"apa.txt", "Åsa.txt", "bok.txt", "zebra.txt"};
    // The rows pin which variable decides: LC_ALL wins over LC_COLLATE, LC_COLLATE wins over LANG,
    // and LANGUAGE has no say.
    const struct {
        QHash<QByteArray, QString> variables;
        // Points at an array without its length; the loop that reads it counts to 4, matching the
        // files made above.
        const QString* order;
    } cases[] = {
        {{{"LC_ALL", "sv_SE.UTF-8"}, {"LANGUAGE", "en"}}, swedish},
        {{{"LANG", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, swedish},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, english},
        {{{"LANG", "sv_SE.UTF-8"}, {"LC_COLLATE", "en_US.UTF-8"}}, english},
    };
    for (const auto& c : cases) {
        // Used only to work out the locale name. Planning gets the system environment, so the
        // order must come from the request and not from the settings of the machine running the
        // test.
        MemoryEnvironment environment;
        environment.variables = c.variables;
        RunRequest request{CaseMode::Upper, d, false, true, false};
        request.collationLocale = CollationLocaleName(environment);
        QStringList expected;
        for (int i = 0; i < 4; ++i) expected.append(d + u'/' + c.order[i]);
        // Planning renames nothing, which is why all rows can share one folder and expect the
        // original names.
        const RunPlan plan =
            PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
        EXPECT_EQ(plan.lists.files.Paths(), expected) << request.collationLocale.toStdString();
        QStringList planned;
        // The planned entries are checked as well as the file list, since both have to keep the
        // collation order.
        for (const PlannedEntry& entry : plan.entries) planned.append(OutcomeOf(plan, entry).path);
        EXPECT_EQ(planned, expected) << request.collationLocale.toStdString();
    }
}

}  // namespace
