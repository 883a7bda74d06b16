// SPDX-License-Identifier: GPL-3.0-or-later
// The journal against a store that fails on demand (a full disk, a failing sync, an
// unreadable file) and against records cut short or altered; and journals on real file
// systems that fill up: a tmpfs, whose records go through a mapping of space reserved
// ahead, and a btrfs image, whose records are written one by one.
#include "core/journal/journal.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/text/case_rules.h"
#include "faulty_journal_store.h"
#include "kernel_image.h"
#include "memory_environment.h"
#include "memory_file_system.h"
#include "printers.h"
#include "recording_run_listener.h"
#include "small_tmpfs.h"
#include "test_tree.h"

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

RenameResult Renamed() {
    RenameResult result;
    result.outcome = RenameOutcome::Renamed;
    return result;
}

class JournalFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override { environment_.variables.insert("XDG_STATE_HOME", "/state"); }

    std::unique_ptr<RunJournal> Begin(const QString& folder = "/tree") {
        QString error;
        std::unique_ptr<RunJournal> journal =
            RunJournal::Begin(folder, &error, store_, environment_);
        EXPECT_TRUE(journal) << error.toStdString();
        return journal;
    }

    // Starts the rename of Name to its upper case, a quarter second after the last.
    FsResult Rename(RunJournal& journal, const QByteArray& name) {
        environment_.now += 250;
        return journal.RenameStarting("", name, name.toUpper(), false);
    }

    // A finished journal of three renames in the memory store; its path.
    QString ThreeRenames() {
        std::unique_ptr<RunJournal> journal = Begin();
        for (const QByteArray name : {"a", "b", "c"}) {
            EXPECT_TRUE(Rename(*journal, name).ok());
            journal->RenameFinished(Renamed());
        }
        EXPECT_TRUE(journal->Finish().ok());
        return journal->Path();
    }

    FaultyJournalStore store_;
    MemoryEnvironment environment_;
};

TEST_F(JournalFaultsTest, AFullDiskFailsTheJournalAndNoRenameGoesUnrecorded) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    QStringList entries;
    for (int i = 0; i < 8; ++i) entries.append(QStringLiteral("file %1.txt").arg(i));
    MakeTree(tree.path(), entries);
    const QStringList before = Snapshot(tree.path());

    // The journal's folder and header, then the start of three renames, go out.
    store_.fullAtAppend = 5;
    std::unique_ptr<RunJournal> journal = Begin(tree.path());
    RunRequest request;
    request.mode = CaseMode::Upper;
    request.folder = tree.path();
    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange(request, listener, SystemFileSystem(), SystemEnvironment(), SystemThreads(),
                      nullptr, journal.get());

    EXPECT_EQ(journal->Failure().message, SystemText(ENOSPC));
    EXPECT_EQ(report.renamed, 3);
    ASSERT_EQ(report.failures.size(), 5u);
    for (const RunFailure& failure : report.failures) {
        EXPECT_EQ(failure.code, FailureCode::SystemError) << failure.path.toStdString();
        EXPECT_EQ(failure.systemText, SystemText(ENOSPC));
    }
    // Refused without another try at the disk, and not finished.
    EXPECT_EQ(store_.appends, 5);
    const FsResult finished = journal->Finish();
    EXPECT_EQ(finished.status, FsStatus::Failed);
    EXPECT_EQ(finished.message, SystemText(ENOSPC));
    EXPECT_EQ(store_.appends, 5);

    const std::optional<Journal> read = LastJournal(store_, environment_);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->renames.size(), 3u);
    EXPECT_FALSE(read->finished);
    EXPECT_TRUE(IsInterrupted(*read, store_));
    // Space again: the journal gives back every name the run changed.
    store_.fullAtAppend = 0;
    const RunReport undo = UndoJournal(*read, SystemFileSystem(), store_, SystemEnvironment());
    EXPECT_TRUE(undo.failures.empty()) << FailureReasonText(undo.failures[0], false).toStdString();
    EXPECT_EQ(undo.renamed, 3);
    EXPECT_EQ(Snapshot(tree.path()), before);
}

// Names are escaped eight bytes at a time until one may be special: a special byte at
// every place of the first words, among bytes beyond ASCII, is escaped all the same.
TEST_F(JournalFaultsTest, NamesReadBackByteForByte) {
    const QByteArray base =
        "a\xC3\xA4"
        "bcdefgh\xC3\xA4ijklmnopq";
    std::vector<QByteArray> names;
    for (const char special : {'\t', '\n', '\r', '%', '\x7F', '\x01', '\x1F', '\0'}) {
        for (qsizetype at = 0; at <= base.size(); ++at)
            names.push_back(base.first(at) + special + base.sliced(at));
    }
    names.push_back(base);
    names.push_back("%41%");
    std::unique_ptr<RunJournal> journal = Begin();
    for (const QByteArray& name : names) {
        ASSERT_TRUE(
            journal->RenameStarting(QString::fromUtf8(name) + '/', name, name + "\t", true).ok());
    }
    ASSERT_TRUE(journal->Finish().ok());
    const std::optional<Journal> read = ReadJournal(journal->Path(), store_);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->damaged);
    ASSERT_EQ(read->renames.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(read->renames[i].oldName, names[i]) << i;
        EXPECT_EQ(read->renames[i].newName, names[i] + "\t") << i;
        // The folder is text: bytes that are no UTF-8 became replacement characters.
        EXPECT_EQ(read->renames[i].parent, (QString::fromUtf8(names[i]) + '/').toUtf8()) << i;
    }
}

TEST_F(JournalFaultsTest, AJournalThatCannotBeginLeavesNoFile) {
    store_.fullAtAppend = 1;
    QString error;
    EXPECT_FALSE(RunJournal::Begin("/tree", &error, store_, environment_));
    EXPECT_EQ(error, "/state/nomtide/0000000001.journal: " + SystemText(ENOSPC));
    EXPECT_TRUE(store_.files.isEmpty());
}

TEST_F(JournalFaultsTest, AFailedSyncIsKeptAsTheFirstFailure) {
    struct Case {
        const char* name;
        std::function<void(RunJournal&)> failingStep;  // with syncs failing
    };
    const Case cases[] = {
        {"in the background",
         [this](RunJournal& journal) {
             // Asked for by this rename, told by the next that asks.
             EXPECT_TRUE(Rename(journal, "b").ok());
             EXPECT_TRUE(journal.Failure().ok());
             EXPECT_EQ(Rename(journal, "c").message, SystemText(EIO));
         }},
        {"before a temporary name",
         [](RunJournal& journal) { journal.TemporaryNameChosen(".nomtide-1-1.tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.failSyncs = false;
        store_.fullAtAppend = 0;
        std::unique_ptr<RunJournal> journal = Begin();
        ASSERT_TRUE(Rename(*journal, "a").ok());
        store_.failSyncs = true;
        c.failingStep(*journal);
        EXPECT_EQ(journal->Failure().message, SystemText(EIO));

        // Later faults do not replace the first, and nothing more is written.
        store_.fullAtAppend = 1;
        const int appends = store_.appends;
        EXPECT_EQ(Rename(*journal, "d").message, SystemText(EIO));
        journal->TemporaryNameChosen(".nomtide-1-2.tmp");
        EXPECT_EQ(journal->Finish().message, SystemText(EIO));
        EXPECT_EQ(journal->Failure().message, SystemText(EIO));
        EXPECT_EQ(store_.appends, appends);
    }
}

TEST_F(JournalFaultsTest, RecordsCutShortOrAlteredEndTheReplay) {
    const QString path = ThreeRenames();
    const QByteArray whole = store_.files[path].content;
    const qsizetype second = whole.indexOf("R\tf\tb\t");  // the second rename's line
    ASSERT_GT(second, 0);
    const qsizetype lastLine = whole.lastIndexOf('\n', whole.size() - 2) + 1;
    const qsizetype firstEnd = whole.lastIndexOf('\n', second - 2) + 1;  // its "D" line
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> change;
        std::size_t renames;
        JournalState firstState;
        bool finished;
        bool damaged;
        qsizetype length;  // of the valid whole lines
    };
    const Case cases[] = {
        {"as written", [](QByteArray&) {}, 3, JournalState::New, true, false, whole.size()},
        {"last line cut short", [](QByteArray& c) { c.chop(3); }, 3, JournalState::New, false,
         false, lastLine},
        {"zeros after the records", [](QByteArray& c) { c.append(4096, '\0'); }, 3,
         JournalState::New, true, false, whole.size()},
        {"a name altered", [&](QByteArray& c) { c[second + 4] = 'x'; }, 1, JournalState::New, false,
         true, second},
        {"a checksum altered", [&](QByteArray& c) { c[c.indexOf('\n', second) - 1] ^= 1; }, 1,
         JournalState::New, false, true, second},
        {"a record cut short in the middle", [&](QByteArray& c) { c.remove(second + 3, 4); }, 1,
         JournalState::New, false, true, second},
        {"a line break lost", [&](QByteArray& c) { c.remove(second - 1, 1); }, 1,
         JournalState::Unknown, false, true, firstEnd},
        {"records after zeros", [&](QByteArray& c) { c.replace(second, 1, "\0", 1); }, 1,
         JournalState::New, false, true, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray content = whole;
        c.change(content);
        store_.files[path].content = content;
        const std::optional<Journal> journal = ReadJournal(path, store_);
        ASSERT_TRUE(journal);
        EXPECT_EQ(journal->folder, "/tree");
        ASSERT_EQ(journal->renames.size(), c.renames);
        EXPECT_EQ(journal->renames[0].oldName, "a");
        EXPECT_EQ(journal->renames[0].state, c.firstState);
        EXPECT_EQ(journal->finished, c.finished);
        EXPECT_EQ(journal->damaged, c.damaged);
        EXPECT_EQ(journal->length, c.length);
    }

    // Without its folder a journal is none.
    QByteArray content = whole;
    content[content.indexOf("folder\t") + 8] = 'x';
    store_.files[path].content = content;
    EXPECT_FALSE(ReadJournal(path, store_));
}

TEST_F(JournalFaultsTest, AnUndoCutsOffWhatFollowsADamagedRecord) {
    MemoryFileSystem fileSystem;
    fileSystem.Add("/tree/A");
    fileSystem.Add("/tree/B");
    const QString path = ThreeRenames();
    QByteArray& content = store_.files[path].content;
    const qsizetype third = content.indexOf("R\tf\tc\t");
    content[third + 4] = 'x';
    const std::optional<Journal> damaged = ReadJournal(path, store_);
    ASSERT_TRUE(damaged && damaged->damaged);

    const RunReport undo = UndoJournal(*damaged, fileSystem, store_, SystemEnvironment());
    EXPECT_TRUE(undo.failures.empty()) << FailureReasonText(undo.failures[0], false).toStdString();
    EXPECT_EQ(undo.renamed, 2);
    EXPECT_EQ(fileSystem.Tree("/tree"), (QStringList{"a=/tree/A", "b=/tree/B"}));
    const std::optional<Journal> undone = ReadJournal(path, store_);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->undone);
    EXPECT_FALSE(undone->damaged);
    EXPECT_EQ(undone->renames.size(), 2u);
}

TEST_F(JournalFaultsTest, JournalsOfTheEarlierVersionsAreRead) {
    ASSERT_TRUE(store_.MakeFolder("/state/nomtide").ok());
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"version 1",
         "nomtide-journal\t1\nfolder\t/tree\nR\tf\tsub/\ta\tA\nD\tnew\n"
         "R\td\t\tsub\tSUB\nT\t.nomtide-1-1.tmp\nfinis"},
        {"version 2",
         "nomtide-journal\t2\nfolder\t/tree\nP\tsub/\nR\tf\ta\tA\nD\tnew\nP\t\n"
         "R\td\tsub\tSUB\nT\t.nomtide-1-1.tmp\nfinis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.files.clear();
        store_.files["/state/nomtide/0000000001.journal"].content = c.content;
        const std::optional<Journal> journal = LastJournal(store_, environment_);
        ASSERT_TRUE(journal);
        EXPECT_EQ(journal->folder, "/tree");
        ASSERT_EQ(journal->renames.size(), 2u);
        EXPECT_EQ(journal->renames[0].parent, "sub/");
        EXPECT_EQ(journal->renames[0].state, JournalState::New);
        EXPECT_TRUE(journal->renames[1].folder);
        EXPECT_EQ(journal->renames[1].temporary, ".nomtide-1-1.tmp");
        EXPECT_FALSE(journal->finished);
        EXPECT_FALSE(journal->damaged);
        EXPECT_EQ(journal->length, c.content.lastIndexOf('\n') + 1);
        EXPECT_EQ(InterruptedLastJournal(store_, environment_)->path, journal->path);
        EXPECT_EQ(HeldTemporaryPaths(store_, environment_), QStringList{"/tree/.nomtide-1-1.tmp"});

        // An undo adds its records in the journal's own version.
        MemoryFileSystem fileSystem;
        fileSystem.Add("/tree/.nomtide-1-1.tmp/A");
        const RunReport undo = UndoJournal(*journal, fileSystem, store_, SystemEnvironment());
        EXPECT_TRUE(undo.failures.empty())
            << FailureReasonText(undo.failures[0], false).toStdString();
        EXPECT_EQ(fileSystem.Tree("/tree"),
                  (QStringList{"sub/", "sub/a=/tree/.nomtide-1-1.tmp/A"}));
        EXPECT_TRUE(store_.files[journal->path].content.endsWith("\nundone\n"));
        EXPECT_TRUE(LastJournal(store_, environment_)->undone);
    }
}

TEST_F(JournalFaultsTest, TheNewestJournalThatReadsIsTheLast) {
    const QString older = ThreeRenames();
    const QString newer = ThreeRenames();
    ASSERT_NE(older, newer);
    struct Case {
        const char* name;
        std::function<void()> spoil;  // the newer journal
    };
    const Case cases[] = {
        {"unreadable", [&] { store_.unreadable.insert(newer); }},
        {"no journal", [&] { store_.files[newer].content = "not a journal\n"; }},
        {"empty", [&] { store_.files[newer].content.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.unreadable.clear();
        c.spoil();
        const std::optional<Journal> last = LastJournal(store_, environment_);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->path, older);
        EXPECT_EQ(last->renames.size(), 3u);
        EXPECT_FALSE(InterruptedLastJournal(store_, environment_));  // it finished
    }
    // An older one interrupted is offered when the newer cannot be read.
    store_.files[older].content.chop(3);
    ASSERT_TRUE(InterruptedLastJournal(store_, environment_));
    EXPECT_EQ(InterruptedLastJournal(store_, environment_)->path, older);
}

// Fills the file system of Path with a file there, until less than a page is free.
void FillUp(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << SystemText(errno).toStdString();
    off_t size = 0;
    for (off_t step = 64 << 20; step >= 4096;) {
        if (::fallocate(fd, 0, size, step) == 0) {
            size += step;
        } else {
            ASSERT_EQ(errno, ENOSPC) << SystemText(errno).toStdString();
            step /= 2;
        }
    }
    ::close(fd);
}

// Appends Record to File until it fails, 100,000 times at most; the number appended,
// each of them added to *Written.
int AppendUntilFull(JournalFile& file, const QByteArray& record, QByteArray* written,
                    FsResult* result) {
    int appended = 0;
    for (; appended < 100000; ++appended) {
        *result = file.Append(record);
        if (!result->ok()) break;
        written->append(record);
    }
    return appended;
}

// The whole file at Path as the store reads it.
QByteArray Content(const QString& path) {
    QByteArray content;
    EXPECT_TRUE(SystemJournalStore().Read(path, &content).ok());
    return content;
}

// On tmpfs the records go into space reserved a chunk at a time: once reserved, it takes
// records when the disk is full, and the reservation after it fails with an error (had
// the space not been reserved for real, the stores into the mapping would have ended the
// process with SIGBUS).
TEST(JournalOnARealDisk, ReservedSpaceTakesRecordsOnAFullTmpfsAndTheNextReservationFails) {
    SmallTmpfs disk("4m");
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error().toStdString();
    const QString path = disk.path() + "/journal";
    std::unique_ptr<JournalFile> file;
    ASSERT_TRUE(SystemJournalStore().Create(path, &file).ok());
    QByteArray written = "first\n";
    ASSERT_TRUE(file->Append(written).ok());
    EXPECT_GT(QFileInfo(path).size(), written.size()) << "no space reserved ahead";

    ASSERT_NO_FATAL_FAILURE(FillUp(disk.path() + "/filler"));
    FsResult result;
    const int appended = AppendUntilFull(*file, QByteArray(999, 'r') + '\n', &written, &result);
    EXPECT_GT(appended, 1000) << "the reserved megabyte did not take the records";
    EXPECT_LT(appended, 100000) << "the disk never filled up";
    EXPECT_EQ(result.status, FsStatus::Failed);
    EXPECT_EQ(result.message, SystemText(ENOSPC));
    EXPECT_TRUE(file->Sync().ok());
    // The zeros reserved are cut off: the file ends after the last record, open and
    // closed.
    EXPECT_EQ(Content(path), written);
    file.reset();
    EXPECT_EQ(Content(path), written);
}

// On btrfs, which writes every block anew, each record is written as it comes, and a
// full disk fails the record that does not fit.
TEST(JournalOnARealDisk, RecordsAreWrittenOneByOneOnAFullBtrfs) {
    KernelImage disk("btrfs");
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.path() + "/journal";
    std::unique_ptr<JournalFile> file;
    ASSERT_TRUE(SystemJournalStore().Create(path, &file).ok());
    QByteArray written = "first\n";
    ASSERT_TRUE(file->Append(written).ok());
    EXPECT_EQ(QFileInfo(path).size(), written.size()) << "space reserved ahead";

    ASSERT_NO_FATAL_FAILURE(FillUp(disk.path() + "/filler"));
    FsResult result;
    const int appended = AppendUntilFull(*file, QByteArray(999, 'r') + '\n', &written, &result);
    EXPECT_LT(appended, 100000) << "the disk never filled up";
    EXPECT_EQ(result.status, FsStatus::Failed);
    EXPECT_EQ(result.message, SystemText(ENOSPC));
    EXPECT_EQ(Content(path), written);
    file.reset();
    EXPECT_EQ(Content(path), written);
}

TEST(JournalOnARealDisk, AFullDiskIsAnErrorValueAndTheJournalStaysWhole) {
    SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error().toStdString();
    MemoryEnvironment environment;
    environment.variables.insert("XDG_STATE_HOME", disk.path());
    QString error;
    std::unique_ptr<RunJournal> journal =
        RunJournal::Begin("/tree", &error, SystemJournalStore(), environment);
    ASSERT_TRUE(journal) << error.toStdString();

    // Names of 2,000 bytes: the disk of 64 KiB is full after some thirty renames. The
    // journal reserves what is left with its first record, and the reservation after
    // that fails.
    int recorded = 0;
    FsResult result;
    for (; recorded < 1000; ++recorded) {
        environment.now += 250;  // a sync in the background now and then
        const QByteArray name = QByteArray(2000, 'a') + QByteArray::number(recorded);
        result = journal->RenameStarting("", name, name.toUpper(), false);
        if (!result.ok()) break;
        journal->RenameFinished(Renamed());
    }
    ASSERT_LT(recorded, 1000) << "the disk never filled up";
    EXPECT_GT(recorded, 5);
    EXPECT_EQ(result.status, FsStatus::Failed);
    EXPECT_EQ(result.message, SystemText(ENOSPC));
    EXPECT_EQ(journal->Failure().message, SystemText(ENOSPC));
    EXPECT_EQ(journal->Finish().message, SystemText(ENOSPC));

    // Every rename that was let through is in the journal, which ends after a whole
    // record.
    const std::optional<Journal> read = LastJournal(SystemJournalStore(), environment);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->renames.size(), static_cast<std::size_t>(recorded));
    EXPECT_FALSE(read->damaged);
    EXPECT_FALSE(read->finished);
    QFile file(read->path);
    EXPECT_EQ(file.size(), read->length);
}

}  // namespace
