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
