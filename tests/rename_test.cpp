// The safe rename on real temporary trees, and through a file system that can be
// told to answer success without doing anything or to fail a given rename.
#include "core/rename.h"

#include <string.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "printers.h"
#include "test_tree.h"

namespace {

const QString kTaken = QStringLiteral("a different entry already has that name");
const QString kNotFound = QStringLiteral("not found");
const QString kNoChange =
    QStringLiteral("the file system answered success but did not change the name");

// The names in folder, sorted by code unit.
QStringList Names(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string Text(const QStringList& list) {
    return list.join(QLatin1Char('|')).toStdString();
}

// The system's file system, with three faults that can be switched on: a rename that
// refuses to replace is not supported (as on FUSE), the first renames answer success
// and change nothing, and chosen renames fail. Every rename is logged.
class FaultyFileSystem : public FileSystem {
  public:
    bool noReplaceUnsupported = false;
    int renamesDoingNothing = 0;
    QList<int> failingRenames;  // 1-based numbers of the renames that fail
    QStringList log;

    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        return real_.OpenFolder(path, folder);
    }
    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, bool followLink,
                           Folder* folder) override {
        return real_.OpenSubfolder(parent, name, followLink, folder);
    }
    FsResult ListNames(const Folder& folder, QList<QByteArray>* names) override {
        return real_.ListNames(folder, names);
    }
    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        return real_.Lookup(folder, name, kind);
    }
    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        if (noReplaceUnsupported)
            return {FsStatus::NotSupported, QStringLiteral("Invalid argument")};
        return Faulty(from, to) ? fault_ : real_.RenameNoReplace(folder, from, to);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return Faulty(from, to) ? fault_ : real_.Rename(folder, from, to);
    }
    bool LosesRenamedFolderContents(const Folder& folder) override {
        return real_.LosesRenamedFolderContents(folder);
    }

  private:
    bool Faulty(const QByteArray& from, const QByteArray& to) {
        const int number = ++renames_;
        log.append(QString::fromUtf8(from + " > " + to));
        if (failingRenames.contains(number)) {
            fault_ = {FsStatus::Failed, QStringLiteral("Input/output error")};
            return true;
        }
        if (number <= renamesDoingNothing) {
            fault_ = {};
            return true;
        }
        return false;
    }

    FileSystem& real_ = SystemFileSystem();
    int renames_ = 0;
    FsResult fault_;
};

class RenameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }

    QString Path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    void MakeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(Path(relative))); }
    void MakeFile(const QString& relative) { WriteFile(Path(relative), relative.toUtf8()); }

    QTemporaryDir dir_;
    QString root_;
};

struct PlainCase {
    const char* files;  // "|"-separated; a name ending in "/" is a folder
    const char* oldPath;
    const char* newPath;
    RenameOutcome outcome;
    const char* reason;
    const char* after;  // names in the folder afterwards, sorted
};

TEST_F(RenameTest, RenamesOnlyTheLastComponentAndReportsEachOutcome) {
    const PlainCase cases[] = {
        {"notes.txt", "notes.txt", "NOTES.TXT", RenameOutcome::Renamed, "", "NOTES.TXT"},
        {"NOTES.TXT", "NOTES.TXT", "NOTES.TXT", RenameOutcome::Unchanged, "", "NOTES.TXT"},
        {"photo.jpg", "photo.jpg", "Photo.JPG", RenameOutcome::Renamed, "", "Photo.JPG"},
        {".profile", ".profile", ".PROFILE", RenameOutcome::Renamed, "", ".PROFILE"},
        {"old stuff/|old stuff/x", "old stuff/", "Old Stuff/", RenameOutcome::Renamed, "",
         "Old Stuff"},
        {"Sub/|Sub/x", "Sub/", "sub/", RenameOutcome::Renamed, "", "sub"},
        {"file", "file/", "FILE/", RenameOutcome::Failed, "not a folder", "file"},
        {"other", "gone.txt", "GONE.TXT", RenameOutcome::Failed, "not found", "other"},
        {"other", "gone/", "GONE/", RenameOutcome::Failed, "not found", "other"},
        {"a.txt|b.txt", "b.txt", "A.TXT", RenameOutcome::Renamed, "", "A.TXT|a.txt"},
        {"a.txt|b.txt", "b.txt", "a.txt", RenameOutcome::Failed,
         "a different entry already has that name", "a.txt|b.txt"},
        {"Sub/", "Sub/", "SUB", RenameOutcome::Failed, "the two paths do not name one entry",
         "Sub"},
        {"x", "x", "a/X", RenameOutcome::Failed, "the two paths do not name one entry", "x"},
        {"x", "x/..", "X/..", RenameOutcome::Failed, "the two paths do not name one entry", "x"},
    };
    int row = 0;
    for (const PlainCase& c : cases) {
        const QString folder = QStringLiteral("case%1").arg(row++);
        MakeFolder(folder);
        for (const QString& name : QString::fromUtf8(c.files).split(QLatin1Char('|'))) {
            if (name.endsWith(QLatin1Char('/'))) {
                MakeFolder(folder + QLatin1Char('/') + name);
            } else {
                MakeFile(folder + QLatin1Char('/') + name);
            }
        }
        const QString base = Path(folder) + QLatin1Char('/');
        const RenameResult result =
            SafeRename(base + QString::fromUtf8(c.oldPath), base + QString::fromUtf8(c.newPath));
        EXPECT_EQ(c.outcome, result.outcome) << c.oldPath << " > " << c.newPath;
        EXPECT_EQ(QString::fromUtf8(c.reason), result.reason) << c.oldPath << " > " << c.newPath;
        EXPECT_EQ(c.after, Text(Names(Path(folder)))) << c.oldPath << " > " << c.newPath;
    }
    // The contents travel with the names.
    EXPECT_EQ("case0/notes.txt", ReadFile(Path("case0/NOTES.TXT")));
    EXPECT_EQ("case4/old stuff/x", ReadFile(Path("case4/Old Stuff/x")));
}

// Both ways of refusing to replace: the system's own flag, and a check before the
// rename where the file system does not take the flag.
class CollisionTest : public RenameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CollisionTest, TwoNamesConvertingToOneKeepBothFiles) {
    FaultyFileSystem fileSystem;
    fileSystem.noReplaceUnsupported = GetParam();
    SafeRenamer renamer(fileSystem);
    WriteFile(Path("A.txt"), "first");
    WriteFile(Path("a.TXT"), "second");

    const RenameResult first = renamer.Rename(Path("A.txt"), Path("a.txt"));
    const RenameResult second = renamer.Rename(Path("a.TXT"), Path("a.txt"));

    EXPECT_EQ(RenameOutcome::Renamed, first.outcome) << first.reason.toStdString();
    EXPECT_EQ(RenameOutcome::Failed, second.outcome);
    EXPECT_EQ(kTaken, second.reason);
    EXPECT_EQ("a.TXT|a.txt", Text(Names(root_)));
    EXPECT_EQ("first", ReadFile(Path("a.txt")));
    EXPECT_EQ("second", ReadFile(Path("a.TXT")));

    // A name that differs by more than case is refused the same way.
    WriteFile(Path("b.txt"), "third");
    EXPECT_EQ(kTaken, renamer.Rename(Path("b.txt"), Path("a.txt")).reason);
    EXPECT_EQ("third", ReadFile(Path("b.txt")));
}

INSTANTIATE_TEST_SUITE_P(NoReplace, CollisionTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "CheckThenRename" : "RenameFlag";
                         });

TEST_F(RenameTest, FindsParentsIgnoringCaseAsFoldersChangeDuringARun) {
    MakeFolder("Data/Sub");
    MakeFile("Data/Sub/notes.txt");
    const QString upperRoot = root_.toUpper();
    SafeRenamer renamer;

    // Whole paths upper-cased, the temporary folder's own parents included: only the
    // last component changes.
    RenameResult result =
        renamer.Rename(Path("Data/Sub/notes.txt"), upperRoot + "/DATA/SUB/NOTES.TXT");
    EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << result.reason.toStdString();
    EXPECT_EQ("Data", Text(Names(root_)));
    EXPECT_EQ("NOTES.TXT", Text(Names(Path("Data/Sub"))));

    // A folder renamed before its subfolder: the subfolder's stored path still finds it.
    result = renamer.Rename(Path("Data/"), upperRoot + "/DATA/");
    EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << result.reason.toStdString();
    result = renamer.Rename(Path("Data/Sub/"), upperRoot + "/DATA/SUB/");
    EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << result.reason.toStdString();
    result = renamer.Rename(Path("Data/Sub/NOTES.TXT"), Path("data/sub/notes.txt"));
    EXPECT_EQ(RenameOutcome::Renamed, result.outcome) << result.reason.toStdString();
    EXPECT_EQ("DATA", Text(Names(root_)));
    EXPECT_EQ("SUB", Text(Names(Path("DATA"))));
    EXPECT_EQ("Data/Sub/notes.txt", ReadFile(Path("DATA/SUB/notes.txt")));
}

TEST_F(RenameTest, RefusesParentsThatAreAmbiguousOrDifferent) {
    MakeFolder("two/Data");
    MakeFolder("two/data");
    MakeFile("two/Data/x.txt");
    MakeFolder("exact/Data");
    MakeFolder("exact/DATA");
    MakeFile("exact/Data/x.txt");
    MakeFolder("none/Data");
    MakeFile("none/Data/x.txt");
    struct {
        const char* oldPath;
        const char* newPath;
        const char* reason;
    } const cases[] = {
        {"two/Data/x.txt", "two/DATA/X.TXT",
         "more than one entry matches folder \"DATA\" ignoring case"},
        {"exact/Data/x.txt", "exact/DATA/X.TXT", "the new name lies in a different folder"},
        {"none/Data/x.txt", "none/Other/X.TXT", "folder \"Other\" of the path not found"},
        {"none/Gone/x.txt", "none/GONE/X.TXT", "folder \"Gone\" of the path not found"},
    };
    for (const auto& c : cases) {
        const RenameResult result = SafeRename(Path(c.oldPath), Path(c.newPath));
        EXPECT_EQ(RenameOutcome::Failed, result.outcome) << c.oldPath;
        EXPECT_EQ(QString::fromUtf8(c.reason), result.reason) << c.oldPath;
    }
    EXPECT_EQ("x.txt", Text(Names(Path("two/Data"))));
    EXPECT_EQ("x.txt", Text(Names(Path("exact/Data"))));
}

TEST_F(RenameTest, GoesOnAfterAnEntryVanishes) {
    MakeFile("first.txt");
    MakeFile("second.txt");
    SafeRenamer renamer;
    ASSERT_TRUE(QFile::remove(Path("first.txt")));

    const RenameResult gone = renamer.Rename(Path("first.txt"), Path("FIRST.TXT"));
    const RenameResult next = renamer.Rename(Path("second.txt"), Path("SECOND.TXT"));

    EXPECT_EQ(RenameOutcome::Failed, gone.outcome);
    EXPECT_EQ(kNotFound, gone.reason);
    EXPECT_EQ(RenameOutcome::Renamed, next.outcome) << next.reason.toStdString();
    EXPECT_EQ("SECOND.TXT", Text(Names(root_)));
}

// Clears the immutable flag of a folder in every outcome.
class ImmutableFolder {
  public:
    explicit ImmutableFolder(const QString& path) : path_(path) {
        set_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFolder() {
        if (set_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    bool set() const { return set_; }

  private:
    QString path_;
    bool set_ = false;
};

TEST_F(RenameTest, GoesOnAfterAFolderRefusesRenames) {
    MakeFolder("locked");
    MakeFile("locked/a.txt");
    MakeFile("free.txt");
    const ImmutableFolder locked(Path("locked"));
    if (!locked.set()) GTEST_SKIP() << "chattr +i is not available on this file system";
    SafeRenamer renamer;

    const RenameResult refused = renamer.Rename(Path("locked/a.txt"), Path("LOCKED/A.TXT"));
    const RenameResult next = renamer.Rename(Path("free.txt"), Path("FREE.TXT"));

    EXPECT_EQ(RenameOutcome::Failed, refused.outcome);
    EXPECT_EQ(QString::fromLocal8Bit(strerror(EPERM)), refused.reason);
    EXPECT_EQ("a.txt", Text(Names(Path("locked"))));
    EXPECT_EQ(RenameOutcome::Renamed, next.outcome) << next.reason.toStdString();
}

TEST_F(RenameTest, ADriverThatDoesNothingIsPassedThroughATemporaryName) {
    const QString ioError = QStringLiteral("Input/output error");
    struct {
        const char* label;
        bool noReplaceUnsupported;
        int renamesDoingNothing;
        QList<int> failingRenames;  // numbers of the renames that fail
        RenameOutcome outcome;
        QString reason;
        const char* after;
        const char* renames;  // logged renames, temporary names shown as T
    } const cases[] = {
        // clang-format off
        {"temporary name works", false, 1, {}, RenameOutcome::Renamed, {}, "Notes.txt",
         "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt"},
        {"second step fails", false, 1, {3}, RenameOutcome::Failed, ioError, "notes.txt",
         "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt|T > notes.txt"},
        {"nothing ever changes", false, 100, {}, RenameOutcome::Failed, kNoChange, "notes.txt",
         "notes.txt > Notes.txt|notes.txt > T"},
        {"putting back fails too", false, 1, {3, 4}, RenameOutcome::Failed,
         ioError + "; the entry is left under the temporary name \"T\"", "T",
         "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt|T > notes.txt"},
        // A driver that refuses the change of case itself, as fusefat does for folders.
        {"refused, then temporary name works", true, 0, {1}, RenameOutcome::Renamed, {},
         "Notes.txt", "notes.txt > Notes.txt|notes.txt > T|T > Notes.txt"},
        {"refused, and temporary name refused", true, 0, {1, 2}, RenameOutcome::Failed, ioError,
         "notes.txt", "notes.txt > Notes.txt|notes.txt > T"},
        // clang-format on
    };
    int row = 0;
    for (const auto& c : cases) {
        const QString relative = QStringLiteral("case%1").arg(row++);
        MakeFolder(relative);
        const QString folder = Path(relative);
        WriteFile(folder + "/notes.txt", "content");
        FaultyFileSystem fileSystem;
        fileSystem.noReplaceUnsupported = c.noReplaceUnsupported;
        fileSystem.renamesDoingNothing = c.renamesDoingNothing;
        fileSystem.failingRenames = c.failingRenames;
        SafeRenamer renamer(fileSystem);

        RenameResult result = renamer.Rename(folder + "/notes.txt", folder + "/Notes.txt");

        // The temporary name is this process's own; show it as T.
        static const QRegularExpression temporary(QStringLiteral("\\.nomtide-\\d+-\\d+\\.tmp"));
        result.reason.replace(temporary, QStringLiteral("T"));
        QStringList after = Names(folder);
        after.replaceInStrings(temporary, QStringLiteral("T"));
        EXPECT_EQ(c.outcome, result.outcome) << c.label;
        EXPECT_EQ(c.reason, result.reason) << c.label;
        EXPECT_EQ(c.after, Text(after)) << c.label;
        EXPECT_EQ(c.renames, Text(fileSystem.log.replaceInStrings(temporary, QStringLiteral("T"))))
            << c.label;
        const QString name = folder + QLatin1Char('/') + Names(folder).value(0);
        EXPECT_EQ("content", ReadFile(name)) << c.label;
    }
}

TEST_F(RenameTest, StaysInsideTheChosenFolder) {
    MakeFolder("chosen/inner");
    MakeFile("chosen/inner/a.txt");
    MakeFolder("elsewhere");
    MakeFile("elsewhere/b.txt");
    MakeFile("elsewhere/target.txt");
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("chosen/link")));
    ASSERT_TRUE(QFile::link(Path("elsewhere/target.txt"), Path("chosen/file-link")));
    SafeRenamer renamer(SystemFileSystem(), Path("chosen"));
    struct {
        const char* oldPath;
        const char* newPath;
        RenameOutcome outcome;
        const char* reason;
    } const cases[] = {
        {"elsewhere/b.txt", "ELSEWHERE/B.TXT", RenameOutcome::Failed, "outside the chosen folder"},
        {"chosen/../elsewhere/b.txt", "CHOSEN/../ELSEWHERE/B.TXT", RenameOutcome::Failed,
         "outside the chosen folder"},
        {"chosen/link/b.txt", "CHOSEN/LINK/B.TXT", RenameOutcome::Failed,
         "folder \"link\" of the path is not a folder"},
        {"chosen/file-link", "CHOSEN/FILE-LINK", RenameOutcome::Renamed, ""},
        {"chosen/inner/a.txt", "CHOSEN/INNER/A.TXT", RenameOutcome::Renamed, ""},
    };
    for (const auto& c : cases) {
        const RenameResult result = renamer.Rename(Path(c.oldPath), Path(c.newPath));
        EXPECT_EQ(c.outcome, result.outcome) << c.oldPath;
        EXPECT_EQ(QString::fromUtf8(c.reason), result.reason) << c.oldPath;
    }
    EXPECT_EQ("b.txt|target.txt", Text(Names(Path("elsewhere"))));
    EXPECT_EQ("FILE-LINK|inner|link", Text(Names(Path("chosen"))));
    EXPECT_EQ(Path("elsewhere/target.txt"), QFile::symLinkTarget(Path("chosen/FILE-LINK")));
}

}  // namespace
