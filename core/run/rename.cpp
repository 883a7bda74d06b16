// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/rename.h"

#include <algorithm>
#include <atomic>

#include <QList>

#include "core/text/case_rules.h"
#include "core/text/names.h"
#include "core/text/text.h"

namespace {

RenameResult Failed(FailureCode code, const QString& systemText = {},
                    const QByteArray& holder = {}) {
    return {RenameOutcome::Failed, code, systemText, holder};
}

RenameResult Renamed() {
    return {RenameOutcome::Renamed, FailureCode::None, {}, {}};
}

// The failure that an operation's status stands for.
RenameResult FailedWith(const FsResult& result, const QByteArray& newName) {
    switch (result.status) {
        case FsStatus::NotFound:
            return Failed(FailureCode::Vanished);
        case FsStatus::Exists:
            return Failed(FailureCode::Taken, {}, newName);
        case FsStatus::NotFolder:
            return Failed(FailureCode::NotFolder);
        case FsStatus::NotSupported:
            return Failed(FailureCode::NoSafeRename);
        default:
            return Failed(FailureCode::SystemError, result.message);
    }
}

// The entry of Names other than Self whose name matches Wanted ignoring case; empty
// when there is none.
QByteArray OtherMatchIgnoringCase(const QList<QByteArray>& names, const QByteArray& self,
                                  const QByteArray& wanted) {
    const QString wantedText = NameForDisplay(wanted);
    const bool wantedAscii = IsAsciiName(wanted);
    const char16_t* upper = UpperCaseUnits();
    for (const QByteArray& name : names) {
        if (name == self) continue;
        // Two ASCII names are compared as they are, without decoding either.
        if (wantedAscii && IsAsciiName(name)) {
            if (name.size() == wanted.size() &&
                std::equal(name.begin(), name.end(), wanted.begin(), [upper](char x, char y) {
                    return upper[static_cast<unsigned char>(x)] ==
                           upper[static_cast<unsigned char>(y)];
                }))
                return name;
            continue;
        }
        QString text;
        if (DecodeName(name, &text) && EqualIgnoringCase(text, wantedText)) return name;
    }
    return {};
}

// A temporary name no entry of the process ProcessId has used: unique in the folder as
// long as no other program picks the same pattern.
QByteArray NextTemporaryName(qint64 processId) {
    static std::atomic<int> counter{0};
    return ".nomtide-" + QByteArray::number(processId) + '-' + QByteArray::number(++counter) +
           ".tmp";
}

// One request: the folder it works in and what is known of its file system.
class Request {
  public:
    Request(FileSystem& fileSystem, const Folder& folder, const FolderTraits& traits,
            TemporaryNameObserver* observer, const Environment& environment, FolderNames* names)
        : fs_(fileSystem),
          folder_(folder),
          traits_(traits),
          observer_(observer),
          environment_(environment),
          names_(names != nullptr ? *names : ownNames_) {}

    // Renames, and keeps the folder's names up to date with what became of it.
    RenameResult RenameKeepingNames(const QByteArray& oldName, const QByteArray& newName,
                                    bool mustBeFolder);

  private:
    RenameResult Rename(const QByteArray& oldName, const QByteArray& newName, bool mustBeFolder);
    bool SameEntry(const QByteArray& a, const QByteArray& b);
    // What the last step of a rename comes to: a change of case the driver refused is
    // tried again through a temporary name, another failure is checked on disk, and a
    // success is verified.
    RenameResult Concluded(const FsResult& renamed, const QByteArray& oldName,
                           const QByteArray& newName, bool caseOnly);
    RenameResult Verify(const QByteArray& oldName, const QByteArray& newName);
    RenameResult ThroughTemporary(const QByteArray& oldName, const QByteArray& newName,
                                  const RenameResult& firstFailure, bool file);
    RenameResult PutBack(const QByteArray& temporary, const QByteArray& oldName,
                         const RenameResult& failure, bool file);
    // Moves From to To by a route that never replaces an entry holding To; Refused says
    // that the system has already refused to do so in its rename.
    FsResult MoveWithoutReplacing(const QByteArray& from, const QByteArray& to, bool file,
                                  bool refused = false);
    FsResult LinkThenUnlink(const QByteArray& from, const QByteArray& to);
    RenameResult Checked(const RenameResult& failure, const QByteArray& oldName,
                         const QByteArray& newName, const QByteArray& temporary = {});

    RenameResult Removed(const QByteArray& oldName);
    // Whether the entry is a folder itself, not a link to one.
    bool IsFolder() const { return kind_ == EntryKind::Folder; }

    FileSystem& fs_;
    const Folder& folder_;
    const FolderTraits& traits_;
    TemporaryNameObserver* observer_;
    const Environment& environment_;
    FolderNames ownNames_;  // where the caller keeps none
    FolderNames& names_;
    bool emptyFolder_ = false;          // the entry is a folder seen empty before the rename
    EntryKind kind_ = EntryKind::File;  // what the entry is, where it was looked up
    bool linked_ = false;  // the last move was a second name and the removal of the first
};

RenameResult Request::Rename(const QByteArray& oldName, const QByteArray& newName,
                             bool mustBeFolder) {
    if (oldName == newName && !RefusedUnchanged(traits_, oldName))
        return {RenameOutcome::Unchanged, FailureCode::None, {}, {}};
    // Nothing is asked of a driver that damages what it renames, or whose names do not
    // show what would change.
    if (traits_.refusal != RenameRefusal::None) return Failed(RefusalCode(traits_));
    if (newName.size() > traits_.maxNameLength) return Failed(FailureCode::NameTooLong);
    if (mustBeFolder || traits_.losesFolderContents) {
        EntryKind kind = EntryKind::File;
        const FsResult looked = fs_.Lookup(folder_, oldName, &kind);
        if (!looked.ok()) return FailedWith(looked, newName);
        if (mustBeFolder && kind != EntryKind::Folder && kind != EntryKind::LinkToFolder)
            return Failed(FailureCode::NotFolder);
        kind_ = kind;
        if (!traits_.faithful && kind == EntryKind::Folder) {
            // Only an empty folder is safe to rename where the driver loses contents;
            // one that cannot be read counts as full. Elsewhere an empty folder is noted,
            // to be made again should the driver drop it.
            Folder entry;
            QList<QByteArray> names;
            emptyFolder_ = fs_.OpenSubfolder(folder_, oldName, &entry).ok() &&
                           fs_.ListNames(entry, &names).ok() && names.isEmpty();
            if (traits_.losesFolderContents && !emptyFolder_)
                return Failed(FailureCode::FolderContentsAtRisk);
        }
    }
    // Worked out only where it matters: on most file systems the first rename says all.
    const auto caseOnlyChange = [&] {
        return EqualIgnoringCase(NameForDisplay(oldName), NameForDisplay(newName));
    };
    if (!mustBeFolder && traits_.caseOnlyFileRenamesInTwoSteps && caseOnlyChange()) {
        EntryKind kind = EntryKind::File;
        if (fs_.Lookup(folder_, oldName, &kind).ok() && kind != EntryKind::Folder)
            return ThroughTemporary(oldName, newName, {}, true);
    }

    // Where names are found ignoring case, a change of case alone cannot take another
    // entry's name: none can hold a name that answers like the entry's own. With the
    // folder's names known to hold no other such entry, the system's rename changes the
    // case in place, without first asking for a refusal it would give anyway.
    if (traits_.ignoresCase && caseOnlyChange()) {
        if (!names_.Known()) {
            if (const FsResult listed = names_.Read(fs_, folder_); !listed.ok())
                return Failed(FailureCode::SystemError, listed.message);
        }
        if (names_.Contains(oldName) && !names_.Contains(newName) &&
            names_.OtherAnswering(oldName, newName).isEmpty()) {
            return Concluded(fs_.Rename(folder_, oldName, newName), oldName, newName, true);
        }
    }

    // Where the system was seen to lack the rename that refuses to replace, and the
    // folder to respect case, it is not asked again.
    const bool known = names_.lacksNoReplace && names_.respectsCase;
    FsResult renamed = known ? FsResult{FsStatus::NotSupported, {}}
                             : fs_.RenameNoReplace(folder_, oldName, newName);
    if (renamed.status == FsStatus::Exists || renamed.status == FsStatus::NotSupported) {
        const bool caseOnly = caseOnlyChange();
        // Decide from the folder's names whether the entry that answers to the new name
        // is another one, or the entry itself on a file system that ignores case. Names
        // kept from earlier renames are read again before they refuse anything.
        const auto read = [this]() { return names_.Read(fs_, folder_); };
        if (!names_.Known() || !names_.Contains(oldName) || names_.Contains(newName) ||
            !names_.OtherAnswering(oldName, newName).isEmpty()) {
            if (const FsResult listed = read(); !listed.ok())
                return Failed(FailureCode::SystemError, listed.message);
        }
        if (!names_.Contains(oldName)) return Failed(FailureCode::Vanished);
        if (names_.Contains(newName)) return Failed(FailureCode::Taken, {}, newName);
        // The system looks the new name up before it finds that it cannot refuse to
        // replace: only Exists says that an entry answered to it. A name that another
        // program creates after that is met by the route below, never replaced.
        const bool answers = renamed.status == FsStatus::Exists;
        const QByteArray other = names_.OtherAnswering(oldName, newName);
        if (answers && (!caseOnly || !other.isEmpty())) {
            return Failed(FailureCode::Taken, {}, other.isEmpty() ? newName : other);
        }
        // The entry that answers must be the entry itself: so it is where the file system
        // ignores case or the system says so; otherwise the folder is read afresh, and a
        // name taken since the names were read is refused.
        if (answers && !traits_.ignoresCase) names_.ignoresCase = SameEntry(oldName, newName);
        if (answers && !traits_.ignoresCase && !names_.ignoresCase) {
            if (const FsResult listed = read(); !listed.ok())
                return Failed(FailureCode::SystemError, listed.message);
            if (!names_.Contains(oldName)) return Failed(FailureCode::Vanished);
            if (names_.Contains(newName)) return Failed(FailureCode::Taken, {}, newName);
            const QByteArray holder = names_.OtherAnswering(oldName, newName);
            if (!holder.isEmpty()) return Failed(FailureCode::Taken, {}, holder);
        }
        if (answers) {
            // The entry itself answers to its new spelling: the folder ignores case, so no
            // other entry can come to hold a name that answers to this one's, and the
            // system's own rename changes the case in place.
            renamed = fs_.Rename(folder_, oldName, newName);
        } else {
            // The system found no entry that answers to the new spelling: where it is one
            // of case only, the folder respects case.
            names_.lacksNoReplace = true;
            if (caseOnly) names_.respectsCase = true;
            renamed = MoveWithoutReplacing(oldName, newName, !IsFolder(), true);
            // A second name made and the first removed, each by the system: renamed.
            if (renamed.ok() && linked_) return Renamed();
        }
        return Concluded(renamed, oldName, newName, caseOnly);
    }
    return Concluded(renamed, oldName, newName, false);
}

RenameResult Request::Concluded(const FsResult& renamed, const QByteArray& oldName,
                                const QByteArray& newName, bool caseOnly) {
    // Some drivers refuse a change of case outright (fusefat does for folders) but take
    // two renames through a name of another spelling.
    if (caseOnly && renamed.status == FsStatus::Failed)
        return ThroughTemporary(oldName, newName, FailedWith(renamed, newName), !IsFolder());
    if (!renamed.ok()) return Checked(FailedWith(renamed, newName), oldName, newName);
    return Verify(oldName, newName);
}

RenameResult Request::Verify(const QByteArray& oldName, const QByteArray& newName) {
    // A kernel driver that answers success has renamed, and so has one seen to change case
    // in this folder before.
    if (traits_.faithful || names_.caseChangesTake) return Renamed();
    // Where the old spelling no longer answers and the new one does, the name has
    // changed; this is the whole check on file systems that respect case. A lookup that
    // finds nothing may come from a driver that dropped the entry: the listing says.
    EntryKind kind = EntryKind::File;
    if (fs_.Lookup(folder_, oldName, &kind).status == FsStatus::NotFound &&
        fs_.Lookup(folder_, newName, &kind).ok())
        return Renamed();
    QList<QByteArray> names;
    const FsResult listed = fs_.ListNames(folder_, &names);
    if (!listed.ok()) return Failed(FailureCode::SystemError, listed.message);
    if (names.contains(newName)) {
        // Where the names ignore case, the lookups above cannot tell a change of case
        // from none: one seen to take is taken as the driver's way in this folder.
        names_.caseChangesTake = traits_.ignoresCase || names_.ignoresCase;
        return Renamed();
    }
    if (names.contains(oldName)) return ThroughTemporary(oldName, newName, {}, !IsFolder());
    // A driver that lists every name in a case of its own (lowntfs-3g with
    // ignore_case) shows the entry under neither spelling.
    if (!OtherMatchIgnoringCase(names, {}, newName).isEmpty()) return Renamed();
    return Removed(oldName);
}

RenameResult Request::RenameKeepingNames(const QByteArray& oldName, const QByteArray& newName,
                                         bool mustBeFolder) {
    const RenameResult result = Rename(oldName, newName, mustBeFolder);
    if (!names_.Known()) return result;
    switch (result.code) {
        case FailureCode::None:
            if (result.outcome == RenameOutcome::Renamed) names_.Renamed(oldName, newName);
            break;
        // Refused before anything changed on disk.
        case FailureCode::Taken:
        case FailureCode::NotFolder:
        case FailureCode::FolderContentsAtRisk:
        case FailureCode::DriverDamagesFiles:
        case FailureCode::DriverShowsOwnCase:
        case FailureCode::NameTooLong:
        case FailureCode::NoSafeRename:
            break;
        default:
            names_.Forget();
            break;
    }
    return result;
}

bool Request::SameEntry(const QByteArray& a, const QByteArray& b) {
    FolderIdentity first;
    FolderIdentity second;
    return fs_.IdentityOfEntry(folder_, a, &first).ok() &&
           fs_.IdentityOfEntry(folder_, b, &second).ok() && first == second;
}

RenameResult Request::Removed(const QByteArray& oldName) {
    // An empty folder is all there is to give back: made again under its old name.
    if (emptyFolder_ && fs_.MakeFolder(folder_, oldName).ok())
        return Failed(FailureCode::FolderMadeAgain);
    return Failed(FailureCode::RemovedByFileSystem);
}

FsResult Request::LinkThenUnlink(const QByteArray& from, const QByteArray& to) {
    if (observer_ != nullptr) {
        // The record says how many names the file has once linked, for the second name to
        // be told from one that another program gives it later. Where that cannot be told,
        // the file is moved another way.
        EntryStatus status;
        if (const FsResult looked = fs_.StatusOfEntry(folder_, from, &status); !looked.ok())
            return looked;
        if (const FsResult recorded = observer_->SecondNameMaking(from, to, status.links + 1);
            !recorded.ok())
            return recorded;
    }
    const FsResult linked = fs_.Link(folder_, from, to);
    if (!linked.ok()) return linked;
    return fs_.Unlink(folder_, from);
}

RenameResult Request::Checked(const RenameResult& failure, const QByteArray& oldName,
                              const QByteArray& newName, const QByteArray& temporary) {
    // A failed step is checked like a successful one: some drivers remove the entry
    // while they answer with an error. An entry that was not there or a name that was
    // taken says all there is to say.
    if (failure.code != FailureCode::SystemError &&
        failure.code != FailureCode::UnchangedByFileSystem)
        return failure;
    QList<QByteArray> names;
    if (!fs_.ListNames(folder_, &names).ok()) return failure;
    if (names.contains(oldName)) return failure;
    if (names.contains(newName)) return Renamed();
    if (!temporary.isEmpty() && names.contains(temporary))
        return Failed(FailureCode::LeftUnderTemporaryName, {}, temporary);
    // The listing, read afresh from the driver, is what the disk holds; a lookup of the
    // old name may be answered from the kernel's name cache for a while after the driver
    // dropped the entry. A driver that lists names in a case of its own shows the entry
    // under another spelling.
    if (!OtherMatchIgnoringCase(names, {}, oldName).isEmpty()) return failure;
    return Removed(oldName);
}

FsResult Request::MoveWithoutReplacing(const QByteArray& from, const QByteArray& to, bool file,
                                       bool refused) {
    if (!refused) {
        const FsResult renamed = fs_.RenameNoReplace(folder_, from, to);
        if (renamed.status != FsStatus::NotSupported) return renamed;
    }
    // Where the system cannot refuse in its rename, a step that it refuses atomically
    // when the name is taken comes first: a second name for a file (anything but a
    // folder), or else an empty entry of our own under the new name, which the rename
    // then replaces. A rename over an empty folder fails once anything has entered it.
    if (file && !names_.lacksHardLinks) {
        const FsResult linked = LinkThenUnlink(from, to);
        linked_ = linked.ok();
        if (linked.status != FsStatus::NotSupported) return linked;
        names_.lacksHardLinks = true;
    }
    if (observer_ != nullptr) {
        if (const FsResult recorded = observer_->PlaceholderMaking(from, to, !file); !recorded.ok())
            return recorded;
    }
    const FsResult made = file ? fs_.MakeFile(folder_, to) : fs_.MakeFolder(folder_, to);
    if (!made.ok()) return made;
    const FsResult moved = fs_.Rename(folder_, from, to);
    if (!moved.ok()) {
        // Our own entry goes again; a folder that another program filled stays.
        (void)(file ? fs_.Unlink(folder_, to) : fs_.RemoveFolder(folder_, to));
    }
    return moved;
}

RenameResult Request::ThroughTemporary(const QByteArray& oldName, const QByteArray& newName,
                                       const RenameResult& firstFailure, bool file) {
    // Why the request failed when the entry is left as it was: the first rename's own
    // error where there was one.
    const auto why = [&firstFailure](const RenameResult& failure) {
        return firstFailure.code != FailureCode::None ? firstFailure : failure;
    };
    const RenameResult unchanged = Failed(FailureCode::UnchangedByFileSystem);
    QList<QByteArray> names;
    FsResult listed = fs_.ListNames(folder_, &names);
    if (!listed.ok()) return why(Failed(FailureCode::SystemError, listed.message));
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
        const QByteArray candidate = NextTemporaryName(environment_.ProcessId());
        EntryKind kind = EntryKind::File;
        if (OtherMatchIgnoringCase(names, QByteArray(), candidate).isEmpty() &&
            fs_.Lookup(folder_, candidate, &kind).status == FsStatus::NotFound) {
            temporary = candidate;
        }
    }
    if (temporary.isEmpty()) return why(unchanged);
    if (observer_ != nullptr) observer_->TemporaryNameChosen(temporary);

    const FsResult toTemporary = MoveWithoutReplacing(oldName, temporary, file);
    if (!toTemporary.ok()) return Checked(why(unchanged), oldName, newName, temporary);
    listed = fs_.ListNames(folder_, &names);
    if (!listed.ok())
        return PutBack(temporary, oldName, why(Failed(FailureCode::SystemError, listed.message)),
                       file);
    if (names.contains(oldName) || !names.contains(temporary))
        return PutBack(temporary, oldName, why(unchanged), file);

    const FsResult toNew = MoveWithoutReplacing(temporary, newName, file);
    if (!toNew.ok()) return PutBack(temporary, oldName, why(FailedWith(toNew, newName)), file);
    listed = fs_.ListNames(folder_, &names);
    if (!listed.ok())
        return PutBack(temporary, oldName, why(Failed(FailureCode::SystemError, listed.message)),
                       file);
    if (names.contains(temporary)) return PutBack(temporary, oldName, why(unchanged), file);
    // The new name, or on a driver that lists names in a case of its own, its spelling.
    if (names.contains(newName) || !OtherMatchIgnoringCase(names, {}, newName).isEmpty())
        return Renamed();
    return PutBack(temporary, oldName, why(unchanged), file);
}

RenameResult Request::PutBack(const QByteArray& temporary, const QByteArray& oldName,
                              const RenameResult& failure, bool file) {
    QList<QByteArray> names;
    FsResult listed = fs_.ListNames(folder_, &names);
    if (listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return failure;  // nothing moved
    }
    const FsResult back = MoveWithoutReplacing(temporary, oldName, file);
    listed = fs_.ListNames(folder_, &names);
    if (back.ok() && listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return failure;
    }
    if (listed.ok() && !names.contains(oldName) && !names.contains(temporary) &&
        OtherMatchIgnoringCase(names, {}, oldName).isEmpty())
        return Removed(oldName);
    return Failed(FailureCode::LeftUnderTemporaryName, {}, temporary);
}

}  // namespace

FailureCode RefusalCode(const FolderTraits& traits) {
    switch (traits.refusal) {
        case RenameRefusal::DamagesFiles:
            return FailureCode::DriverDamagesFiles;
        case RenameRefusal::ShowsNamesInOwnCase:
            return FailureCode::DriverShowsOwnCase;
        case RenameRefusal::None:
            break;
    }
    return FailureCode::None;
}

bool RefusedUnchanged(const FolderTraits& traits, const QByteArray& name) {
    if (traits.refusal != RenameRefusal::ShowsNamesInOwnCase) return false;
    const QString text = NameForDisplay(name);
    return UpperText(text) != LowerText(text);
}

RenameResult RenameInFolder(FileSystem& fileSystem, const Folder& folder,
                            const FolderTraits& traits, const QByteArray& oldName,
                            const QByteArray& newName, bool mustBeFolder,
                            TemporaryNameObserver* observer, const Environment& environment,
                            FolderNames* names) {
    return Request(fileSystem, folder, traits, observer, environment, names)
        .RenameKeepingNames(oldName, newName, mustBeFolder);
}

FsResult FolderNames::Read(FileSystem& fileSystem, const Folder& folder) {
    Forget();
    QList<QByteArray> names;
    const FsResult listed = fileSystem.ListNames(folder, &names);
    if (!listed.ok()) return listed;
    names_.reserve(names.size());
    folded_.reserve(names.size());
    for (QByteArray& name : names) {
        QString text;
        if (DecodeName(name, &text)) folded_.insert(FoldCase(text), name);
        names_.insert(std::move(name));
    }
    known_ = true;
    return {};
}

void FolderNames::Forget() {
    known_ = false;
    names_.clear();
    folded_.clear();
}

QByteArray FolderNames::OtherAnswering(const QByteArray& self, const QByteArray& wanted) const {
    QString text;
    if (!known_ || !DecodeName(wanted, &text)) return {};
    const QString key = FoldCase(text);
    for (auto it = folded_.constFind(key); it != folded_.constEnd() && it.key() == key; ++it)
        if (it.value() != self) return it.value();
    return {};
}

void FolderNames::Renamed(const QByteArray& from, const QByteArray& to) {
    if (!known_) return;
    names_.remove(from);
    names_.insert(to);
    QString text;
    if (DecodeName(from, &text)) folded_.remove(FoldCase(text), from);
    if (DecodeName(to, &text)) folded_.insert(FoldCase(text), to);
}
