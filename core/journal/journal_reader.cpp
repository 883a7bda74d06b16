// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and reading the kept journals, and telling how each run stands.
#include "core/journal/journal.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include <QDir>

#include "core/journal/journal_records.h"
#include "core/text/names.h"
#include "core/text/numeric.h"

using namespace journal_records;

namespace {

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

// Whether Text holds Pattern (not empty). The search goes from one occurrence of the
// pattern's second byte to the next: in the records looked for ("\nT\t") that is a
// letter, which stands far more rarely in a journal than the line end before it, on
// which a plain search stops at every record.
bool Holds(std::string_view text, std::string_view pattern) {
    const std::size_t key = pattern.size() > 1 ? 1 : 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data() + key; at < end;) {
        const auto* found = static_cast<const char*>(
            std::memchr(at, pattern[key], static_cast<std::size_t>(end - at)));
        if (found == nullptr) return false;
        const char* start = found - key;
        if (static_cast<std::size_t>(end - start) >= pattern.size() &&
            std::memcmp(start, pattern.data(), pattern.size()) == 0)
            return true;
        at = found + 1;
    }
    return false;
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
        const std::string_view text(block.constData(), static_cast<std::size_t>(block.size()));
        for (const QByteArrayView pattern : patterns) {
            if (Holds(text, std::string_view(pattern.constData(),
                                             static_cast<std::size_t>(pattern.size()))))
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

// Whether the journal file at Path is of a run that finished and holds no entry: a run
// that finished holds one only where a temporary name is recorded, or an undo of it was
// cut short in a step. Read no further than needed.
bool FinishedHoldingNothing(JournalStore& store, const QString& path) {
    return JournalEndsWith(store, path, {EndingsOf(3).finished, EndingsOf(2).finished}) &&
           !MayHoldTemporaryNames(store, path) && !JournalMentions(store, path, {"\nM\t", "\nL\t"});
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

// Marks given back every rename of Journal but those whose indices Left lists (a
// partly-undone record's field), and Journal partly undone; false, marking nothing, when
// Left is not a list of indices of its renames.
bool MarkGivenBack(QByteArrayView left, Journal& journal) {
    std::vector<bool> stillToGiveBack(journal.renames.size());
    if (!left.isEmpty()) {
        for (qsizetype start = 0; start <= left.size();) {
            qsizetype comma = left.indexOf(',', start);
            if (comma < 0) comma = left.size();
            bool number = false;
            const std::size_t index = left.sliced(start, comma - start).toULongLong(&number);
            if (!number || index >= journal.renames.size()) return false;
            stillToGiveBack[index] = true;
            start = comma + 1;
        }
    }
    for (std::size_t i = 0; i < journal.renames.size(); ++i) {
        JournalRename& rename = journal.renames[i];
        if (stillToGiveBack[i]) continue;
        rename.givenBack = true;
        rename.undoTemporary.clear();  // the undo went through it to the old name
    }
    journal.partlyUndone = true;
    return true;
}

// Reads the M or L record of Fields into Journal's step: the run's ("M", folder or file,
// from, to; "L", from, to, links), of the last rename, or an undo's, which names its
// rename's index first.
void ReadStep(QByteArrayView kind, const QVarLengthArray<QByteArrayView, 6>& fields,
              Journal& journal) {
    const bool placeholder = kind == "M";
    const qsizetype runFields = 4;
    const bool undo = fields.size() == runFields + 1;
    if (fields.size() != runFields && !undo) {
        journal.untrusted = true;
        return;
    }
    JournalStep step;
    qsizetype at = 1;
    if (undo) {
        bool number = false;
        step.index = fields[at++].toULongLong(&number);
        if (!number || step.index >= journal.renames.size()) {
            journal.untrusted = true;
            return;
        }
    } else if (journal.renames.empty()) {
        journal.untrusted = true;  // no rename to go with
        return;
    } else {
        step.index = journal.renames.size() - 1;
    }
    step.undo = undo;
    step.kind = placeholder ? JournalStep::Kind::Placeholder : JournalStep::Kind::SecondName;
    if (placeholder) {
        if (fields[at] != "d" && fields[at] != "f") journal.untrusted = true;
        step.folder = fields[at++] == "d";
    }
    step.from = Unescaped(fields[at++]);
    step.to = Unescaped(fields[at++]);
    if (!placeholder) {
        bool number = false;
        step.links = fields[at].toULongLong(&number);
        if (!number || step.links < 2) journal.untrusted = true;
    }
    journal.step = std::move(step);
}

// The journal of the whole lines Content (its header included) of Version. Its names are
// read in place: each that needs no unescaping stays in Content, which the journal keeps,
// and the separator after it becomes its terminating NUL, so that a journal of a million
// renames costs no memory for each name of its own.
std::optional<Journal> ParseJournal(const QString& path, QByteArray content, int version,
                                    bool damaged) {
    Journal journal;
    journal.path = path;
    journal.version = version;
    journal.damaged = damaged;
    char* const bytes = content.data();  // the one copy, written to in place
    const auto name = [bytes](QByteArrayView field) {
        if (field.contains('%')) return Unescaped(field);
        bytes[field.constData() + field.size() - bytes] = '\0';
        return QByteArray::fromRawData(field.constData(), field.size());
    };
    journal.renames.reserve(static_cast<std::size_t>(content.count("\nR\t")));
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
        } else if (kind == "part" && fields.size() == 2) {
            journal.part = PartOf(fields[1]);
        } else if (kind == "P" && fields.size() == 2) {
            folderNamed = Unescaped(fields[1]);
        } else if (kind == "R" && fields.size() == 4) {
            journal.renames.push_back({.folder = fields[1] == "d",
                                       .parent = folderNamed,
                                       .oldName = name(fields[2]),
                                       .newName = name(fields[3])});
        } else if (kind == "R" && fields.size() == 5) {
            if (fields[2] != lastParentField || lastParentField.isNull()) {
                lastParentField = fields[2];
                lastParent = Unescaped(fields[2]);
            }
            journal.renames.push_back({.folder = fields[1] == "d",
                                       .parent = lastParent,
                                       .oldName = name(fields[3]),
                                       .newName = name(fields[4])});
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
            // The rename has ended, and every step of it with it.
            if (journal.step && !journal.step->undo) journal.step.reset();
        } else if (kind == "M" || kind == "L") {
            ReadStep(kind, fields, journal);
        } else if (kind == "U" && fields.size() == 3) {
            bool number = false;
            const std::size_t index = fields[1].toULongLong(&number);
            if (!number || index >= journal.renames.size())
                journal.untrusted = true;
            else
                journal.renames[index].undoTemporary = Unescaped(fields[2]);
            // The undo has gone on to an earlier rename: the steps of later ones ended.
            if (journal.step && journal.step->index > index) journal.step.reset();
        } else if (kind == kStopped) {
            journal.stopped = true;
        } else if (kind == kPartlyUndone && fields.size() == 2) {
            if (!MarkGivenBack(fields[1], journal)) journal.untrusted = true;
            journal.step.reset();  // the undo that wrote it ended
        } else if (kind == "finished") {
            journal.finished = true;
        } else if (kind == "undone") {
            journal.undone = true;
            journal.step.reset();
        }
    }
    journal.length = headerSize + start;
    journal.names = std::make_shared<const QByteArray>(std::move(content));
    journal.partlyUndone = journal.partlyUndone && !journal.undone;
    if (journal.folder.isEmpty()) return std::nullopt;
    journal.untrusted = journal.untrusted || !IsChosenFolder(journal.folder);
    for (const JournalRename& rename : journal.renames) {
        if (!IsParentBelow(rename.parent) || !IsSingleName(rename.oldName) ||
            !IsSingleName(rename.newName) ||
            (!rename.temporary.isEmpty() && !IsSingleName(rename.temporary)) ||
            (!rename.undoTemporary.isEmpty() && !IsSingleName(rename.undoTemporary)))
            journal.untrusted = true;
    }
    if (journal.step && (!IsSingleName(journal.step->from) || !IsSingleName(journal.step->to) ||
                         journal.step->from == journal.step->to))
        journal.untrusted = true;
    return journal;
}

}  // namespace

std::optional<Journal> ReadJournal(const QString& path, JournalStore& store) {
    QByteArray content;
    int version = 0;
    bool damaged = false;
    if (!ReadRecords(store, path, &content, &version, &damaged)) return std::nullopt;
    return ParseJournal(path, std::move(content), version, damaged);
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
        if (rename.givenBack) continue;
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
    return !journal.undone && (journal.partlyUndone || IsInterrupted(journal, store) ||
                               journal.step.has_value() || !TemporaryPathsOf(journal).isEmpty());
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
        // Read whole only when it may be held: a large journal's renames are most of the
        // undo's memory.
        if (FinishedHoldingNothing(store, paths[i])) break;
        std::optional<Journal> journal = ReadJournal(paths[i], store);
        if (!journal || journal->undone) continue;
        if (!IsHeldForUndo(*journal, store)) break;
        held.push_back(std::move(*journal));
    }
    return held;
}

namespace journal_records {

// Where the parent of rename Index is on disk after the later folder renames of the
// run that the journal knows ended under their new names.
QByteArray ParentAfterRun(const Journal& journal, std::size_t index) {
    QByteArray parent = journal.renames[index].parent;
    for (std::size_t j = index + 1; j < journal.renames.size(); ++j) {
        const JournalRename& later = journal.renames[j];
        // A folder given back is under the name it had at the rename again.
        if (!later.folder || later.state != JournalState::New || later.givenBack) continue;
        const QByteArray before = later.parent + later.oldName + '/';
        if (parent.startsWith(before))
            parent = later.parent + later.newName + '/' + parent.mid(before.size());
    }
    return parent;
}

bool HeldForUndoAt(JournalStore& store, const QString& path) {
    if (EndsUndone(store, path) || FinishedHoldingNothing(store, path)) return false;
    const std::optional<Journal> journal = ReadJournal(path, store);
    return journal && IsHeldForUndo(*journal, store);
}

}  // namespace journal_records
