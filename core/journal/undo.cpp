// SPDX-License-Identifier: GPL-3.0-or-later
// The undo of a run, replayed from its journal with the same safe rename, and the
// finishing of the moves a kill left between a file's two names.
#include "core/journal/journal.h"

#include <algorithm>
#include <optional>

#include <QDir>

#include "core/journal/journal_records.h"
#include "core/text/names.h"
#include "core/text/numeric.h"

using namespace journal_records;

namespace {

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

// The names in Folder that a run or an undo left to a file beside a later name of Rename's
// route, between the two steps of a move by a second name: finishing the move removes
// them, and the file keeps only the later one. The
// route is the run's (old name, temporary name, new name) or, where an undo of it began,
// the undo's (from where the run left it, through the undo's temporary name, to the old
// name). Only names listed exactly, of one and the same file, are taken for such.
QList<QByteArray> SecondNamesIn(FileSystem& fileSystem, const Folder& folder,
                                const JournalRename& rename) {
    QList<QByteArray> route =
        rename.undoTemporary.isEmpty()
            ? QList<QByteArray>{rename.oldName, rename.temporary, rename.newName}
            : QList<QByteArray>{rename.temporary, rename.newName, rename.undoTemporary,
                                rename.oldName};
    route.removeAll(QByteArray());
    QList<QByteArray> second;
    QList<QByteArray> names;
    if (!fileSystem.ListNames(folder, &names).ok()) return second;
    qsizetype last = route.size();
    while (last-- > 0 && !names.contains(route[last])) {
    }
    FolderIdentity kept;
    if (last <= 0 || !fileSystem.IdentityOfEntry(folder, route[last], &kept).ok()) return second;
    for (qsizetype i = 0; i < last; ++i) {
        FolderIdentity other;
        if (names.contains(route[i]) && fileSystem.IdentityOfEntry(folder, route[i], &other).ok() &&
            other == kept)
            second.append(route[i]);
    }
    return second;
}

// Finishes the moves by a second name of Rename in Folder (SecondNamesIn).
void DropSecondNames(FileSystem& fileSystem, const Folder& folder, const JournalRename& rename) {
    for (const QByteArray& name : SecondNamesIn(fileSystem, folder, rename))
        (void)fileSystem.Unlink(folder, name);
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
                report.left = static_cast<int>(std::count_if(
                    journal.renames.begin(),
                    journal.renames.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                    [](const JournalRename& left) {
                        return left.state != JournalState::Old && left.state != JournalState::Gone;
                    }));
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

namespace {

// Calls Visit(folder, path of the folder, rename) for each rename of the journals held for
// undo that may hold a second name (MayHoldSecondName), in the folder that holds the entry
// now; the folder's path is absolute, with its final separator. Journals that could lead
// outside their folder, or whose folder is another now, are passed over.
template <typename Visit>
void ForEachInterruptedMove(FileSystem& fileSystem, JournalStore& store,
                            const Environment& environment, Visit visit) {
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
                visit(folder, journal->folder + u'/' + NameForDisplay(parent), rename);
        }
    }
}

}  // namespace

QStringList SecondNamesToFinish(FileSystem& fileSystem, JournalStore& store,
                                const Environment& environment) {
    QStringList paths;
    ForEachInterruptedMove(
        fileSystem, store, environment,
        [&](const Folder& folder, const QString& folderPath, const JournalRename& rename) {
            for (const QByteArray& name : SecondNamesIn(fileSystem, folder, rename))
                paths.append(QDir::cleanPath(folderPath + NameForDisplay(name)));
        });
    return paths;
}

void FinishSecondNames(FileSystem& fileSystem, JournalStore& store,
                       const Environment& environment) {
    ForEachInterruptedMove(
        fileSystem, store, environment,
        [&fileSystem](const Folder& folder, const QString&, const JournalRename& rename) {
            DropSecondNames(fileSystem, folder, rename);
        });
}
