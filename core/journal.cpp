#include "core/journal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include "core/names.h"
#include "core/numeric.h"

namespace {

// Version 2 names the folder of the renames that follow it once, in a P record, where
// version 1 names it in every R record; both are read.
const QByteArray kHeader = "nomtide-journal\t2\n";
const QByteArray kHeaderVersion1 = "nomtide-journal\t1\n";
const QString kSuffix = QStringLiteral(".journal");
// The record before "finished" of a run that chose no temporary name.
const QByteArray kNoTemporaryNames = "no-temporary-names\n";
// How often the journal is forced to the disk while the renames go on, in milliseconds:
// the more often, the less each time has to write at once, for the end of the run to
// wait for.
constexpr qint64 kSyncInterval = 250;

// Appends Bytes to Out with '%', tab, line breaks and the other control bytes as %XX,
// so that a record is one line of tab-separated fields.
void AppendEscaped(QByteArray& out, const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto special = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '%' || byte < 0x20 || byte == 0x7F;
    };
    // Names rarely hold a byte to escape: the bytes between two go out in one piece.
    const char* plain = bytes.cbegin();
    for (const char* at = plain; at != bytes.cend(); ++at) {
        if (!special(*at)) continue;
        const auto byte = static_cast<unsigned char>(*at);
        const char escape[] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(plain, at - plain).append(escape, 3);
        plain = at + 1;
    }
    out.append(plain, bytes.cend() - plain);
}

QByteArray Escaped(const QByteArray& bytes) {
    QByteArray escaped;
    escaped.reserve(bytes.size());
    AppendEscaped(escaped, bytes);
    return escaped;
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
qint64 JournalNumber(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.chopped(kSuffix.size()).toLongLong();
}

QString AbsoluteFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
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

// Opens the folder Parent (relative to Root) one component at a time, never following
// a link below Root.
FsResult OpenParent(FileSystem& fileSystem, const QString& root, const QByteArray& parent,
                    Folder* folder) {
    Folder current;
    FsResult opened = fileSystem.OpenFolder(EncodeName(root), &current);
    if (!opened.ok()) return opened;
    for (const QByteArray& name : parent.split('/')) {
        if (name.isEmpty()) continue;
        Folder next;
        opened = fileSystem.OpenSubfolder(current, name, &next);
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

}  // namespace

QString JournalFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path is ignored, as for every XDG base directory.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/nomtide");
}

RunJournal::RunJournal(QString path, std::unique_ptr<JournalFile> file)
    : path_(std::move(path)), file_(std::move(file)) {
    sinceSync_.start();
}

std::unique_ptr<RunJournal> RunJournal::Begin(const QString& folder, QString* error) {
    const QString journals = JournalFolder();
    if (!QDir().mkpath(journals)) {
        *error = QStringLiteral("%1: cannot be made").arg(journals);
        return nullptr;
    }
    const QStringList existing = JournalPaths();
    qint64 number = existing.isEmpty() ? 1 : JournalNumber(existing.last()) + 1;
    std::unique_ptr<JournalFile> file;
    QString path;
    for (int attempt = 0;; ++attempt, ++number) {
        path = journals + QStringLiteral("/%1").arg(number, 10, 10, QChar(u'0')) + kSuffix;
        const FsResult created = CreateJournalFile(QFile::encodeName(path), &file);
        if (created.ok()) break;
        // Another run took the number in the meantime.
        if (created.status != FsStatus::Exists || attempt == 100) {
            *error = path + QStringLiteral(": ") + created.message;
            return nullptr;
        }
    }
    std::unique_ptr<RunJournal> journal(new RunJournal(path, std::move(file)));
    journal->buffer_ =
        kHeader + "folder\t" + Escaped(QFile::encodeName(AbsoluteFolder(folder))) + '\n';
    // Not forced to the disk yet: that would wait for everything the system has still
    // to write, and a power cut in the first quarter second loses no more without it
    // than one later in the run does.
    const FsResult written = journal->Write(Reach::File);
    if (!written.ok()) {
        *error = path + QStringLiteral(": ") + written.message;
        return nullptr;
    }
    const QStringList all = JournalPaths();
    for (qsizetype i = 0; i + kJournalsKept < all.size(); ++i) {
        if (!IsJournalFileLocked(QFile::encodeName(all[i]))) QFile::remove(all[i]);
    }
    return journal;
}

FsResult RunJournal::Write(Reach reach) {
    FsResult result = file_->Append(buffer_);
    buffer_.resize(0);  // keeps its capacity
    if (result.ok() && reach != Reach::File) {
        result = reach == Reach::Disk ? file_->Sync() : file_->SyncInBackground();
        sinceSync_.restart();
    }
    if (!result.ok() && failure_.ok()) failure_ = result;
    return result;
}

FsResult RunJournal::RenameStarting(const QString& parent, const QByteArray& oldName,
                                    const QByteArray& newName, bool folder) {
    // No rename goes unrecorded: once the journal has failed, none is attempted.
    if (!failure_.ok()) return failure_;
    // The end of the previous rename and the start of this one go out together, after
    // the folder when it is not that of the rename before.
    if (parent != lastParent_ || !parentWritten_) {
        lastParent_ = parent;
        parentWritten_ = true;
        buffer_.append("P\t");
        AppendEscaped(buffer_, EncodeName(parent));
        buffer_.append('\n');
    }
    buffer_.append(folder ? "R\td\t" : "R\tf\t");
    AppendEscaped(buffer_, oldName);
    buffer_.append('\t');
    AppendEscaped(buffer_, newName);
    buffer_.append('\n');
    return Write(sinceSync_.elapsed() >= kSyncInterval ? Reach::DiskInBackground : Reach::File);
}

void RunJournal::TemporaryNameChosen(const QByteArray& temporary) {
    // Once the entry is under this name only the journal knows what it was.
    buffer_.append("T\t").append(Escaped(temporary)).append('\n');
    temporaryNamed_ = true;
    Write(Reach::Disk);
}

void RunJournal::RenameFinished(const RenameResult& result) {
    buffer_.append("D\t").append(StateField(StateAfter(result))).append('\n');
}

FsResult RunJournal::Finish() {
    // A run that never went through a temporary name says so at its end, where the
    // search for held entries reads it without reading the rest.
    if (!temporaryNamed_) buffer_.append(kNoTemporaryNames);
    buffer_.append("finished\n");
    const FsResult result = Write(Reach::Disk);
    file_.reset();
    return result;
}

namespace {

// The whole records of the journal file at Path: what a crash leaves after the last of
// them is cut off. Null when the file cannot be read or is not a journal.
QByteArray JournalRecords(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray content = file.readAll();
    if (!content.startsWith(kHeader) && !content.startsWith(kHeaderVersion1)) return {};
    // What a crash leaves: zeros after the records, the last of them perhaps cut short.
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0) content.truncate(zero);
    content.truncate(content.lastIndexOf('\n') + 1);
    return content;
}

// Whether the records of the journal file at Path hold one of Patterns. The file is
// read a block at a time into one buffer: a journal can be large, and fresh memory for
// all of it costs more than reading it.
bool JournalMentions(const QString& path, std::initializer_list<QByteArrayView> patterns) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    qsizetype overlap = 0;
    for (const QByteArrayView pattern : patterns) overlap = std::max(overlap, pattern.size() - 1);
    constexpr qsizetype kBlock = 256 * 1024;
    QByteArray buffer(kBlock + overlap, Qt::Uninitialized);
    qsizetype kept = 0;  // the end of the last block, where a pattern may begin
    for (;;) {
        const qint64 read = file.read(buffer.data() + kept, kBlock);
        if (read <= 0) return false;
        QByteArrayView block(buffer.constData(), kept + read);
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
bool JournalEndsWith(const QString& path, std::initializer_list<QByteArrayView> endings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    qsizetype longest = 0;
    for (const QByteArrayView ending : endings) longest = std::max(longest, ending.size());
    if (!file.seek(std::max<qint64>(file.size() - longest, 0))) return false;
    const QByteArray tail = file.read(longest);
    return std::any_of(endings.begin(), endings.end(),
                       [&tail](QByteArrayView ending) { return tail.endsWith(ending); });
}

std::optional<Journal> ParseJournal(const QString& path, const QByteArray& content) {
    if (content.isNull()) return std::nullopt;
    Journal journal;
    journal.path = path;
    journal.length = content.size();
    // Renames in one folder follow each other: they share one copy of its path.
    QByteArrayView lastParentField;
    QByteArray lastParent;
    QByteArray folderNamed;  // by the last P record
    const QByteArrayView records = QByteArrayView(content).sliced(kHeader.size());
    for (qsizetype start = 0, end; (end = records.indexOf('\n', start)) >= 0; start = end + 1) {
        const QVarLengthArray<QByteArrayView, 6> fields =
            Fields(records.sliced(start, end - start));
        const QByteArrayView kind = fields[0];
        if (kind == "folder" && fields.size() == 2) {
            journal.folder = QFile::decodeName(Unescaped(fields[1]));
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
        } else if (kind == "T" && fields.size() == 2 && !journal.renames.empty()) {
            journal.renames.back().temporary = Unescaped(fields[1]);
        } else if (kind == "D" && fields.size() == 2 && !journal.renames.empty()) {
            journal.renames.back().state = StateOf(fields[1]);
        } else if (kind == "U" && fields.size() == 3) {
            const std::size_t index = fields[1].toULongLong();
            if (index < journal.renames.size())
                journal.renames[index].undoTemporary = Unescaped(fields[2]);
        } else if (kind == "finished") {
            journal.finished = true;
        } else if (kind == "undone") {
            journal.undone = true;
        }
    }
    if (journal.folder.isEmpty()) return std::nullopt;
    return journal;
}

}  // namespace

std::optional<Journal> ReadJournal(const QString& path) {
    return ParseJournal(path, JournalRecords(path));
}

QStringList JournalPaths() {
    const QDir folder(JournalFolder());
    QStringList paths;
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        if (JournalNumber(name) > 0) paths.append(folder.filePath(name));
    }
    return paths;
}

std::optional<Journal> LastJournal() {
    const QStringList paths = JournalPaths();
    if (paths.isEmpty()) return std::nullopt;
    return ReadJournal(paths.last());
}

bool JournalInUse(const Journal& journal) {
    return IsJournalFileLocked(QFile::encodeName(journal.path));
}

bool IsInterrupted(const Journal& journal) {
    return !journal.finished && !journal.undone && !JournalInUse(journal);
}

std::optional<Journal> InterruptedLastJournal() {
    const QStringList paths = JournalPaths();
    if (paths.isEmpty()) return std::nullopt;
    // A run that finished, or was undone, wrote that last; anything else is read through.
    if (JournalEndsWith(paths.last(), {"\nfinished\n", "\nundone\n"})) return std::nullopt;
    std::optional<Journal> journal = ReadJournal(paths.last());
    if (!journal || !IsInterrupted(*journal)) return std::nullopt;
    return journal;
}

QStringList HeldTemporaryPaths() {
    QStringList held;
    for (const QString& path : JournalPaths()) {
        // Only a journal with a temporary name in it can hold an entry.
        if (JournalEndsWith(path, {"\n" + kNoTemporaryNames + "finished\n"})) continue;
        if (!JournalMentions(path, {"\nT\t", "\nU\t"})) continue;
        const std::optional<Journal> journal = ReadJournal(path);
        if (!journal || journal->undone) continue;
        for (std::size_t i = 0; i < journal->renames.size(); ++i) {
            const JournalRename& rename = journal->renames[i];
            // An undo cut short: the later renames are undone, the folders named as then.
            if (!rename.undoTemporary.isEmpty()) {
                held.append(
                    QDir::cleanPath(journal->folder + u'/' +
                                    QFile::decodeName(rename.parent + rename.undoTemporary)));
            }
            if (rename.temporary.isEmpty() ||
                (rename.state != JournalState::Unknown && rename.state != JournalState::Temporary))
                continue;
            held.append(
                QDir::cleanPath(journal->folder + u'/' +
                                QFile::decodeName(ParentAfterRun(*journal, i) + rename.temporary)));
        }
    }
    return held;
}

namespace {

// Adds each temporary name an undo goes through to the journal, forced to the disk,
// before the entry is moved to it.
class UndoRecorder : public TemporaryNameObserver {
  public:
    explicit UndoRecorder(JournalFile& file) : file_(file) {}
    void TemporaryNameChosen(const QByteArray& temporary) override {
        if (file_
                .Append("U\t" + QByteArray::number(static_cast<qulonglong>(index)) + '\t' +
                        Escaped(temporary) + '\n')
                .ok())
            file_.Sync();
    }
    std::size_t index = 0;

  private:
    JournalFile& file_;
};

}  // namespace

RunReport UndoJournal(const Journal& journal, FileSystem& fileSystem, RunListener* listener) {
    RunReport report;
    std::unique_ptr<JournalFile> file;
    const FsResult opened = OpenJournalFile(QFile::encodeName(journal.path), journal.length, &file);
    if (!opened.ok()) {
        report.failures.push_back({journal.path, FailureCode::SystemError, opened.message, {}});
        return report;
    }
    UndoRecorder recorder(*file);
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
        Folder folder;
        const FsResult opened = OpenParent(fileSystem, journal.folder, rename.parent, &folder);
        if (!opened.ok()) {
            report.failures.push_back({parentPath + NameForDisplay(rename.newName) + end,
                                       FailureCode::Vanished,
                                       opened.message,
                                       {}});
            continue;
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
            RenameInFolder(fileSystem, folder, fileSystem.TraitsOf(folder), current, rename.oldName,
                           rename.folder, &recorder);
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
    }
    file->Append("undone\n");
    file->Sync();
    return report;
}
