// SPDX-License-Identifier: GPL-3.0-or-later
// The safe rename on FAT and exFAT images mounted through FUSE: file systems that
// ignore case, answer a rename that refuses to replace with an error, replace an
// entry whose name differs only in case, and give one file different inode numbers
// under different spellings. Each test mounts its own image and unmounts it in every
// outcome; without FUSE, the tools or root, the tests are skipped with the reason.
#include "core/run/rename.h"
#include "core/run/run_engine.h"
#include "core/text/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/sessions.h"
#include "core/journal/journal.h"
#include "core/run/run_plan.h"
#include "forwarding_file_system.h"
#include "killed_run.h"
#include "printers.h"
#include "recording_run_listener.h"
#include "state_folder.h"
#include "test_tree.h"

namespace {

// The images: FAT through fusefat, exFAT through exfat-fuse, NTFS through ntfs-3g, and
// NTFS through lowntfs-3g with ignore_case, which lists every name in lower case.
enum class Kind { Fat, ExFat, Ntfs, NtfsLow, NtfsIgnoringCase };

// A way of mounting an image: the program, the driver itself (or a link of another name
// to it) or mount(8), and its arguments, where %S stands for the image or its loop
// device, %D for the mount point and %F for a file in the fstab format holding the
// route's line.
struct MountRoute {
    const char* name;
    Kind kind;        // the image's file system: Ntfs or ExFat
    bool loopDevice;  // mounted from a loop device, so that the mount's type is fuseblk
    QStringList command;
    QString fstab = {};  // the fstab file's line, or empty
    QString link = {};   // the name of a link to the program to start it by, or empty
};

void PrintTo(const MountRoute& route, std::ostream* out) {
    *out << route.name;
}

QString FindTool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    }
    return path;
}

// Runs a tool; its standard output, or a null text when it fails.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed() + QLatin1Char(' ');
}

dev_t DeviceOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

// A FAT or exFAT image mounted through FUSE in a temporary folder; unmounted and
// detached when it goes.
class FuseImage {
  public:
    explicit FuseImage(Kind kind) : FuseImage(kind, nullptr) {}
    // Mounted by Route, the driver's own command or mount(8).
    explicit FuseImage(const MountRoute& route) : FuseImage(route.kind, &route) {}

    ~FuseImage() {
        Unmount();
        if (!loopDevice_.isEmpty()) Run(losetup_, {QStringLiteral("-d"), loopDevice_});
    }

    // Unmounts the image; true when it is no longer mounted.
    bool Unmount() {
        // The driver may still be busy with the last request for a moment.
        for (int attempt = 0; mounted_ && attempt < 50; ++attempt) {
            if (!Run(fusermount_, {QStringLiteral("-u"), mountPoint_}).isNull()) mounted_ = false;
            if (mounted_) QThread::msleep(100);
        }
        return !mounted_;
    }

    // Unmounts the image and mounts it again, so that the driver reads it afresh.
    bool Remount() {
        if (!Unmount()) return false;
        if (Run(mounter_, mountArguments_).isNull()) return false;
        mounted_ = DeviceOf(mountPoint_) != DeviceOf(dir_.path());
        return mounted_;
    }

    // Unmounts the image and mounts it again through the driver Tool.
    bool RemountThrough(const QString& tool) {
        mounter_ = FindTool(tool);
        mountArguments_ = {device_, mountPoint_};
        return Remount();
    }

    // True when the file system's own checker finds the unmounted image clean.
    bool CheckedClean(std::string* report) {
        if (!Unmount()) return false;
        QProcess process;
        process.start(fsck_, {QStringLiteral("-n"), device_});
        process.waitForFinished(60000);
        *report = process.readAllStandardOutput().toStdString();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    FuseImage(const FuseImage&) = delete;
    FuseImage& operator=(const FuseImage&) = delete;

    bool mounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }
    QString Path(const QString& relative) const {
        return mountPoint_ + QLatin1Char('/') + relative;
    }
    // The folder that holds the image and the folder it is mounted on ("image", "mount").
    QString Folder() const { return dir_.path(); }

  private:
    FuseImage(Kind kind, const MountRoute* route) {
        const char* reason = Mount(kind, route);
        if (reason != nullptr) skipReason_ = QString::fromUtf8(reason);
    }

    // Makes, formats and mounts the image, by Route where there is one; returns why it
    // could not, or null.
    const char* Mount(Kind kind, const MountRoute* route) {
        if (!dir_.isValid()) return "no temporary folder";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is not available";
        const QString fusermount = FindTool(QStringLiteral("fusermount3")).isEmpty()
                                       ? FindTool(QStringLiteral("fusermount"))
                                       : FindTool(QStringLiteral("fusermount3"));
        const bool ntfs =
            kind == Kind::Ntfs || kind == Kind::NtfsLow || kind == Kind::NtfsIgnoringCase;
        const QString mkfs = FindTool(kind == Kind::Fat     ? QStringLiteral("mkfs.vfat")
                                      : kind == Kind::ExFat ? QStringLiteral("mkfs.exfat")
                                                            : QStringLiteral("mkntfs"));
        const QString mounter = FindTool(kind == Kind::Fat     ? QStringLiteral("fusefat")
                                         : kind == Kind::ExFat ? QStringLiteral("mount.exfat-fuse")
                                         : kind == Kind::Ntfs  ? QStringLiteral("ntfs-3g")
                                                               : QStringLiteral("lowntfs-3g"));
        kind_ = kind;
        const QString losetup = FindTool(QStringLiteral("losetup"));
        if (fusermount.isEmpty() || mkfs.isEmpty() || mounter.isEmpty()) {
            return "the FUSE tools are not installed (fuse3, fusefat, exfat-fuse, dosfstools, "
                   "exfatprogs, ntfs-3g)";
        }
        const bool loopDevice = kind == Kind::ExFat || (route != nullptr && route->loopDevice);
        if (loopDevice && (losetup.isEmpty() || ::geteuid() != 0)) {
            return "a loop device is needed, which needs losetup and root";
        }
        if (route != nullptr && route->command.front() == QLatin1String("mount") &&
            ::geteuid() != 0) {
            return "mount(8) mounts a FUSE driver's type for root only";
        }
        fusermount_ = fusermount;
        const QString image = dir_.filePath(QStringLiteral("image"));
        mountPoint_ = dir_.filePath(QStringLiteral("mount"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024)) {
            return "cannot create the image file";
        }
        file.close();
        if (!QDir().mkpath(mountPoint_)) return "cannot create the mount point";
        const QStringList format =
            ntfs ? QStringList{QStringLiteral("-F"), QStringLiteral("-Q"), image}
                 : QStringList{image};
        if (Run(mkfs, format).isNull()) return "cannot format the image";
        QString device = image;
        if (loopDevice) {
            device =
                Run(losetup, {QStringLiteral("-f"), QStringLiteral("--show"), image}).trimmed();
            if (device.isEmpty()) return "cannot attach the image to a loop device";
            loopDevice_ = device;
            losetup_ = losetup;
        }
        const QStringList arguments =
            kind == Kind::Fat
                ? QStringList{QStringLiteral("-o"), QStringLiteral("rw+"), device, mountPoint_}
            : kind == Kind::NtfsIgnoringCase
                ? QStringList{QStringLiteral("-o"), QStringLiteral("ignore_case"), device,
                              mountPoint_}
                : QStringList{device, mountPoint_};
        mounter_ = mounter;
        mountArguments_ = arguments;
        device_ = device;
        if (route != nullptr) {
            const char* reason = ReadRoute(*route);
            if (reason != nullptr) return reason;
        }
        fsck_ = FindTool(kind == Kind::Fat     ? QStringLiteral("fsck.vfat")
                         : kind == Kind::ExFat ? QStringLiteral("fsck.exfat")
                                               : QStringLiteral("ntfsfix"));
        if (Run(mounter_, mountArguments_).isNull()) return "cannot mount the image through FUSE";
        mounted_ = DeviceOf(mountPoint_) != DeviceOf(dir_.path());
        return mounted_ ? nullptr : "the image did not appear at its mount point";
    }

    // Sets the command that mounts the image to Route's, with the fstab file or the link
    // it names made; returns why it could not, or null.
    const char* ReadRoute(const MountRoute& route) {
        const QString fstab = dir_.filePath(QStringLiteral("fstab"));
        const auto filled = [&](QString text) {
            return text.replace(QLatin1String("%S"), device_)
                .replace(QLatin1String("%D"), mountPoint_)
                .replace(QLatin1String("%F"), fstab);
        };
        mounter_ = FindTool(route.command.front());
        if (mounter_.isEmpty()) return "a program of the route is not installed";
        if (!route.link.isEmpty()) {
            const QString link = dir_.filePath(route.link);
            if (!QFile::link(mounter_, link)) return "cannot make the link to the driver";
            mounter_ = link;
        }
        mountArguments_.clear();
        for (const QString& argument : route.command.mid(1))
            mountArguments_.append(filled(argument));
        if (!route.fstab.isEmpty()) {
            QFile file(fstab);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(filled(route.fstab).toLocal8Bit() + '\n') < 0) {
                return "cannot write the fstab file";
            }
        }
        return nullptr;
    }

    QTemporaryDir dir_;
    QString mountPoint_;
    QString fusermount_;
    QString losetup_;
    QString loopDevice_;
    QString mounter_;
    QStringList mountArguments_;
    QString device_;
    QString fsck_;
    QString skipReason_;
    Kind kind_ = Kind::Fat;
    bool mounted_ = false;
};

QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

std::string Text(const QStringList& list) {
    return list.join(QLatin1Char('|')).toStdString();
}

bool Exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

class FuseRenameTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        image_ = std::make_unique<FuseImage>(GetParam());
        if (!image_->mounted()) GTEST_SKIP() << image_->skipReason().toStdString();
    }
    void TearDown() override { image_.reset(); }

    QString Path(const QString& relative) const { return image_->Path(relative); }

    std::unique_ptr<FuseImage> image_;
};

// Records nothing; the run's report says what happened.
class UpperCaseListener : public RunListener {
  public:
    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int, int, int) override {}
    void PhaseEnded(RunPhase) override {}
};

TEST_P(FuseRenameTest, CaseOnlyRenamesOfFilesAndFolders) {
    const bool fat = GetParam() == Kind::Fat;
    ASSERT_TRUE(QDir().mkpath(Path("data/sub")));
    ASSERT_TRUE(QDir().mkpath(Path("empty")));
    WriteFile(Path("notes.txt"), "notes");
    WriteFile(Path("NAMED.TXT"), "named");
    WriteFile(Path("data/sub/photo.jpg"), "photo");
    // The new spelling already answers: it is the entry itself.
    ASSERT_TRUE(Exists(Path("NOTES.TXT")));

    UpperCaseListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, Path(""), true, true, true}, listener, SystemFileSystem(),
                      SystemEnvironment(), SystemThreads());

    // fusefat 0.1a empties every folder it renames (fsck then reclaims the orphaned
    // clusters), so only empty folders are renamed there.
    EXPECT_EQ(report.renamed, fat ? 3 : 5);
    EXPECT_EQ(report.unchanged, 1);
    ASSERT_EQ(report.failures.size(), fat ? 2u : 0u);
    for (const RunFailure& failure : report.failures) {
        EXPECT_EQ(failure.code, FailureCode::FolderContentsAtRisk) << failure.path.toStdString();
    }
    EXPECT_EQ(fat ? "EMPTY|NAMED.TXT|NOTES.TXT|data" : "DATA|EMPTY|NAMED.TXT|NOTES.TXT",
              Text(Names(Path(""))));
    EXPECT_EQ(fat ? "sub" : "SUB", Text(Names(Path("data"))));
    EXPECT_EQ("PHOTO.JPG", Text(Names(Path("data/sub"))));
    EXPECT_EQ("notes", ReadFile(Path("NOTES.TXT")));
    EXPECT_EQ("photo", ReadFile(Path("data/sub/PHOTO.JPG")));
}

// A case-only rename must leave the file's data where the driver will find it after a
// remount, and free for no other file.
TEST_P(FuseRenameTest, RenamedFilesKeepTheirContentsAfterARemount) {
    WriteFile(Path("notes.txt"), "precious");
    ASSERT_TRUE(image_->Remount());
    UpperCaseListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, Path(""), false, true, false}, listener, SystemFileSystem(),
                      SystemEnvironment(), SystemThreads());
    EXPECT_EQ(report.renamed, 1);
    EXPECT_TRUE(report.failures.empty());
    ASSERT_TRUE(image_->Remount());
    WriteFile(Path("new.txt"), "a newer file that would take free clusters");
    ASSERT_TRUE(image_->Remount());
    EXPECT_EQ("NOTES.TXT|new.txt", Text(Names(Path(""))));
    EXPECT_EQ("precious", ReadFile(Path("NOTES.TXT")));
    std::string fsck;
    EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
}

TEST_P(FuseRenameTest, NeverReplacesAnEntryWhoseNameDiffersInCase) {
    WriteFile(Path("b.txt"), "b");
    WriteFile(Path("other.txt"), "other");
    WriteFile(Path("c.txt"), "c");
    FileSystem& fs = SystemFileSystem();
    Folder folder;
    ASSERT_TRUE(fs.OpenFolder(EncodeName(Path("")), &folder).ok());
    const FolderTraits traits = fs.TraitsOf(folder);

    // A plain rename here would replace b.txt, which answers to "B.TXT".
    const RenameResult result = RenameInFolder(fs, folder, traits, "other.txt", "B.TXT", false,
                                               nullptr, SystemEnvironment());
    EXPECT_EQ(FailureCode::Taken, result.code);
    EXPECT_EQ("b.txt", result.holder);
    const RenameResult exact = RenameInFolder(fs, folder, traits, "other.txt", "c.txt", false,
                                              nullptr, SystemEnvironment());
    EXPECT_EQ(FailureCode::Taken, exact.code);

    EXPECT_EQ("b.txt|c.txt|other.txt", Text(Names(Path(""))));
    EXPECT_EQ("b", ReadFile(Path("b.txt")));
    EXPECT_EQ("other", ReadFile(Path("other.txt")));
    EXPECT_EQ("c", ReadFile(Path("c.txt")));

    // A free name is taken by the check before the rename.
    const RenameResult free = RenameInFolder(fs, folder, traits, "other.txt", "d.txt", false,
                                             nullptr, SystemEnvironment());
    EXPECT_EQ(RenameOutcome::Renamed, free.outcome);
    EXPECT_EQ("b.txt|c.txt|d.txt", Text(Names(Path(""))));
}

// On a full image the driver may refuse a step of a rename after it removed the entry:
// every entry is then either where the report says it is, or reported removed.
TEST_P(FuseRenameTest, OnAFullImageNoEntryGoesUnreported) {
    MakeTree(Path(""), {"empty/", "other/", "notes.txt", "data/x"});
    {
        QFile filler(Path("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, Path(""), false, true, true}, listener, SystemFileSystem(),
                      SystemEnvironment(), SystemThreads());
    const QStringList after = Names(Path(""));
    const std::vector<EntryOutcome>& outcomes = listener.Outcomes();
    for (const EntryOutcome& outcome : outcomes) {
        const QString oldName =
            QFileInfo(outcome.path.chopped(outcome.path.endsWith('/'))).fileName();
        const QString newName =
            QFileInfo(outcome.newPath.chopped(outcome.newPath.endsWith('/'))).fileName();
        SCOPED_TRACE(oldName.toStdString());
        switch (outcome.result.outcome) {
            case RenameOutcome::Renamed:
            case RenameOutcome::Unchanged:
                EXPECT_TRUE(after.contains(newName)) << Text(after);
                break;
            case RenameOutcome::Failed:
                if (outcome.result.code == FailureCode::RemovedByFileSystem) {
                    EXPECT_FALSE(after.contains(oldName) || after.contains(newName));
                } else if (outcome.result.code == FailureCode::LeftUnderTemporaryName) {
                    EXPECT_TRUE(after.contains(QString::fromUtf8(outcome.result.holder)));
                } else {
                    EXPECT_TRUE(after.contains(oldName)) << Text(after);
                }
                break;
        }
    }
    EXPECT_EQ(outcomes.size(), 5u);
    (void)report;
}

// The journal on the image: the undo of a run, and of a run killed midway (on FAT while
// a file is under a temporary name), gives every name back.
TEST_P(FuseRenameTest, UndoGivesEveryNameBackAfterARunAndAfterAKill) {
    const bool fat = GetParam() == Kind::Fat;
    ScopedStateFolder state;
    MakeTree(Path(""), {"notes.txt", "Mixed Case.Txt", "empty/", "data/", "data/sub/",
                        "data/sub/photo.jpg", "data/sub/second.jpg", "data/sub/third.jpg"});
    const QStringList before = Snapshot(Path(""));
    RunRequest request;
    request.mode = CaseMode::Upper;
    request.folder = Path("");
    request.recursive = true;

    RecordingRunListener listener;
    const RunReport run = JournaledRun(request, listener);
    ASSERT_GT(run.renamed, 0);
    ASSERT_NE(Snapshot(Path("")), before);
    const RunReport undo =
        UndoJournal(*LastJournal(SystemJournalStore(), SystemEnvironment()), SystemFileSystem(),
                    SystemJournalStore(), SystemEnvironment());
    EXPECT_EQ(undo.renamed, run.renamed);
    EXPECT_TRUE(undo.failures.empty()) << FailureReasonText(undo.failures[0], false).toStdString();
    EXPECT_EQ(Snapshot(Path("")), before);

    ASSERT_TRUE(RunKilled(request, fat ? 0 : 3, fat ? 3 : 0, false));
    const QStringList killed = Snapshot(Path(""));
    ASSERT_NE(killed, before);
    EXPECT_EQ(killed.join('|').contains(".nomtide-"), fat) << Text(killed);
    const std::optional<Journal> journal = LastJournal(SystemJournalStore(), SystemEnvironment());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(IsInterrupted(*journal, SystemJournalStore()));
    const RunReport afterKill =
        UndoJournal(*journal, SystemFileSystem(), SystemJournalStore(), SystemEnvironment());
    EXPECT_TRUE(afterKill.failures.empty())
        << FailureReasonText(afterKill.failures[0], false).toStdString();
    EXPECT_EQ(Snapshot(Path("")), before);
}

// fusefat is no longer among the drivers that rename: FatTest shows its refusal.
INSTANTIATE_TEST_SUITE_P(Fuse, FuseRenameTest, ::testing::Values(Kind::ExFat),
                         [](const auto& info) {
                             return info.param == Kind::Fat ? "Fat" : "ExFat";
                         });

// The report of the plan of Request on the system's file system, and that of the run of
// the plan's lists.
std::vector<RunReport> ReportsOfPlanAndRun(const RunRequest& request) {
    const RunPlan plan =
        PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
    RecordingRunListener listener;
    return {plan.report, RunCaseChange(request, listener, SystemFileSystem(), SystemEnvironment(),
                                       SystemThreads(), &plan.lists)};
}

// fusefat damages the volume on every route a case change can take, so nothing is
// renamed there: the plan and the run refuse every entry that would change, with the
// reason, and the image is left as it was, clean for its checker.
TEST(FatTest, NothingIsRenamedAndTheImageStaysAsItWas) {
    FuseImage image(Kind::Fat);
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    MakeTree(image.Path(""), {"notes.txt", "Mixed Case.Txt", "UPPER.TXT", "empty/", "data/",
                              "data/sub/", "data/sub/photo.jpg"});
    const QStringList before = Snapshot(image.Path(""));
    for (const RunReport& seen :
         ReportsOfPlanAndRun({CaseMode::Upper, image.Path(""), true, true, true})) {
        EXPECT_EQ(seen.renamed, 0);
        EXPECT_EQ(seen.unchanged, 1);
        ASSERT_EQ(seen.failures.size(), 6u);
        for (const RunFailure& failure : seen.failures)
            EXPECT_EQ(failure.code, FailureCode::DriverDamagesFiles) << failure.path.toStdString();
    }
    EXPECT_EQ(Snapshot(image.Path("")), before);
    ASSERT_TRUE(image.Remount());
    EXPECT_EQ(Snapshot(image.Path("")), before);
    std::string fsck;
    EXPECT_TRUE(image.CheckedClean(&fsck)) << fsck;
}

// The FAT image mounted inside the chosen folder: what lies on it is refused for what its
// driver does, even though the folders around it are on a file system that renames, and
// the file beside it is renamed.
TEST(FatTest, AMountInsideTheChosenFolderAnswersForItself) {
    FuseImage image(Kind::Fat);
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    MakeTree(image.Path(""), {"Inside.TXT", "Deeper/Below.TXT"});
    MakeTree(image.Folder(), {"Outside.TXT"});
    for (const RunReport& seen :
         ReportsOfPlanAndRun({CaseMode::Lower, image.Folder(), true, true, true})) {
        EXPECT_EQ(seen.renamed, 1);  // Outside.TXT; "image" and "mount" need no change
        ASSERT_EQ(seen.failures.size(), 3u);
        for (const RunFailure& failure : seen.failures)
            EXPECT_EQ(failure.code, FailureCode::DriverDamagesFiles) << failure.path.toStdString();
    }
    EXPECT_TRUE(QFile::exists(image.Folder() + QStringLiteral("/outside.txt")));
    EXPECT_TRUE(QFile::exists(image.Path(QStringLiteral("Deeper/Below.TXT"))));
}

// The system's file system, where another program creates each upper-case name just
// before the rename that would give it.
class RacingFileSystem : public ForwardingFileSystem {
  public:
    explicit RacingFileSystem(QString folder) : folder_(std::move(folder)) {}

    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        Race(to);
        return real_.RenameNoReplace(folder, from, to);
    }
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        Race(to);
        return real_.Link(folder, from, to);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        Race(to);
        return real_.Rename(folder, from, to);
    }

  private:
    void Race(const QByteArray& to) {
        if (to == to.toUpper() && !QFile::exists(folder_ + '/' + QString::fromUtf8(to)))
            WriteFile(folder_ + '/' + QString::fromUtf8(to), "created by another program");
    }

    QString folder_;
};

class NtfsTest : public ::testing::Test {
  protected:
    void Mount(Kind kind) {
        image_ = std::make_unique<FuseImage>(kind);
        if (!image_->mounted()) GTEST_SKIP() << image_->skipReason().toStdString();
    }
    QString Path(const QString& relative) const { return image_->Path(relative); }

    std::unique_ptr<FuseImage> image_;
};

// ntfs-3g cannot refuse to replace in its rename, but has hard links: a file that
// another program creates under the new name just before is never replaced.
TEST_F(NtfsTest, ANameTakenJustBeforeTheRenameIsNeverReplaced) {
    Mount(Kind::Ntfs);
    WriteFile(Path("notes.txt"), "notes");
    WriteFile(Path("photo.jpg"), "photo");
    RacingFileSystem racing(Path(""));
    RecordingRunListener listener;
    const RunReport report = RunCaseChange({CaseMode::Upper, Path(""), false, true, false},
                                           listener, racing, SystemEnvironment(), SystemThreads());
    EXPECT_EQ(report.renamed, 0);
    ASSERT_EQ(report.failures.size(), 2u);
    for (const RunFailure& failure : report.failures)
        EXPECT_EQ(failure.code, FailureCode::Taken) << failure.path.toStdString();
    EXPECT_EQ(Snapshot(Path("")), (QStringList{"NOTES.TXT=created by another program",
                                               "PHOTO.JPG=created by another program",
                                               "notes.txt=notes", "photo.jpg=photo"}));
    std::string fsck;
    EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
}

// Answers the question of a run as told, and remembers how many renames left half done
// the plan said the run finishes first; the question of an undo is answered Undo.
class AnsweringFrontEnd : public FrontEnd {
  public:
    explicit AnsweringFrontEnd(Answer answer, Answer undo = Answer::No)
        : answer_(answer), undo_(undo) {}
    void StepStarted(WorkStep) override {}
    void StepEnded(WorkStep) override {}
    void Progress(int, int, int) override {}
    bool StopRequested() override { return false; }
    Answer ConfirmRun(const RunPlan& plan, std::vector<bool>*) override {
        secondNames = plan.secondNames;
        return answer_;
    }
    Answer ConfirmRunWithoutJournal(const QString&) override { return Answer::No; }
    Answer ConfirmUndo(const Journal&, int, int, bool) override { return undo_; }
    int secondNames = -1;

  private:
    Answer answer_;
    Answer undo_;
};

// ntfs-3g has no rename that refuses to replace, so a file takes its new name as a second
// name first. After a kill between the second name and the removal of the first, a dry
// run and a run answered no leave the image as it is; a run answered yes finishes the
// move first and then renames.
TEST_F(NtfsTest, AMoveLeftHalfDoneIsFinishedOnlyByARunAnsweredYes) {
    Mount(Kind::Ntfs);
    ScopedStateFolder state;
    WriteFile(Path("File1.Txt"), "one");
    WriteFile(Path("File2.Txt"), "two");
    RunRequest request{CaseMode::Upper, Path(""), false, true, true};
    ASSERT_TRUE(RunKilled(request, 0, 0, false, 1));
    const QStringList killed = Snapshot(Path(""));
    ASSERT_EQ(killed, (QStringList{"FILE1.TXT=one", "File1.Txt=one", "File2.Txt=two"}));

    const SessionServices services = SystemServices();
    request.mode = CaseMode::Lower;
    AnsweringFrontEnd no(Answer::No);
    const SessionResult dryRun = PlanSession(request, no, services);
    ASSERT_EQ(dryRun.end, SessionEnd::Done);
    EXPECT_EQ(dryRun.plan.secondNames, 1);
    EXPECT_EQ(dryRun.plan.report.renamed, 2);
    EXPECT_TRUE(dryRun.plan.report.failures.empty());
    EXPECT_EQ(Snapshot(Path("")), killed);
    EXPECT_EQ(RunSession(request, no, {}, services).end, SessionEnd::AnsweredNo);
    EXPECT_EQ(no.secondNames, 1);
    EXPECT_EQ(Snapshot(Path("")), killed);

    AnsweringFrontEnd yes(Answer::Yes);
    const SessionResult run = RunSession(request, yes, {}, services);
    ASSERT_EQ(run.end, SessionEnd::Done);
    EXPECT_EQ(run.report.renamed, 2);
    EXPECT_TRUE(run.report.failures.empty());
    EXPECT_EQ(Snapshot(Path("")), (QStringList{"file1.txt=one", "file2.txt=two"}));
    std::string fsck;
    EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
}

// ntfs-3g makes an empty folder under a folder's new name first, for the rename to replace.
// After a kill between the two, a dry run and a run answered no leave the image as it is;
// a run answered yes takes the empty folder away first and then renames.
TEST_F(NtfsTest, APlaceholderLeftByAKillIsTakenAwayOnlyByARunAnsweredYes) {
    Mount(Kind::Ntfs);
    ScopedStateFolder state;
    MakeTree(Path(""), {"Sub/", "Sub/keep.txt"});
    RunRequest request{CaseMode::Upper, Path(""), false, true, true};
    ASSERT_TRUE(RunKilled(request, 0, 0, false, 0, 1));
    const QStringList killed = Snapshot(Path(""));
    ASSERT_EQ(killed, (QStringList{"SUB/", "Sub/", "Sub/keep.txt=Sub/keep.txt"}));

    const SessionServices services = SystemServices();
    AnsweringFrontEnd no(Answer::No);
    const SessionResult dryRun = PlanSession(request, no, services);
    ASSERT_EQ(dryRun.end, SessionEnd::Done);
    EXPECT_EQ(dryRun.plan.secondNames, 1);
    EXPECT_EQ(dryRun.plan.report.renamed, 1);
    EXPECT_TRUE(dryRun.plan.report.failures.empty());
    EXPECT_EQ(Snapshot(Path("")), killed);
    EXPECT_EQ(RunSession(request, no, {}, services).end, SessionEnd::AnsweredNo);
    EXPECT_EQ(Snapshot(Path("")), killed);

    AnsweringFrontEnd yes(Answer::Yes);
    const SessionResult run = RunSession(request, yes, {}, services);
    ASSERT_EQ(run.end, SessionEnd::Done);
    EXPECT_EQ(run.report.renamed, 1);
    EXPECT_TRUE(run.report.failures.empty());
    EXPECT_EQ(Snapshot(Path("")), (QStringList{"SUB/", "SUB/keep.txt=Sub/keep.txt"}));
    std::string fsck;
    EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
}

// A run killed at each intermediate state a rename on ntfs-3g and lowntfs-3g can leave
// (neither has a rename that refuses to replace) is undone to the names it began with,
// and a run after that gives every name its new case, with nothing left beside them.
TEST_F(NtfsTest, EachStateAKillLeavesIsUndoneAndRunAgainCleanly) {
    struct KillPoint {
        const char* name;
        int atTemporary;
        bool twoSteps;
        int atLink;
        int atMade;
    };
    const KillPoint points[] = {
        {"between a second name and the removal of the first", 0, false, 1, 0},
        {"between a folder's placeholder and its rename", 0, false, 0, 1},
        {"under a temporary name", 1, true, 0, 0},
    };
    const QStringList before{"File1.Txt=one", "Sub/", "Sub/keep.txt=Sub/keep.txt"};
    for (const Kind kind : {Kind::Ntfs, Kind::NtfsLow}) {
        for (const KillPoint& point : points) {
            SCOPED_TRACE(std::string(point.name) + (kind == Kind::Ntfs ? " ntfs-3g" : " lowntfs"));
            Mount(kind);
            ScopedStateFolder state;
            WriteFile(Path("File1.Txt"), "one");
            MakeTree(Path(""), {"Sub/", "Sub/keep.txt"});
            RunRequest request{CaseMode::Upper, Path(""), false, true, true};
            ASSERT_TRUE(RunKilled(request, 0, point.atTemporary, point.twoSteps, point.atLink,
                                  point.atMade));
            ASSERT_NE(Snapshot(Path("")), before);

            const SessionServices services = SystemServices();
            AnsweringFrontEnd undoYes(Answer::No, Answer::Yes);
            const SessionResult undone = UndoSession(UndoTarget::LastRun, undoYes, services);
            ASSERT_EQ(undone.end, SessionEnd::Done);
            EXPECT_TRUE(undone.report.failures.empty());
            EXPECT_EQ(Snapshot(Path("")), before);

            AnsweringFrontEnd yes(Answer::Yes);
            const SessionResult run = RunSession(request, yes, {}, services);
            ASSERT_EQ(run.end, SessionEnd::Done);
            EXPECT_EQ(run.report.renamed, 2);
            EXPECT_TRUE(run.report.failures.empty());
            EXPECT_EQ(Snapshot(Path("")),
                      (QStringList{"FILE1.TXT=one", "SUB/", "SUB/keep.txt=Sub/keep.txt"}));
            std::string fsck;
            EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
        }
    }
}

// lowntfs-3g with ignore_case lists every name in lower case, so what a run would change
// cannot be seen: a Lower run would find nothing to do, an Upper run would record names
// the disk does not hold. Both are refused and the names on disk, as a plain mount shows
// them, stay as they were.
TEST_F(NtfsTest, ADriverThatListsNamesInItsOwnCaseIsRefused) {
    Mount(Kind::NtfsIgnoringCase);
    MakeTree(Path(""), {"Notes.txt", "Photo.JPG", "2024/"});
    for (const CaseMode mode : {CaseMode::Lower, CaseMode::Upper}) {
        RecordingRunListener listener;
        const RunReport report =
            RunCaseChange({mode, Path(""), false, true, true}, listener, SystemFileSystem(),
                          SystemEnvironment(), SystemThreads());
        EXPECT_EQ(report.renamed, 0);
        ASSERT_EQ(report.failures.size(), 2u) << static_cast<int>(mode);
        for (const RunFailure& failure : report.failures)
            EXPECT_EQ(failure.code, FailureCode::DriverShowsOwnCase) << failure.path.toStdString();
    }
    ASSERT_TRUE(image_->RemountThrough("ntfs-3g"));
    EXPECT_EQ(Snapshot(Path("")),
              (QStringList{"2024/", "Notes.txt=Notes.txt", "Photo.JPG=Photo.JPG"}));
    std::string fsck;
    EXPECT_TRUE(image_->CheckedClean(&fsck)) << fsck;
}

// lowntfs-3g with ignore_case is refused however it was started and however the option
// was given: by mount(8) (from the command line or an fstab file, with the options
// gathered and rearranged, as the helper mount.lowntfs-3g), on an image (type fuse) or a
// loop device (type fuseblk), by the type fuse.lowntfs-3g, or by its own command under
// its own name, the helper's or another. The run changes nothing: the names on disk, as
// a plain mount shows them, stay as they were.
class IgnoringCaseRouteTest : public ::testing::TestWithParam<MountRoute> {};

TEST_P(IgnoringCaseRouteTest, TheRunIsRefusedAndTheNamesStay) {
    FuseImage image(GetParam());
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    MakeTree(image.Path(""), {"Notes.txt", "Photo.JPG", "2024/", "Data/", "Data/Inside.txt"});
    for (const CaseMode mode : {CaseMode::Lower, CaseMode::Upper}) {
        RecordingRunListener listener;
        const RunReport report =
            RunCaseChange({mode, image.Path(""), true, true, true}, listener, SystemFileSystem(),
                          SystemEnvironment(), SystemThreads());
        EXPECT_EQ(report.renamed, 0) << static_cast<int>(mode);
        EXPECT_FALSE(report.failures.empty()) << static_cast<int>(mode);
        for (const RunFailure& failure : report.failures)
            EXPECT_EQ(failure.code, FailureCode::DriverShowsOwnCase) << failure.path.toStdString();
    }
    ASSERT_TRUE(image.RemountThrough("ntfs-3g"));
    EXPECT_EQ(Snapshot(image.Path("")),
              (QStringList{"2024/", "Data/", "Data/Inside.txt=Data/Inside.txt",
                           "Notes.txt=Notes.txt", "Photo.JPG=Photo.JPG"}));
}

const MountRoute kIgnoringCaseRoutes[] = {
    {"MountImage",
     Kind::Ntfs,
     false,
     {"mount", "-t", "lowntfs-3g", "-o", "ignore_case", "%S", "%D"}},
    {"MountLoopDevice",
     Kind::Ntfs,
     true,
     {"mount", "-t", "lowntfs-3g", "-o", "noatime,ignore_case,rw", "%S", "%D"}},
    {"FstabImage",
     Kind::Ntfs,
     false,
     {"mount", "--fstab", "%F", "%D"},
     "%S %D lowntfs-3g ignore_case 0 0"},
    {"FstabLoopDevice",
     Kind::Ntfs,
     true,
     {"mount", "--fstab", "%F", "%D"},
     "%S %D lowntfs-3g rw,ignore_case,noatime 0 0"},
    {"FuseType",
     Kind::Ntfs,
     false,
     {"mount", "-t", "fuse.lowntfs-3g", "-o", "ignore_case", "%S", "%D"}},
    {"HelperWithOptionsLast",
     Kind::Ntfs,
     false,
     {"mount.lowntfs-3g", "%S", "%D", "-o", "rw,ignore_case"}},
    {"OptionJoined", Kind::Ntfs, false, {"lowntfs-3g", "-oignore_case", "%S", "%D"}},
    {"OptionInASecondList",
     Kind::Ntfs,
     true,
     {"lowntfs-3g", "-o", "rw", "-o", "ignore_case", "%S", "%D"}},
    {"OptionAfterAFlag", Kind::Ntfs, false, {"lowntfs-3g", "-no", "ignore_case", "%S", "%D"}},
    {"LongOption", Kind::Ntfs, false, {"lowntfs-3g", "--options=ignore_case", "%S", "%D"}},
    {"LinkOfAnotherName",
     Kind::Ntfs,
     false,
     {"lowntfs-3g", "-o", "ignore_case", "%S", "%D"},
     {},
     "ntfs-driver"},
};

INSTANTIATE_TEST_SUITE_P(Ntfs, IgnoringCaseRouteTest, ::testing::ValuesIn(kIgnoringCaseRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// ntfs-3g, lowntfs-3g without ignore_case and exfat-fuse are known as themselves
// whichever way they were started, so a folder with contents is renamed there, as it
// would not be under a driver that is not known.
class TrustedRouteTest : public ::testing::TestWithParam<MountRoute> {};

TEST_P(TrustedRouteTest, FoldersAreRenamedWithTheirContents) {
    FuseImage image(GetParam());
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    MakeTree(image.Path(""), {"notes.txt", "data/", "data/inside.txt"});
    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange({CaseMode::Upper, image.Path(""), true, true, true}, listener,
                      SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_EQ(report.renamed, 3);
    EXPECT_TRUE(report.failures.empty())
        << FailureReasonText(report.failures[0], false).toStdString();
    ASSERT_TRUE(image.Remount());
    EXPECT_EQ(Snapshot(image.Path("")),
              (QStringList{"DATA/", "DATA/INSIDE.TXT=data/inside.txt", "NOTES.TXT=notes.txt"}));
}

const MountRoute kTrustedRoutes[] = {
    {"Ntfs3gMountImage", Kind::Ntfs, false, {"mount", "-t", "ntfs-3g", "%S", "%D"}},
    {"Ntfs3gMountLoopDevice", Kind::Ntfs, true, {"mount", "-t", "ntfs-3g", "%S", "%D"}},
    // mount(8) attaches a loop device itself for the type ntfs.
    {"Ntfs3gMountAsNtfs", Kind::Ntfs, false, {"mount", "-t", "ntfs", "%S", "%D"}},
    {"Ntfs3gFstab",
     Kind::Ntfs,
     false,
     {"mount", "--fstab", "%F", "%D"},
     "%S %D ntfs-3g defaults 0 0"},
    {"Ntfs3gHelper", Kind::Ntfs, false, {"mount.ntfs-3g", "%S", "%D"}},
    {"LowNtfs3gMountImage", Kind::Ntfs, false, {"mount", "-t", "lowntfs-3g", "%S", "%D"}},
    {"LowNtfs3gMountLoopDevice",
     Kind::Ntfs,
     true,
     {"mount", "-t", "lowntfs-3g", "-o", "noatime", "%S", "%D"}},
    {"ExFatFuseMount", Kind::ExFat, true, {"mount", "-t", "exfat-fuse", "%S", "%D"}},
};

INSTANTIATE_TEST_SUITE_P(Fuse, TrustedRouteTest, ::testing::ValuesIn(kTrustedRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program that keeps taking the upper-case names of a tree's entries, files by
// an exclusive create and folders by mkdir, for as long as a run goes: whatever it gets
// must still be its own afterwards, and every entry of the tree must keep its content
// under its old name or its new one. The file system's checker finds the image clean.
class RacerTest : public ::testing::TestWithParam<Kind> {};

// Tells the racer which entry the run is at.
class RaceListener : public RecordingRunListener {
  public:
    void PhaseStarted(RunPhase phase) override {
        folders = phase == RunPhase::Folders;
        RecordingRunListener::PhaseStarted(phase);
    }
    void EntryStarted(int index, int last, int progress) override {
        at = index;
        RecordingRunListener::EntryStarted(index, last, progress);
    }
    std::atomic<bool> folders{false};
    std::atomic<int> at{-1};
};

TEST_P(RacerTest, EntriesThatAnotherProgramCreatesMeanwhileAreNeverReplaced) {
    FuseImage image(GetParam());
    if (!image.mounted()) GTEST_SKIP() << image.skipReason().toStdString();
    constexpr int kFiles = 120;
    constexpr int kFolders = 30;
    QStringList tree;
    for (int i = 0; i < kFiles; ++i) tree.append(QStringLiteral("file%1.txt").arg(i));
    for (int i = 0; i < kFolders; ++i) tree.append(QStringLiteral("dir%1/inside").arg(i));
    MakeTree(image.Path(""), tree);
    const QByteArray root = QFile::encodeName(image.Path(""));
    const RunRequest request{CaseMode::Upper, image.Path(""), false, true, true};
    const RunLists lists =
        ListRun(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());

    // The racer goes for the new names of the entry in hand and the next one, so that it
    // meets the run between its check and its rename.
    RaceListener listener;
    std::atomic<bool> running{true};
    QStringList taken;  // what the racer made
    std::thread racer([&] {
        const int folder = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        while (running) {
            const bool folders = listener.folders;
            const PathList& list = folders ? lists.folders : lists.files;
            for (int i = listener.at; i >= 0 && i <= listener.at + 1 && i < list.size(); ++i) {
                const QString path = list[i];
                const QString upper =
                    QFileInfo(path.chopped(path.endsWith(u'/') ? 1 : 0)).fileName().toUpper();
                const QByteArray name = upper.toUtf8();
                if (taken.contains(upper)) continue;
                if (!folders) {
                    const int fd = ::openat(folder, name.constData(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (fd < 0) continue;
                    (void)!::write(fd, "racer", 5);
                    ::close(fd);
                } else if (::mkdirat(folder, name.constData(), 0755) != 0) {
                    continue;
                }
                taken.append(upper);
            }
        }
        ::close(folder);
    });
    const RunReport report = RunCaseChange(request, listener, SystemFileSystem(),
                                           SystemEnvironment(), SystemThreads(), &lists);
    running = false;
    racer.join();

    EXPECT_EQ(report.renamed + static_cast<int>(report.failures.size()), kFiles + kFolders);
    for (const RunFailure& failure : report.failures)
        EXPECT_EQ(failure.code, FailureCode::Taken) << failure.path.toStdString();
    for (const QString& name : taken) {
        SCOPED_TRACE(name.toStdString());
        if (name.startsWith(QStringLiteral("DIR")))
            EXPECT_TRUE(QFileInfo(image.Path(name)).isDir());
        else
            EXPECT_EQ("racer", ReadFile(image.Path(name)));
    }
    for (int i = 0; i < kFiles; ++i) {
        const QString old = QStringLiteral("file%1.txt").arg(i);
        const QString now = taken.contains(old.toUpper()) ? old : old.toUpper();
        EXPECT_EQ(old.toUtf8(), ReadFile(image.Path(now))) << now.toStdString();
    }
    for (int i = 0; i < kFolders; ++i) {
        const QString old = QStringLiteral("dir%1").arg(i);
        const QString now = taken.contains(old.toUpper()) ? old : old.toUpper();
        EXPECT_EQ(old.toUtf8() + "/inside", ReadFile(image.Path(now + "/inside")))
            << now.toStdString();
    }
    std::string fsck;
    EXPECT_TRUE(image.CheckedClean(&fsck)) << fsck;
    // How often the racer got in: on a file system that ignores case, never.
    RecordProperty("racerTook", static_cast<int>(taken.size()));
}

// exFAT ignores case, so there the racer's names answer to the entries themselves; the
// NTFS drivers respect case and have no rename that refuses to replace.
INSTANTIATE_TEST_SUITE_P(Fuse, RacerTest, ::testing::Values(Kind::Ntfs, Kind::NtfsLow, Kind::ExFat),
                         [](const auto& info) {
                             return info.param == Kind::Ntfs      ? "Ntfs3g"
                                    : info.param == Kind::NtfsLow ? "LowNtfs3g"
                                                                  : "ExFat";
                         });

}  // namespace
