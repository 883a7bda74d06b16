// SPDX-License-Identifier: GPL-3.0-or-later
// The undo of a run, replayed from its journal with the same safe rename, and the
// finishing of the moves a kill left between a file's two names.
#include "core/journal/journal.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include <QDir>

#include "core/journal/journal_records.h"
#include "core/text/names.h"
#include "core/text/numeric.h"

using namespace journal_records;

namespace {

// Opens the chosen folder of Journal once: the folder at its path, when it is the folder
// the run worked in (where the journal says which that was); NotFound otherwise. Where the
// journal does not say, only a folder reached without following a link is taken:
// NotFolder otherwise.
FsResult OpenRoot(FileSystem& fileSystem, const Journal& journal, Folder* root) {
    if (!journal.folderIdentity)
        return fileSystem.OpenFolderNoFollow(EncodeName(journal.folder), root);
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

// The name that taking away what Step left in Folder removes; empty where nothing is left
// there that can be shown to be the step's own. A second name goes only while both names
// are of one file with as many names as the journal recorded once it was linked; a
// placeholder only while the entry to be renamed over it is still there beside it, and it
// is still an empty folder, or an empty file of one name.
QByteArray LeftByStep(FileSystem& fileSystem, const Folder& folder, const JournalStep& step) {
    QList<QByteArray> names;
    if (!fileSystem.ListNames(folder, &names).ok() || !names.contains(step.from) ||
        !names.contains(step.to))
        return {};
    EntryStatus from;
    EntryStatus to;
    if (!fileSystem.StatusOfEntry(folder, step.from, &from).ok() ||
        !fileSystem.StatusOfEntry(folder, step.to, &to).ok())
        return {};
    if (step.kind == JournalStep::Kind::SecondName) {
        if (from.identity != to.identity || to.kind == EntryKind::Folder || to.links != step.links)
            return {};
        return step.from;
    }
    if (from.identity == to.identity) return {};
    if (!step.folder)
        return to.kind == EntryKind::File && to.size == 0 && to.links == 1 ? step.to : QByteArray();
    if (to.kind != EntryKind::Folder) return {};
    Folder placeholder;
    QList<QByteArray> inside;
    if (!fileSystem.OpenSubfolder(folder, step.to, &placeholder).ok() ||
        !fileSystem.ListNames(placeholder, &inside).ok() || !inside.isEmpty())
        return {};
    return step.to;
}

// Takes away what Step left in Folder (LeftByStep). A folder is removed only while it is
// empty, whatever entered it since it was looked at.
void TakeAwayStep(FileSystem& fileSystem, const Folder& folder, const JournalStep& step) {
    const QByteArray name = LeftByStep(fileSystem, folder, step);
    if (name.isEmpty()) return;
    if (step.kind == JournalStep::Kind::Placeholder && step.folder)
        (void)fileSystem.RemoveFolder(folder, name);
    else
        (void)fileSystem.Unlink(folder, name);
}

// Whether an entry the undo could not give back is still in Folder under one of Names
// (those of its route), for the next undo to give back. Where none of them is there, the
// entry was deleted or moved away since (by the user, or a rename of the undo's own that
// the file system lost it in): no undo can give it a name back, and the run counts as
// undone without it. A folder that cannot be listed is taken to hold it.
bool StillThere(FileSystem& fileSystem, const Folder& folder,
                std::initializer_list<QByteArrayView> names) {
    QList<QByteArray> listed;
    if (!fileSystem.ListNames(folder, &listed).ok()) return true;
    return std::any_of(names.begin(), names.end(), [&listed](QByteArrayView name) {
        return !name.isEmpty() && listed.contains(name);
    });
}

// The record that marks Journal partly undone, with the renames Left still to give back.
QByteArray PartlyUndoneRecord(std::vector<std::size_t> left, int version) {
    std::sort(left.begin(), left.end());
    QByteArray record = kPartlyUndone + '\t';
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (i > 0) record.append(',');
        record.append(QByteArray::number(static_cast<qulonglong>(left[i])));
    }
    return RecordLine(record, version);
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
    FsResult PlaceholderMaking(const QByteArray& from, const QByteArray& to, bool folder) override {
        QByteArray fields = folder ? "d\t" : "f\t";
        AppendEscaped(fields, from);
        fields.append('\t');
        AppendEscaped(fields, to);
        return Step("M", fields);
    }
    FsResult SecondNameMaking(const QByteArray& from, const QByteArray& to,
                              quint64 links) override {
        QByteArray fields;
        AppendEscaped(fields, from);
        fields.append('\t');
        AppendEscaped(fields, to);
        fields.append('\t').append(QByteArray::number(links));
        return Step("L", fields);
    }
    std::size_t index = 0;
    FsResult failure;

  private:
    // Adds the step of Kind with Fields, forced to the disk, for the rename at index.
    FsResult Step(const char* kind, const QByteArray& fields) {
        if (!failure.ok()) return failure;
        QByteArray record =
            kind + ('\t' + QByteArray::number(static_cast<qulonglong>(index))) + '\t' + fields;
        EndRecord(record, 0, version_);
        failure = file_.Append(record);
        if (failure.ok()) failure = file_.Sync();
        return failure;
    }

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
    // The renames it could not give back, newest first, for the next undo. An entry that no
    // longer has any of its names (StillThere) is not among them, nor is one whose folder
    // is gone (deleted or moved away since), unless it is below a folder of the run still
    // to give back, under which the next undo reaches it again. The chosen folder found to
    // be another one keeps every name for the next undo.
    std::vector<std::size_t> left;
    std::vector<QByteArray> foldersLeft;  // their paths under their old names, with "/"
    const auto leave = [&journal, &left, &foldersLeft, &report](std::size_t index) {
        const JournalRename& rename = journal.renames[index];
        left.push_back(index);
        ++report.notGivenBack;
        if (rename.folder) foldersLeft.push_back(rename.parent + rename.oldName + '/');
    };
    const auto belowFolderLeft = [&foldersLeft](const QByteArray& parent) {
        return std::any_of(
            foldersLeft.begin(), foldersLeft.end(),
            [&parent](const QByteArray& folder) { return parent.startsWith(folder); });
    };
    const bool rootReplaced = [&] {
        Folder found;
        return rootOpened.status == FsStatus::NotFound &&
               fileSystem.OpenFolder(EncodeName(journal.folder), &found).ok();
    }();
    for (std::size_t index = journal.renames.size(); index-- > 0;) {
        const JournalRename& rename = journal.renames[index];
        recorder.index = index;
        if (listener != nullptr) {
            if (listener->StopRequested()) {
                // Marked partly undone, not undone: the next undo takes up the rest.
                report.stopped = true;
                for (std::size_t i = 0; i <= index; ++i) {
                    if (!ToGiveBack(journal.renames[i])) continue;
                    ++report.left;
                    left.push_back(i);
                }
                break;
            }
            const int done = last - static_cast<int>(index);
            listener->EntryStarted(done, last, static_cast<int>(ScaledRound(done, last, 100)));
        }
        if (!ToGiveBack(rename)) continue;
        const QString end = rename.folder ? QStringLiteral("/") : QString();
        const QString parentPath = root + NameForDisplay(rename.parent);
        // Below a folder that did not get its old name back, the path of the entry's folder
        // names another folder or none: the entry waits for the next undo, which gives the
        // folder back first.
        if (belowFolderLeft(rename.parent)) {
            report.failures.push_back(
                {parentPath + NameForDisplay(rename.newName) + end, FailureCode::Vanished, {}, {}});
            leave(index);
            continue;
        }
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
            if (rootReplaced || opened.status != FsStatus::NotFound) leave(index);
            continue;
        }
        const Folder& folder = here->folder;
        if (journal.step && journal.step->index == index) {
            TakeAwayStep(fileSystem, folder, *journal.step);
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
                if (StillThere(fileSystem, folder,
                               {current, rename.newName, rename.oldName, rename.temporary,
                                rename.undoTemporary, result.holder}))
                    leave(index);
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
    // A stop with nothing left to give back leaves the journal as it was.
    if (report.stopped && left.empty()) return report;
    FsResult undone = file->Append(left.empty() ? RecordLine("undone", journal.version)
                                                : PartlyUndoneRecord(left, journal.version));
    if (undone.ok()) undone = file->Sync();
    if (!undone.ok()) journalFailed(undone);
    return report;
}

namespace {

// Calls Visit(folder, path of the folder, step) for the step a kill may have cut short
// (Journal::step) of each journal held for undo, in the folder it was made in; the folder's
// path is absolute, with its final separator. Journals that could lead outside their
// folder, whose folder is another now, or that do not say which folder they worked in, are
// passed over: those are left to their undo, whose question names the folder.
template <typename Visit>
void ForEachCutStep(FileSystem& fileSystem, JournalStore& store, const Environment& environment,
                    Visit visit) {
    for (const QString& path : JournalPaths(store, environment)) {
        if (!HeldForUndoAt(store, path)) continue;
        const std::optional<Journal> journal = ReadJournal(path, store);
        if (!journal || journal->untrusted || !journal->step || !journal->folderIdentity) continue;
        Folder root;
        if (!OpenRoot(fileSystem, *journal, &root).ok()) continue;
        // The run's step is of its last rename; an undo's, of a rename whose later ones it
        // had undone: either is made in the folder as the rename named it.
        const QByteArray& parent = journal->renames[journal->step->index].parent;
        Folder folder;
        if (OpenParent(fileSystem, root, parent, &folder).ok())
            visit(folder, journal->folder + u'/' + NameForDisplay(parent), *journal->step);
    }
}

}  // namespace

QStringList SecondNamesToFinish(FileSystem& fileSystem, JournalStore& store,
                                const Environment& environment) {
    QStringList paths;
    ForEachCutStep(fileSystem, store, environment,
                   [&](const Folder& folder, const QString& folderPath, const JournalStep& step) {
                       const QByteArray name = LeftByStep(fileSystem, folder, step);
                       if (!name.isEmpty())
                           paths.append(QDir::cleanPath(folderPath + NameForDisplay(name)));
                   });
    return paths;
}

void FinishSecondNames(FileSystem& fileSystem, JournalStore& store,
                       const Environment& environment) {
    ForEachCutStep(fileSystem, store, environment,
                   [&fileSystem](const Folder& folder, const QString&, const JournalStep& step) {
                       TakeAwayStep(fileSystem, folder, step);
                   });
}

int RenamedByRun(const Journal& journal, FileSystem& fileSystem) {
    int renamed = 0;
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < journal.renames.size(); ++i) {
        if (journal.renames[i].state == JournalState::New) ++renamed;
        if (journal.renames[i].state == JournalState::Unknown) unknown.push_back(i);
    }
    // After an undo the disk no longer shows where the run left an entry.
    if (unknown.empty() || journal.undone || journal.partlyUndone || journal.untrusted)
        return renamed;
    Folder root;
    if (!OpenRoot(fileSystem, journal, &root).ok()) return renamed;
    for (const std::size_t i : unknown) {
        const JournalRename& rename = journal.renames[i];
        Folder folder;
        QList<QByteArray> names;
        if (!OpenParent(fileSystem, root, ParentAfterRun(journal, i), &folder).ok() ||
            !fileSystem.ListNames(folder, &names).ok())
            continue;
        // As the undo reads it: under the new name alone, not under the old or the temporary.
        if (names.contains(rename.newName) && !names.contains(rename.oldName) &&
            (rename.temporary.isEmpty() || !names.contains(rename.temporary)))
            ++renamed;
    }
    return renamed;
}
