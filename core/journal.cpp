// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <QDir>
#include <QVarLengthArray>

#include "core/crc32c.h"
#include "core/names.h"
#include "core/numeric.h"

namespace {

// Version 2 names the folder of the renames that follow it once, in a P record, where
// version 1 names it in every R record; version 3 ends each record with its checksum:
// a tab and the CRC-32C of the record's bytes before it, as eight hexadecimal digits.
// All three are read; records added to a journal are written in its own version.
constexpr int kVersion = 3;
const QByteArray kHeaderPrefix = "nomtide-journal\t";
const QString kSuffix = QStringLiteral(".journal");
// The record before "finished" of a run that chose no temporary name.
const QByteArray kNoTemporaryNames = "no-temporary-names";
// How often the journal is forced to the disk while the renames go on, in milliseconds:
// the more often, the less each time has to write at once, for the end of the run to
// wait for.
constexpr qint64 kSyncInterval = 250;
constexpr qsizetype kChecksumDigits = 8;

QByteArray Header(int version) {
    return kHeaderPrefix + QByteArray::number(version) + '\n';
}

// Ends the record that begins at Start in Out: its checksum in Version 3 on, and the
// line break.
void EndRecord(QByteArray& out, qsizetype start, int version) {
    if (version >= 3) {
        static const char kHex[] = "0123456789abcdef";
        const quint32 crc = Crc32c(QByteArrayView(out).sliced(start));
        char field[1 + kChecksumDigits];
        field[0] = '\t';
        for (qsizetype i = 0; i < kChecksumDigits; ++i)
            field[1 + i] = kHex[(crc >> (4 * (kChecksumDigits - 1 - i))) & 0xF];
        out.append(field, sizeof field);
    }
    out.append('\n');
}

// Record as a whole line of Version.
QByteArray RecordLine(QByteArrayView record, int version) {
    QByteArray line = record.toByteArray();
    EndRecord(line, 0, version);
    return line;
}

// Stores in *Record the record of Line (without its line break) when it ends in the
// checksum of the record; false when not.
bool CheckRecord(QByteArrayView line, QByteArrayView* record) {
    const qsizetype tab = line.size() - kChecksumDigits - 1;
    if (tab < 0 || line[tab] != '\t') return false;
    bool ok = false;
    const quint32 crc = line.sliced(tab + 1).toUInt(&ok, 16);
    *record = line.first(tab);
    return ok && crc == Crc32c(*record);
}

// Appends Bytes to Out with '%', tab, line breaks and the other control bytes as %XX,
// so that a record is one line of tab-separated fields.
void AppendEscaped(QByteArray& out, const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto special = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '%' || byte < 0x20 || byte == 0x7F;
    };
    // Whether one of the eight bytes of Word is special: a byte below 0x20, or one
    // that equals '%' or 0x7F (whose difference from it is then below 1).
    const auto anySpecial = [](quint64 word) {
        constexpr quint64 kOnes = 0x0101010101010101;
        constexpr quint64 kHighBits = 0x8080808080808080;
        const auto anyBelow = [](quint64 x, quint64 n) {
            return ((x - kOnes * n) & ~x & kHighBits) != 0;
        };
        return anyBelow(word, 0x20) || anyBelow(word ^ (kOnes * '%'), 1) ||
               anyBelow(word ^ (kOnes * 0x7F), 1);
    };
    // Names rarely hold a byte to escape: the bytes between two go out in one piece,
    // and those of a name are looked at eight at a time until one may be special.
    const char* plain = bytes.cbegin();
    for (const char* at = plain; at != bytes.cend(); ++at) {
        while (bytes.cend() - at >= 8) {
            quint64 word;
            std::memcpy(&word, at, sizeof word);
            if (anySpecial(word)) break;
            at += 8;
        }
        if (at == bytes.cend()) break;
        if (!special(*at)) continue;
        const auto byte = static_cast<unsigned char>(*at);
        const char escape[] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(plain, at - plain).append(escape, 3);
        plain = at + 1;
    }
    out.append(plain, bytes.cend() - plain);
}

QByteArray Unescaped(QByteArrayView field) {
    return field.contains('%') ? QByteArray::fromPercentEncoding(field.toByteArray())
                               : field.toByteArray();
}

// The tab-separated fields of a record; more than Max fields count as Max + 1.
QVarLengthArray<QByteArrayView, 6> Fields(QByteArrayView line) {
    constexpr qsizetype kMax = 5;
    QVarLengthArray<QByteArrayView, 6> fields;
    qsizetype start = 0;
    for (qsizetype tab; fields.size() < kMax && (tab = line.indexOf('\t', start)) >= 0;
         start = tab + 1)
        fields.append(line.sliced(start, tab - start));
    fields.append(line.sliced(start));
    return fields;
}

QByteArrayView StateField(JournalState state) {
    switch (state) {
        case JournalState::New:
            return "new";
        case JournalState::Temporary:
            return "temp";
        case JournalState::Gone:
            return "gone";
        case JournalState::Old:
        case JournalState::Unknown:
            break;
    }
    return "old";
}

QByteArrayView ModeField(CaseMode mode) {
    switch (mode) {
        case CaseMode::Upper:
            return "upper";
        case CaseMode::Lower:
            return "lower";
        case CaseMode::Correct:
            return "correct";
        case CaseMode::None:
            break;
    }
    return "none";
}

CaseMode ModeOf(QByteArrayView field) {
    for (const CaseMode mode : {CaseMode::Upper, CaseMode::Lower, CaseMode::Correct}) {
        if (field == ModeField(mode)) return mode;
    }
    return CaseMode::None;
}

JournalState StateOf(QByteArrayView field) {
    if (field == "new") return JournalState::New;
    if (field == "old") return JournalState::Old;
    if (field == "temp") return JournalState::Temporary;
    if (field == "gone") return JournalState::Gone;
    return JournalState::Unknown;
}

JournalState StateAfter(const RenameResult& result) {
    switch (result.outcome) {
        case RenameOutcome::Renamed:
            return JournalState::New;
        case RenameOutcome::Unchanged:
            return JournalState::Old;
        case RenameOutcome::Failed:
            break;
    }
    if (result.code == FailureCode::LeftUnderTemporaryName) return JournalState::Temporary;
    if (result.code == FailureCode::RemovedByFileSystem) return JournalState::Gone;
    return JournalState::Old;
}

// The number in a journal's file name; 0 for none.
qint64 JournalNumber(const QString& name) {
    if (!name.endsWith(kSuffix)) return 0;
    return QStringView(name).chopped(kSuffix.size()).toLongLong();
}

QString AbsoluteFolder(const QString& folder, const Environment& environment) {
    if (!QDir::isRelativePath(folder)) return QDir::cleanPath(folder);
    return QDir::cleanPath(environment.WorkingFolder() + u'/' + folder);
}

// Where the parent of rename Index is on disk after the later folder renames of the
// run that the journal knows ended under their new names.
QByteArray ParentAfterRun(const Journal& journal, std::size_t index) {
    QByteArray parent = journal.renames[index].parent;
    for (std::size_t j = index + 1; j < journal.renames.size(); ++j) {
        const JournalRename& later = journal.renames[j];
        if (!later.folder || later.state != JournalState::New) continue;
        const QByteArray before = later.parent + later.oldName + '/';
        if (parent.startsWith(before))
            parent = later.parent + later.newName + '/' + parent.mid(before.size());
    }
    return parent;
}

// Opens the chosen folder of Journal once: the folder at its path, when it is the folder
// the run worked in (where the journal says which that was); NotFound otherwise.
FsResult OpenRoot(FileSystem& fileSystem, const Journal& journal, Folder* root) {
    const FsResult opened = fileSystem.OpenFolder(EncodeName(journal.folder), root);
    if (!opened.ok()) return opened;
    FolderIdentity identity;
    if (journal.folderIdentity && fileSystem.IdentityOf(*root, &identity).ok() &&
        identity != *journal.folderIdentity) {
        root->reset();
        return {FsStatus::NotFound, QString()};
    }
    return {};
}

// Opens the folder Parent inside Root one component at a time, never following a link.
FsResult OpenParent(FileSystem& fileSystem, const Folder& root, const QByteArray& parent,
                    Folder* folder) {
    Folder current = root;
    for (const QByteArray& name : parent.split('/')) {
        if (name.isEmpty()) continue;
        Folder next;
        const FsResult opened = fileSystem.OpenSubfolder(current, name, &next);
        if (!opened.ok()) return opened;
        current = next;
    }
    *folder = current;
    return {};
}

// Whether an entry has exactly the name Name in Folder.
bool HasName(FileSystem& fileSystem, const Folder& folder, const QByteArray& name) {
    QList<QByteArray> names;
    fileSystem.ListNames(folder, &names);
    return names.contains(name);
}

// Whether the end of Rename may have come between the two steps of a move by a second
// name (a link, then the removal of the name before it): its end was not recorded, or
// an undo of it was cut short.
bool MayHoldSecondName(const JournalRename& rename) {
    return !rename.folder &&
           (rename.state == JournalState::Unknown || !rename.undoTemporary.isEmpty());
}

// A file that a run or an undo left with two names of Rename's route, between the two
// steps of a move by a second name, keeps only the later one: the move is finished. The
// route is the run's (old name, temporary name, new name) or, where an undo of it began,
// the undo's (from where the run left it, through the undo's temporary name, to the old
// name). Only names listed exactly, of one and the same file, are taken for such.
void DropSecondNames(FileSystem& fileSystem, const Folder& folder, const JournalRename& rename) {
    QList<QByteArray> route =
        rename.undoTemporary.isEmpty()
            ? QList<QByteArray>{rename.oldName, rename.temporary, rename.newName}
            : QList<QByteArray>{rename.temporary, rename.newName, rename.undoTemporary,
                                rename.oldName};
    route.removeAll(QByteArray());
    QList<QByteArray> names;
    if (!fileSystem.ListNames(folder, &names).ok()) return;
    qsizetype last = route.size();
    while (last-- > 0 && !names.contains(route[last])) {
    }
    FolderIdentity kept;
    if (last <= 0 || !fileSystem.IdentityOfEntry(folder, route[last], &kept).ok()) return;
    for (qsizetype i = 0; i < last; ++i) {
        FolderIdentity other;
        if (names.contains(route[i]) && fileSystem.IdentityOfEntry(folder, route[i], &other).ok() &&
            other == kept)
            (void)fileSystem.Unlink(folder, route[i]);
    }
}

// Whether the journal file at Path is held for undo; defined with the readers below.
bool HeldForUndoAt(JournalStore& store, const QString& path);

}  // namespace

QString JournalFolder(const Environment& environment) {
    QString state = environment.Variable("XDG_STATE_HOME");
    // A relative path is ignored, as for every XDG base directory.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = environment.HomeFolder() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/nomtide");
}

RunJournal::RunJournal(QString path, std::unique_ptr<JournalFile> file,
                       const Environment& environment)
    : path_(std::move(path)),
      file_(std::move(file)),
      environment_(environment),
      lastSync_(environment.NowMs()) {}

std::unique_ptr<RunJournal> RunJournal::Begin(const QString& folder, QString* error,
                                              JournalStore& store, const Environment& environment,
                                              std::optional<FolderIdentity> identity,
                                              CaseMode mode) {
    const QString journals = JournalFolder(environment);
    const FsResult made = store.MakeFolder(journals);
    if (!made.ok()) {
        *error = journals + QStringLiteral(": ") + made.message;
        return nullptr;
    }
    const QStringList existing = JournalPaths(store, environment);
    qint64 number = existing.isEmpty() ? 1 : JournalNumber(existing.last().section(u'/', -1)) + 1;
    std::unique_ptr<JournalFile> file;
    QString path;
    for (int attempt = 0;; ++attempt, ++number) {
        path = journals + QStringLiteral("/%1").arg(number, 10, 10, QChar(u'0')) + kSuffix;
        const FsResult created = store.Create(path, &file);
        if (created.ok()) break;
        // Another run took the number in the meantime.
        if (created.status != FsStatus::Exists || attempt == 100) {
            *error = path + QStringLiteral(": ") + created.message;
            return nullptr;
        }
    }
    std::unique_ptr<RunJournal> journal(new RunJournal(path, std::move(file), environment));
    QByteArray& buffer = journal->buffer_;
    buffer = Header(kVersion);
    const qsizetype start = buffer.size();
    buffer.append("folder\t");
    AppendEscaped(buffer, EncodeName(AbsoluteFolder(folder, environment)));
    EndRecord(buffer, start, kVersion);
    if (identity) {
        const qsizetype identityStart = buffer.size();
        buffer.append("id\t")
            .append(QByteArray::number(identity->device))
            .append('\t')
            .append(QByteArray::number(identity->inode));
        EndRecord(buffer, identityStart, kVersion);
    }
    // For a list of the runs kept; readers before it pass the record over.
    const qsizetype startedStart = buffer.size();
    buffer.append("started\t")
        .append(QByteArray::number(environment.NowMs()))
        .append('\t')
        .append(ModeField(mode));
    EndRecord(buffer, startedStart, kVersion);
    // Not forced to the disk yet: that would wait for everything the system has still
    // to write, and a power cut in the first quarter second loses no more without it
    // than one later in the run does.
    const FsResult written = journal->Write(Reach::File);
    if (!written.ok()) {
        *error = path + QStringLiteral(": ") + written.message;
        // A file without a journal in it would only be passed over by every reader.
        journal.reset();
        static_cast<void>(store.Remove(path));
        return nullptr;
    }
    const QStringList all = JournalPaths(store, environment);
    for (qsizetype i = 0; i + kJournalsKept < all.size(); ++i) {
        // One that cannot be removed now is tried again when the next run begins; one an
        // undo still has to take is kept, or the names it holds would be recorded nowhere.
        if (!store.IsLocked(all[i]) && !HeldForUndoAt(store, all[i]))
            static_cast<void>(store.Remove(all[i]));
    }
    return journal;
}

FsResult RunJournal::Write(Reach reach) {
    if (!failure_.ok()) return failure_;
    FsResult result = file_->Append(buffer_);
    buffer_.resize(0);  // keeps its capacity
    if (result.ok() && reach != Reach::File) {
        result = reach == Reach::Disk ? file_->Sync() : file_->SyncInBackground();
        lastSync_ = environment_.NowMs();
    }
    if (!result.ok()) failure_ = result;
    return result;
}

FsResult RunJournal::RenameStarting(const QString& parent, const QByteArray& oldName,
                                    const QByteArray& newName, bool folder) {
    if (!failure_.ok()) return failure_;
    // The end of the previous rename and the start of this one go out together, after
    // the folder when it is not that of the rename before.
    if (parent != lastParent_ || !parentWritten_) {
        lastParent_ = parent;
        parentWritten_ = true;
        const qsizetype start = buffer_.size();
        buffer_.append("P\t");
        AppendEscaped(buffer_, EncodeName(parent));
        EndRecord(buffer_, start, kVersion);
    }
    const qsizetype start = buffer_.size();
    buffer_.append(folder ? "R\td\t" : "R\tf\t");
    AppendEscaped(buffer_, oldName);
    buffer_.append('\t');
    AppendEscaped(buffer_, newName);
    EndRecord(buffer_, start, kVersion);
    // A clock set back counts as the time to sync.
    const qint64 now = environment_.NowMs();
    const bool syncDue = now - lastSync_ >= kSyncInterval || now < lastSync_;
    return Write(syncDue ? Reach::DiskInBackground : Reach::File);
}

void RunJournal::TemporaryNameChosen(const QByteArray& temporary) {
    if (!failure_.ok()) return;
    // Once the entry is under this name only the journal knows what it was.
    const qsizetype start = buffer_.size();
    buffer_.append("T\t");
    AppendEscaped(buffer_, temporary);
    EndRecord(buffer_, start, kVersion);
    temporaryNamed_ = true;
    static_cast<void>(Write(Reach::Disk));  // a failure is kept for Failure
}

void RunJournal::RenameFinished(const RenameResult& result) {
    if (!failure_.ok()) return;
    const qsizetype start = buffer_.size();
    buffer_.append("D\t").append(StateField(StateAfter(result)));
    EndRecord(buffer_, start, kVersion);
}

FsResult RunJournal::Finish() {
    if (failure_.ok()) {
        // A run that never went through a temporary name says so at its end, where the
        // search for held entries reads it without reading the rest.
        if (!temporaryNamed_) {
            const qsizetype start = buffer_.size();
            buffer_.append(kNoTemporaryNames);
            EndRecord(buffer_, start, kVersion);
        }
        const qsizetype start = buffer_.size();
        buffer_.append("finished");
        EndRecord(buffer_, start, kVersion);
        static_cast<void>(Write(Reach::Disk));
    }
    file_.reset();
    return failure_;
}

namespace {

// The lines that end a journal of Version whose run finished without a temporary
// name, finished, or was undone.
struct Endings {
    QByteArray noTemporaryNames;
    QByteArray finished;
    QByteArray undone;
};

const Endings& EndingsOf(int version) {
    const auto make = [](int version) {
        return Endings{
            '\n' + RecordLine(kNoTemporaryNames, version) + RecordLine("finished", version),
            '\n' + RecordLine("finished", version), '\n' + RecordLine("undone", version)};
    };
    static const Endings kUnchecked = make(2);
    static const Endings kChecked = make(3);
    return version >= 3 ? kChecked : kUnchecked;
}

// The version of the journal that begins with Content; 0 when it is no journal.
int VersionOf(QByteArrayView content) {
    for (int version = kVersion; version >= 1; --version) {
        if (content.startsWith(Header(version))) return version;
    }
    return 0;
}

// The whole lines of the journal file at Path, after its header: what a crash leaves
// after the last of them is cut off. False when the file cannot be read or is not a
// journal.
bool ReadRecords(JournalStore& store, const QString& path, QByteArray* content, int* version,
                 bool* damaged) {
    if (!store.Read(path, content).ok()) return false;
    *version = VersionOf(*content);
    if (*version == 0) return false;
    // What a crash leaves: zeros after the records, the last of them perhaps cut short.
    // Anything but zeros after zeros is damage.
    const qsizetype zero = content->indexOf('\0');
    *damaged = false;
    if (zero >= 0) {
        *damaged = std::any_of(content->cbegin() + zero, content->cend(),
                               [](char c) { return c != '\0'; });
        content->truncate(zero);
    }
    content->truncate(content->lastIndexOf('\n') + 1);
    return true;
}

// Whether the records of the journal file at Path hold one of Patterns. The file is
// read a block at a time into one buffer: a journal can be large, and fresh memory for
// all of it costs more than reading it.
bool JournalMentions(JournalStore& store, const QString& path,
                     std::initializer_list<QByteArrayView> patterns) {
    qsizetype overlap = 0;
    for (const QByteArrayView pattern : patterns) overlap = std::max(overlap, pattern.size() - 1);
    constexpr qsizetype kBlock = 256 * 1024;
    QByteArray buffer;
    buffer.reserve(kBlock + overlap);
    QByteArray read;
    qsizetype kept = 0;  // the end of the last block, where a pattern may begin
    for (qint64 offset = 0;; offset += read.size()) {
        if (!store.ReadPart(path, offset, kBlock, &read).ok() || read.isEmpty()) return false;
        buffer.resize(kept);
        buffer.append(read);
        QByteArrayView block(buffer);
        // What a crash leaves after the records.
        const qsizetype zero = block.indexOf('\0');
        if (zero >= 0) block = block.first(zero);
        // string_view's search runs over a block several times faster than Qt's.
        const std::string_view text(block.constData(), static_cast<std::size_t>(block.size()));
        for (const QByteArrayView pattern : patterns) {
            if (text.find(std::string_view(pattern.constData(),
                                           static_cast<std::size_t>(pattern.size()))) !=
                std::string_view::npos)
                return true;
        }
        if (zero >= 0) return false;
        kept = std::min(overlap, block.size());
        std::memmove(buffer.data(), block.constData() + block.size() - kept,
                     static_cast<std::size_t>(kept));
    }
}

// Whether the journal file at Path ends in one of Endings, as a journal does whose last
// record was written and the file closed.
bool JournalEndsWith(JournalStore& store, const QString& path,
                     std::initializer_list<QByteArrayView> endings) {
    qsizetype longest = 0;
    for (const QByteArrayView ending : endings) longest = std::max(longest, ending.size());
    QByteArray tail;
    if (!store.ReadPart(path, -longest, longest, &tail).ok()) return false;
    return std::any_of(endings.begin(), endings.end(),
                       [&tail](QByteArrayView ending) { return tail.endsWith(ending); });
}

// Whether the journal file at Path ends in its "undone" record.
bool EndsUndone(JournalStore& store, const QString& path) {
    return JournalEndsWith(store, path, {EndingsOf(3).undone, EndingsOf(2).undone});
}

// Whether the journal file at Path may name an entry under a temporary name: its run did
// not finish without one, and it records a temporary name of the run or of an undo.
bool MayHoldTemporaryNames(JournalStore& store, const QString& path) {
    return !JournalEndsWith(store, path,
                            {EndingsOf(3).noTemporaryNames, EndingsOf(2).noTemporaryNames}) &&
           JournalMentions(store, path, {"\nT\t", "\nU\t"});
}

// Whether Name can only be a name inside its folder: not empty, not "." or "..", without
// "/" or NUL.
bool IsSingleName(QByteArrayView name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

// Whether Parent is a folder below the chosen folder as the run records it: empty for the
// chosen folder itself, otherwise single names each followed by "/".
bool IsParentBelow(QByteArrayView parent) {
    if (parent.isEmpty()) return true;
    if (!parent.endsWith('/')) return false;
    const QList<QByteArray> names = parent.chopped(1).toByteArray().split('/');
    return std::all_of(names.begin(), names.end(),
                       [](const QByteArray& name) { return IsSingleName(name); });
}

// Whether Folder can be the chosen folder of a run: absolute, clean, and not the root.
bool IsChosenFolder(const QString& folder) {
    return folder.startsWith(u'/') && folder.size() > 1 && !folder.contains(QChar(u'\0')) &&
           !folder.split(u'/').mid(1).contains(QString()) &&
           !folder.split(u'/').contains(QStringLiteral("..")) &&
           !folder.split(u'/').contains(QStringLiteral("."));
}

// The journal of the whole lines Content (its header included) of Version.
std::optional<Journal> ParseJournal(const QString& path, const QByteArray& content, int version,
                                    bool damaged) {
    Journal journal;
    journal.path = path;
    journal.version = version;
    journal.damaged = damaged;
    // Renames in one folder follow each other: they share one copy of its path.
    QByteArrayView lastParentField;
    QByteArray lastParent;
    QByteArray folderNamed;  // by the last P record
    const qsizetype headerSize = Header(version).size();
    const QByteArrayView records = QByteArrayView(content).sliced(headerSize);
    qsizetype start = 0;
    for (qsizetype end; (end = records.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArrayView record = records.sliced(start, end - start);
        if (version >= 3 && !CheckRecord(record, &record)) {
            // Not as written: the records from here on cannot be trusted.
            journal.damaged = true;
            break;
        }
        const QVarLengthArray<QByteArrayView, 6> fields = Fields(record);
        const QByteArrayView kind = fields[0];
        if (kind == "folder" && fields.size() == 2) {
            // One folder, before every rename.
            if (!journal.folder.isEmpty() || !journal.renames.empty()) journal.untrusted = true;
            journal.folder = QString::fromUtf8(Unescaped(fields[1]));
        } else if (kind == "id" && fields.size() == 3) {
            // Right after the folder, before every rename.
            bool device = false;
            bool inode = false;
            journal.folderIdentity =
                FolderIdentity{fields[1].toULongLong(&device), fields[2].toULongLong(&inode)};
            if (!device || !inode || journal.folder.isEmpty() || !journal.renames.empty())
                journal.untrusted = true;
        } else if (kind == "started" && fields.size() == 3) {
            journal.startedMs = fields[1].toLongLong();
            journal.mode = ModeOf(fields[2]);
        } else if (kind == "P" && fields.size() == 2) {
            folderNamed = Unescaped(fields[1]);
        } else if (kind == "R" && fields.size() == 4) {
            journal.renames.push_back({fields[1] == "d",
                                       folderNamed,
                                       Unescaped(fields[2]),
                                       Unescaped(fields[3]),
                                       {},
                                       JournalState::Unknown});
        } else if (kind == "R" && fields.size() == 5) {
            if (fields[2] != lastParentField || lastParentField.isNull()) {
                lastParentField = fields[2];
                lastParent = Unescaped(fields[2]);
            }
            journal.renames.push_back({fields[1] == "d",
                                       lastParent,
                                       Unescaped(fields[3]),
                                       Unescaped(fields[4]),
                                       {},
                                       JournalState::Unknown});
        } else if (kind == "T" && fields.size() == 2) {
            if (journal.renames.empty())
                journal.untrusted = true;  // no rename to go with
            else
                journal.renames.back().temporary = Unescaped(fields[1]);
        } else if (kind == "D" && fields.size() == 2) {
            if (journal.renames.empty())
                journal.untrusted = true;
            else
                journal.renames.back().state = StateOf(fields[1]);
        } else if (kind == "U" && fields.size() == 3) {
            bool number = false;
            const std::size_t index = fields[1].toULongLong(&number);
            if (!number || index >= journal.renames.size())
                journal.untrusted = true;
            else
                journal.renames[index].undoTemporary = Unescaped(fields[2]);
        } else if (kind == "finished") {
            journal.finished = true;
        } else if (kind == "undone") {
            journal.undone = true;
        }
    }
    journal.length = headerSize + start;
    if (journal.folder.isEmpty()) return std::nullopt;
    journal.untrusted = journal.untrusted || !IsChosenFolder(journal.folder);
    for (const JournalRename& rename : journal.renames) {
        if (!IsParentBelow(rename.parent) || !IsSingleName(rename.oldName) ||
            !IsSingleName(rename.newName) ||
            (!rename.temporary.isEmpty() && !IsSingleName(rename.temporary)) ||
            (!rename.undoTemporary.isEmpty() && !IsSingleName(rename.undoTemporary)))
            journal.untrusted = true;
    }
    return journal;
}

}  // namespace

std::optional<Journal> ReadJournal(const QString& path, JournalStore& store) {
    QByteArray content;
    int version = 0;
    bool damaged = false;
    if (!ReadRecords(store, path, &content, &version, &damaged)) return std::nullopt;
    return ParseJournal(path, content, version, damaged);
}

QStringList JournalPaths(JournalStore& store, const Environment& environment) {
    const QString folder = JournalFolder(environment);
    QStringList names;
    if (!store.List(folder, &names).ok()) return {};
    names.removeIf([](const QString& name) { return JournalNumber(name) <= 0; });
    names.sort();
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) paths.append(folder + u'/' + name);
    return paths;
}

std::optional<Journal> LastJournal(JournalStore& store, const Environment& environment) {
    const QStringList paths = JournalPaths(store, environment);
    for (qsizetype i = paths.size(); i-- > 0;) {
        std::optional<Journal> journal = ReadJournal(paths[i], store);
        if (journal) return journal;
    }
    return std::nullopt;
}

bool JournalInUse(const Journal& journal, JournalStore& store) {
    return store.IsLocked(journal.path);
}

bool IsInterrupted(const Journal& journal, JournalStore& store) {
    return !journal.finished && !journal.undone && !JournalInUse(journal, store);
}

std::optional<Journal> InterruptedLastJournal(JournalStore& store, const Environment& environment) {
    const QStringList paths = JournalPaths(store, environment);
    for (qsizetype i = paths.size(); i-- > 0;) {
        // A run that finished, or was undone, wrote that last; anything else is read
        // through.
        const Endings& unchecked = EndingsOf(2);
        const Endings& checked = EndingsOf(3);
        if (JournalEndsWith(
                store, paths[i],
                {checked.finished, checked.undone, unchecked.finished, unchecked.undone}))
            return std::nullopt;
        std::optional<Journal> journal = ReadJournal(paths[i], store);
        if (!journal) continue;  // the newest that reads is the one that counts
        if (!IsInterrupted(*journal, store)) return std::nullopt;
        return journal;
    }
    return std::nullopt;
}

QStringList TemporaryPathsOf(const Journal& journal) {
    QStringList held;
    if (journal.undone) return held;
    const auto pathOf = [&journal](const QByteArray& relative) {
        return QDir::cleanPath(journal.folder + u'/' + QString::fromUtf8(relative));
    };
    for (std::size_t i = 0; i < journal.renames.size(); ++i) {
        const JournalRename& rename = journal.renames[i];
        // An undo cut short: the later renames are undone, the folders named as then.
        if (!rename.undoTemporary.isEmpty())
            held.append(pathOf(rename.parent + rename.undoTemporary));
        if (rename.temporary.isEmpty() ||
            (rename.state != JournalState::Unknown && rename.state != JournalState::Temporary))
            continue;
        held.append(pathOf(ParentAfterRun(journal, i) + rename.temporary));
    }
    return held;
}

bool IsHeldForUndo(const Journal& journal, JournalStore& store) {
    return !journal.undone &&
           (IsInterrupted(journal, store) || !TemporaryPathsOf(journal).isEmpty());
}

QStringList HeldTemporaryPaths(JournalStore& store, const Environment& environment) {
    QStringList held;
    for (const QString& path : JournalPaths(store, environment)) {
        if (!MayHoldTemporaryNames(store, path)) continue;
        const std::optional<Journal> journal = ReadJournal(path, store);
        if (journal) held.append(TemporaryPathsOf(*journal));
    }
    return held;
}

std::optional<Journal> LastJournalNotUndone(JournalStore& store, const Environment& environment) {
    const QStringList paths = JournalPaths(store, environment);
    for (qsizetype i = paths.size(); i-- > 0;) {
        if (EndsUndone(store, paths[i])) continue;
        std::optional<Journal> journal = ReadJournal(paths[i], store);
        if (journal && !journal->undone) return journal;
    }
    return std::nullopt;
}

std::vector<Journal> JournalsHeldBefore(const Journal& newer, JournalStore& store,
                                        const Environment& environment) {
    std::vector<Journal> held;
    const QStringList paths = JournalPaths(store, environment);
    for (qsizetype i = paths.indexOf(newer.path); i-- > 0;) {
        if (EndsUndone(store, paths[i])) continue;
        std::optional<Journal> journal = ReadJournal(paths[i], store);
        if (!journal || journal->undone) continue;
        if (!IsHeldForUndo(*journal, store)) break;
        held.push_back(std::move(*journal));
    }
    return held;
}

namespace {

bool HeldForUndoAt(JournalStore& store, const QString& path) {
    if (EndsUndone(store, path)) return false;
    // A run that finished holds an entry only where a temporary name is recorded.
    if (JournalEndsWith(store, path, {EndingsOf(3).finished, EndingsOf(2).finished}) &&
        !MayHoldTemporaryNames(store, path))
        return false;
    const std::optional<Journal> journal = ReadJournal(path, store);
    return journal && IsHeldForUndo(*journal, store);
}

// Adds each temporary name an undo goes through to the journal, forced to the disk,
// before the entry is moved to it; the first failure is kept.
class UndoRecorder : public TemporaryNameObserver {
  public:
    UndoRecorder(JournalFile& file, int version) : file_(file), version_(version) {}
    void TemporaryNameChosen(const QByteArray& temporary) override {
        if (!failure.ok()) return;
        QByteArray record = "U\t" + QByteArray::number(static_cast<qulonglong>(index)) + '\t';
        AppendEscaped(record, temporary);
        EndRecord(record, 0, version_);
        failure = file_.Append(record);
        if (failure.ok()) failure = file_.Sync();
    }
    std::size_t index = 0;
    FsResult failure;

  private:
    JournalFile& file_;
    int version_;
};

}  // namespace

RunReport UndoJournal(const Journal& journal, FileSystem& fileSystem, JournalStore& store,
                      const Environment& environment, RunListener* listener) {
    RunReport report;
    const auto journalFailed = [&report, &journal](const FsResult& result) {
        report.failures.push_back({journal.path, FailureCode::SystemError, result.message, {}});
    };
    std::unique_ptr<JournalFile> file;
    const FsResult opened = store.OpenToAppend(journal.path, journal.length, &file);
    if (!opened.ok()) {
        journalFailed(opened);
        return report;
    }
    UndoRecorder recorder(*file, journal.version);
    // Every folder is opened inside the chosen folder as it is opened here, once.
    Folder top;
    const FsResult rootOpened = OpenRoot(fileSystem, journal, &top);
    struct Here {
        QByteArray parent;
        Folder folder;
        FolderTraits traits;
        FolderNames names;
    };
    std::optional<Here> here;  // the folder of the last rename
    FsResult missed;           // why it could not be opened
    const QString root = journal.folder + u'/';
    const int last = static_cast<int>(journal.renames.size()) - 1;
    for (std::size_t index = journal.renames.size(); index-- > 0;) {
        const JournalRename& rename = journal.renames[index];
        recorder.index = index;
        if (listener != nullptr) {
            if (listener->StopRequested()) {
                // Not marked undone: the next undo takes up the rest.
                report.stopped = true;
                report.left = static_cast<int>(index) + 1;
                return report;
            }
            const int done = last - static_cast<int>(index);
            listener->EntryStarted(done, last, static_cast<int>(ScaledRound(done, last, 100)));
        }
        if (rename.state == JournalState::Old || rename.state == JournalState::Gone) continue;
        const QString end = rename.folder ? QStringLiteral("/") : QString();
        const QString parentPath = root + NameForDisplay(rename.parent);
        // The renames of one folder come one after another: its folder, what is known of
        // its file system and its names serve them all.
        if (!here || rename.parent != here->parent) {
            here.reset();
            Folder opened;
            const FsResult reached =
                rootOpened.ok() ? OpenParent(fileSystem, top, rename.parent, &opened) : rootOpened;
            if (reached.ok())
                here = Here{rename.parent, opened, fileSystem.TraitsOf(opened), FolderNames()};
            else
                missed = reached;
        }
        if (!here) {
            const FsResult& opened = missed;
            report.failures.push_back({parentPath + NameForDisplay(rename.newName) + end,
                                       FailureCode::Vanished,
                                       opened.message,
                                       {}});
            continue;
        }
        const Folder& folder = here->folder;
        if (MayHoldSecondName(rename)) {
            DropSecondNames(fileSystem, folder, rename);
            here->names.Forget();
        }
        QByteArray current = rename.newName;
        if (!rename.undoTemporary.isEmpty() && HasName(fileSystem, folder, rename.undoTemporary)) {
            current = rename.undoTemporary;  // where an undo cut short left it
        } else if (rename.state == JournalState::Temporary) {
            current = rename.temporary;
        } else if (rename.state == JournalState::Unknown) {
            // The run ended during this rename: the disk says how far it got.
            if (!rename.temporary.isEmpty() && HasName(fileSystem, folder, rename.temporary)) {
                current = rename.temporary;
            } else if (!HasName(fileSystem, folder, rename.newName) ||
                       HasName(fileSystem, folder, rename.oldName)) {
                ++report.unchanged;
                continue;
            }
        }
        const RenameResult result =
            RenameInFolder(fileSystem, folder, here->traits, current, rename.oldName, rename.folder,
                           &recorder, environment, &here->names);
        switch (result.outcome) {
            case RenameOutcome::Renamed:
                ++report.renamed;
                break;
            case RenameOutcome::Unchanged:
                ++report.unchanged;
                break;
            case RenameOutcome::Failed:
                // Already back under its old name: an undo that was cut short before.
                if (result.code == FailureCode::Vanished &&
                    HasName(fileSystem, folder, rename.oldName)) {
                    ++report.unchanged;
                    break;
                }
                report.failures.push_back(
                    {parentPath + NameForDisplay(current) + end, result.code, result.systemText,
                     result.holder.isEmpty() ? QString()
                                             : parentPath + NameForDisplay(result.holder) + end});
                break;
        }
        // An undo whose temporary names cannot be recorded goes no further; the next
        // one takes it up.
        if (!recorder.failure.ok()) break;
    }
    if (!recorder.failure.ok()) {
        journalFailed(recorder.failure);
        return report;
    }
    FsResult undone = file->Append(RecordLine("undone", journal.version));
    if (undone.ok()) undone = file->Sync();
    if (!undone.ok()) journalFailed(undone);
    return report;
}

void FinishSecondNames(FileSystem& fileSystem, JournalStore& store,
                       const Environment& environment) {
    for (const QString& path : JournalPaths(store, environment)) {
        if (!HeldForUndoAt(store, path)) continue;
        const std::optional<Journal> journal = ReadJournal(path, store);
        if (!journal || journal->untrusted) continue;
        Folder root;
        if (!OpenRoot(fileSystem, *journal, &root).ok()) continue;
        for (std::size_t i = 0; i < journal->renames.size(); ++i) {
            const JournalRename& rename = journal->renames[i];
            if (!MayHoldSecondName(rename)) continue;
            // An undo begun on the entry had undone every later rename first.
            const QByteArray parent =
                rename.undoTemporary.isEmpty() ? ParentAfterRun(*journal, i) : rename.parent;
            Folder folder;
            if (OpenParent(fileSystem, root, parent, &folder).ok())
                DropSecondNames(fileSystem, folder, rename);
        }
    }
}
