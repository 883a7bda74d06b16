// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of a run being made.
#include "core/journal/journal.h"

#include <QDir>

#include "core/journal/journal_records.h"
#include "core/text/names.h"

using namespace journal_records;

namespace {

// How often the journal is forced to the disk while the renames go on, in milliseconds:
// the more often, the less each time has to write at once, for the end of the run to
// wait for.
constexpr qint64 kSyncInterval = 250;

QString AbsoluteFolder(const QString& folder, const Environment& environment) {
    if (!QDir::isRelativePath(folder)) return QDir::cleanPath(folder);
    return QDir::cleanPath(environment.WorkingFolder() + u'/' + folder);
}

}  // namespace

RunJournal::RunJournal(QString path, std::unique_ptr<JournalFile> file,
                       const Environment& environment)
    : path_(std::move(path)),
      file_(std::move(file)),
      environment_(environment),
      lastSync_(environment.NowMs()) {}

std::unique_ptr<RunJournal> RunJournal::Begin(const QString& folder, QString* error,
                                              JournalStore& store, const Environment& environment,
                                              std::optional<FolderIdentity> identity, CaseMode mode,
                                              NamePart part) {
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
    // Only where the run changed a part of the names: a journal without it (as every one
    // written before) tells of a run that changed them whole.
    if (part != NamePart::NameAndExtension) {
        const qsizetype partStart = buffer.size();
        buffer.append("part\t").append(PartField(part));
        EndRecord(buffer, partStart, kVersion);
    }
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

FsResult RunJournal::PlaceholderMaking(const QByteArray& from, const QByteArray& to, bool folder) {
    if (!failure_.ok()) return failure_;
    const qsizetype start = buffer_.size();
    buffer_.append(folder ? "M\td\t" : "M\tf\t");
    AppendEscaped(buffer_, from);
    buffer_.append('\t');
    AppendEscaped(buffer_, to);
    EndRecord(buffer_, start, kVersion);
    return Write(Reach::Disk);
}

FsResult RunJournal::SecondNameMaking(const QByteArray& from, const QByteArray& to, quint64 links) {
    if (!failure_.ok()) return failure_;
    const qsizetype start = buffer_.size();
    buffer_.append("L\t");
    AppendEscaped(buffer_, from);
    buffer_.append('\t');
    AppendEscaped(buffer_, to);
    buffer_.append('\t').append(QByteArray::number(links));
    EndRecord(buffer_, start, kVersion);
    return Write(Reach::Disk);
}

void RunJournal::RenameFinished(const RenameResult& result) {
    if (!failure_.ok()) return;
    const qsizetype start = buffer_.size();
    buffer_.append("D\t").append(StateField(StateAfter(result)));
    EndRecord(buffer_, start, kVersion);
}

FsResult RunJournal::Finish(bool stopped) {
    if (failure_.ok()) {
        // Before the records that end every finished run, whose endings are looked for.
        if (stopped) {
            const qsizetype start = buffer_.size();
            buffer_.append(kStopped);
            EndRecord(buffer_, start, kVersion);
        }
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
