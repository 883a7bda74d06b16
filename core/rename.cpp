#include "core/rename.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "core/case_table.h"

namespace {

const char kNotFound[] = "not found";
const char kTaken[] = "a different entry already has that name";
const char kNotFolder[] = "not a folder";
const char kDifferentFolder[] = "the new name lies in a different folder";
const char kOutside[] = "outside the chosen folder";
const char kNotAPath[] = "the two paths do not name one entry";
const char kNoChange[] = "the file system answered success but did not change the name";
const char kLosesContents[] =
    "the driver of this file system loses the contents of a renamed folder";

RenameResult Failed(const QString& reason) {
    return {RenameOutcome::Failed, reason};
}

RenameResult Renamed() {
    return {RenameOutcome::Renamed, {}};
}

// A path taken apart: its folders and its last component.
struct SplitPath {
    bool valid = false;
    bool absolute = false;
    bool folder = false;  // ended in "/"
    QStringList parents;
    QString last;
};

// A path cut at its last component: the folder part as given, up to and including
// its last separator, and the last component.
struct PathEnds {
    bool valid = false;
    bool folder = false;  // ended in "/"
    QStringView parent;   // a view into the path
    QString last;
};

bool IsDotName(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

SplitPath Split(const QString& path) {
    SplitPath split;
    split.absolute = path.startsWith(QLatin1Char('/'));
    split.folder = path.endsWith(QLatin1Char('/'));
    split.parents = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (split.parents.isEmpty()) return split;
    split.last = split.parents.takeLast();
    split.valid = split.last != QLatin1String(".") && split.last != QLatin1String("..");
    return split;
}

// True when both paths lie below the chosen folder Root (whose folders are RootParts):
// the old path begins with it, the new one with it ignoring case, and no folder below
// it is "." or "..". Every path lies inside an empty root.
bool InsideRoot(const QString& root, const QStringList& rootParts, const SplitPath& oldSplit,
                const SplitPath& newSplit) {
    if (root.isEmpty()) return true;
    if (root.startsWith(QLatin1Char('/')) != oldSplit.absolute ||
        oldSplit.parents.size() < rootParts.size()) {
        return false;
    }
    for (qsizetype i = 0; i < oldSplit.parents.size(); ++i) {
        const QString& oldPart = oldSplit.parents.at(i);
        const QString& newPart = newSplit.parents.at(i);
        const bool inside = i < rootParts.size() ? oldPart == rootParts.at(i) &&
                                                       EqualIgnoringCase(newPart, rootParts.at(i))
                                                 : !IsDotName(oldPart) && !IsDotName(newPart);
        if (!inside) return false;
    }
    return true;
}

// A path cut at its last component, without taking the folders apart.
PathEnds SplitEnds(const QString& path) {
    PathEnds ends;
    ends.folder = path.endsWith(QLatin1Char('/'));
    const QStringView trimmed = ends.folder ? QStringView(path).chopped(1) : QStringView(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    ends.parent = trimmed.left(slash + 1);
    ends.last = trimmed.mid(slash + 1).toString();
    ends.valid =
        !ends.last.isEmpty() && ends.last != QLatin1String(".") && ends.last != QLatin1String("..");
    return ends;
}

// The text of a name on disk; false when the bytes are not valid in the system's
// encoding, so that no mangled text ever stands for them.
bool DecodeName(const QByteArray& name, QString* text) {
    *text = QFile::decodeName(name);
    return QFile::encodeName(*text) == name;
}

// Text with every code unit upper-cased by the case table: equal for two texts exactly
// when EqualIgnoringCase holds for them.
QString FoldCase(const QString& text) {
    QString folded = text;
    for (QChar& c : folded) c = QChar(UpperCaseUnit(c.unicode()));
    return folded;
}

enum class Match { Found, None, Several };

// Finds wanted in a folder's index: the entry of exactly that name, else the one entry
// whose name equals it ignoring case.
Match FindName(const FolderIndex& index, const QString& wanted, QByteArray* found) {
    const QByteArray exact = QFile::encodeName(wanted);
    if (index.names.contains(exact)) {
        *found = exact;
        return Match::Found;
    }
    const auto matches = index.byFoldedName.equal_range(FoldCase(wanted));
    if (matches.first == matches.second) return Match::None;
    *found = matches.first.value();
    return std::next(matches.first) == matches.second ? Match::Found : Match::Several;
}

// True when an entry of names other than self matches wanted ignoring case.
bool OtherMatchesIgnoringCase(const QList<QByteArray>& names, const QByteArray& self,
                              const QByteArray& wanted) {
    const QString wantedText = QFile::decodeName(wanted);
    for (const QByteArray& name : names) {
        QString text;
        if (name != self && DecodeName(name, &text) && EqualIgnoringCase(text, wantedText)) {
            return true;
        }
    }
    return false;
}

// Stores why in *reason and answers false, for the steps of finding a folder.
bool Refuse(QString* reason, const QString& why) {
    *reason = why;
    return false;
}

QString FolderReason(const char* what, const QString& component) {
    return QString::fromLatin1(what).arg(component);
}

}  // namespace

bool EqualIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y && UpperCaseUnit(x) != UpperCaseUnit(y)) return false;
    }
    return true;
}

SafeRenamer::SafeRenamer(FileSystem& fileSystem, const QString& root)
    : fileSystem_(fileSystem), root_(root), rootParts_(Split(root + QLatin1String("/x")).parents) {}

RenameResult SafeRenamer::Rename(const QString& oldPath, const QString& newPath) {
    // Entries of one folder come one after another in a run: while both paths keep
    // the folder part of the last request, the checks and the lookup of that folder
    // still hold.
    const PathEnds oldEnds = SplitEnds(oldPath);
    const PathEnds newEnds = SplitEnds(newPath);
    const bool sameParent = lastParent_ && oldEnds.valid && newEnds.valid &&
                            oldEnds.folder == newEnds.folder && oldEnds.parent == lastOldParent_ &&
                            newEnds.parent == lastNewParent_;
    SplitPath oldSplit;
    SplitPath newSplit;
    if (!sameParent) {
        oldSplit = Split(oldPath);
        newSplit = Split(newPath);
        if (!oldSplit.valid || !newSplit.valid || oldSplit.absolute != newSplit.absolute ||
            oldSplit.folder != newSplit.folder ||
            oldSplit.parents.size() != newSplit.parents.size()) {
            return Failed(QString::fromLatin1(kNotAPath));
        }
        if (!InsideRoot(root_, rootParts_, oldSplit, newSplit))
            return Failed(QString::fromLatin1(kOutside));
    }
    if (oldEnds.last == newEnds.last) return {RenameOutcome::Unchanged, {}};

    Folder folder;
    if (sameParent) {
        folder = lastParent_;
    } else {
        QString reason;
        if (!ResolveParent(oldSplit.parents.join(QLatin1Char('/')),
                           newSplit.parents.join(QLatin1Char('/')), oldSplit.absolute, &folder,
                           &reason)) {
            return Failed(reason);
        }
        lastOldParent_ = oldEnds.parent.toString();
        lastNewParent_ = newEnds.parent.toString();
    }

    const RenameResult result =
        RenameInFolder(folder, QFile::encodeName(oldEnds.last), QFile::encodeName(newEnds.last),
                       oldEnds.folder, lastParentLosesFolders_);
    if (result.outcome == RenameOutcome::Renamed) {
        NoteRenamed(lastResolvedParent_, QFile::encodeName(oldEnds.last),
                    QFile::encodeName(newEnds.last));
    }
    if (oldEnds.folder && result.outcome == RenameOutcome::Renamed) {
        // Paths found through the old name of this folder no longer hold; the folders
        // above it are still where they were.
        ForgetBelow(lastResolvedParent_ + QLatin1Char('/') + oldEnds.last);
    }
    return result;
}

bool SafeRenamer::ResolveParent(const QString& oldParent, const QString& newParent, bool absolute,
                                Folder* folder, QString* reason) {
    const QString key =
        (absolute ? QLatin1String("/") : QLatin1String(".")) + oldParent + QChar(u'\0') + newParent;
    if (lastParent_ && key == lastParentKey_) {
        *folder = lastParent_;
        return true;
    }
    const QStringList oldParts = oldParent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList newParts = newParent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype rootDepth = root_.isEmpty() ? oldParts.size() : rootParts_.size();

    // Start below the folders that this parent shares with the last one found.
    qsizetype shared = 0;
    if (chainAbsolute_ == absolute) {
        while (shared < static_cast<qsizetype>(chain_.size()) && shared < oldParts.size() &&
               chain_[shared].oldPart == oldParts.at(shared) &&
               chain_[shared].newPart == newParts.at(shared)) {
            ++shared;
        }
    }
    chain_.resize(shared);
    chainAbsolute_ = absolute;
    QString resolved = absolute ? QString() : QStringLiteral(".");
    Folder current;
    FsResult opened;
    if (shared > 0) {
        current = chain_.back().folder;
        resolved = chain_.back().resolved;
    } else {
        opened = fileSystem_.OpenFolder(absolute ? "/" : ".", &current);
        if (!opened.ok()) {
            return Refuse(reason, opened.message);
        }
    }

    for (qsizetype i = shared; i < oldParts.size(); ++i) {
        const QString& oldPart = oldParts.at(i);
        const QString& newPart = newParts.at(i);
        const bool followLink = i < rootDepth;
        QByteArray name;
        Folder next;
        const QString cacheKey = resolved + QLatin1Char('/') + oldPart + QChar(u'\0') + newPart;
        const auto cached = names_.constFind(cacheKey);
        if (cached != names_.constEnd()) {
            name = QFile::encodeName(cached->name);
        } else if (oldPart == newPart || IsDotName(oldPart) || IsDotName(newPart)) {
            if (oldPart != newPart) {
                return Refuse(reason, QString::fromLatin1(kDifferentFolder));
            }
            // The same text in both paths: the entry of exactly that name, if any.
            name = QFile::encodeName(oldPart);
            opened = fileSystem_.OpenSubfolder(current, name, followLink, &next);
            if (opened.status != FsStatus::NotFound) {
                if (!opened.ok()) {
                    return Refuse(
                        reason,
                        opened.status == FsStatus::NotFolder && !followLink
                            ? FolderReason("folder \"%1\" of the path is not a folder", oldPart)
                            : opened.message);
                }
                current = next;
                resolved += QLatin1Char('/') + oldPart;
                chain_.push_back({oldPart, newPart, current, resolved});
                continue;
            }
        }
        if (name.isEmpty()) {
            const FolderIndex* index = IndexOf(current, resolved, reason);
            if (index == nullptr) return false;
            QByteArray oldName;
            QByteArray newName;
            const Match oldMatch = FindName(*index, oldPart, &oldName);
            const Match newMatch = FindName(*index, newPart, &newName);
            if (oldMatch == Match::None || newMatch == Match::None) {
                return Refuse(reason, FolderReason("folder \"%1\" of the path not found",
                                                   oldMatch == Match::None ? oldPart : newPart));
            }
            if (oldMatch == Match::Several || newMatch == Match::Several) {
                return Refuse(
                    reason, FolderReason("more than one entry matches folder \"%1\" ignoring case",
                                         oldMatch == Match::Several ? oldPart : newPart));
            }
            if (oldName != newName) {
                return Refuse(reason, QString::fromLatin1(kDifferentFolder));
            }
            name = oldName;
            const QString text = QFile::decodeName(name);
            names_.insert(cacheKey, {resolved + QLatin1Char('/') + text, text});
            keysByFoldedPath_.emplace(FoldCase(resolved + QLatin1Char('/') + text), cacheKey);
        }
        opened = fileSystem_.OpenSubfolder(current, name, followLink, &next);
        if (!opened.ok()) {
            return Refuse(reason,
                          opened.status == FsStatus::NotFolder && !followLink
                              ? FolderReason("folder \"%1\" of the path is not a folder", oldPart)
                          : opened.status == FsStatus::NotFound
                              ? FolderReason("folder \"%1\" of the path not found", oldPart)
                              : opened.message);
        }
        current = next;
        resolved += QLatin1Char('/') + QFile::decodeName(name);
        chain_.push_back({oldPart, newPart, current, resolved});
    }
    lastParentKey_ = key;
    lastParent_ = current;
    lastParentLosesFolders_ = fileSystem_.LosesRenamedFolderContents(current);
    lastParentFaithful_ = fileSystem_.RenamesAreFaithful(current);
    lastResolvedParent_ = resolved;
    *folder = current;
    return true;
}

const FolderIndex* SafeRenamer::IndexOf(const Folder& folder, const QString& resolved,
                                        QString* reason) {
    const auto known = indexes_.constFind(resolved);
    if (known != indexes_.constEnd()) return &known.value();
    QList<QByteArray> names;
    const FsResult listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) {
        *reason = listed.message;
        return nullptr;
    }
    FolderIndex index;
    for (const QByteArray& name : names) {
        index.names.insert(name);
        QString text;
        // A name that is not text matches nothing ignoring case.
        if (DecodeName(name, &text)) index.byFoldedName.insert(FoldCase(text), name);
    }
    return &indexes_.insert(resolved, std::move(index)).value();
}

void SafeRenamer::NoteRenamed(const QString& resolvedFolder, const QByteArray& oldName,
                              const QByteArray& newName) {
    const auto known = indexes_.find(resolvedFolder);
    if (known == indexes_.end()) return;
    FolderIndex& index = known.value();
    index.names.remove(oldName);
    index.names.insert(newName);
    QString text;
    if (DecodeName(oldName, &text)) index.byFoldedName.remove(FoldCase(text), oldName);
    if (DecodeName(newName, &text)) index.byFoldedName.insert(FoldCase(text), newName);
}

void SafeRenamer::ForgetBelow(const QString& resolvedFolder) {
    // Indexes of folders below the renamed one were found under its old name. Dropping
    // a few more than needed costs only a listing.
    for (auto it = indexes_.begin(); it != indexes_.end();) {
        if (it.key().startsWith(resolvedFolder, Qt::CaseInsensitive)) {
            it = indexes_.erase(it);
        } else {
            ++it;
        }
    }

    // The name given for the folder may differ in case from the one found on disk, so
    // paths are compared upper-cased. Every path that begins with the folder's sits in
    // one stretch of the ordered index.
    const QString folded = FoldCase(resolvedFolder);
    for (auto it = keysByFoldedPath_.lower_bound(folded);
         it != keysByFoldedPath_.end() && it->first.startsWith(folded);) {
        const QString& path = it->first;
        if (path.size() == folded.size() || path.at(folded.size()) == QLatin1Char('/')) {
            names_.remove(it->second);
            it = keysByFoldedPath_.erase(it);
        } else {
            ++it;
        }
    }
}

RenameResult SafeRenamer::RenameInFolder(const Folder& folder, const QByteArray& oldName,
                                         const QByteArray& newName, bool mustBeFolder,
                                         bool guardFolderContents) {
    if (mustBeFolder || guardFolderContents) {
        EntryKind kind = EntryKind::Other;
        const FsResult looked = fileSystem_.Lookup(folder, oldName, &kind);
        if (looked.status == FsStatus::NotFound) return Failed(QString::fromLatin1(kNotFound));
        if (!looked.ok()) return Failed(looked.message);
        if (mustBeFolder && kind == EntryKind::Other)
            return Failed(QString::fromLatin1(kNotFolder));
        if (guardFolderContents && kind == EntryKind::Folder) {
            // Only an empty folder is safe to rename there; one that cannot be read
            // counts as full.
            Folder entry;
            QList<QByteArray> names;
            if (!fileSystem_.OpenSubfolder(folder, oldName, false, &entry).ok() ||
                !fileSystem_.ListNames(entry, &names).ok() || !names.isEmpty()) {
                return Failed(QString::fromLatin1(kLosesContents));
            }
        }
    }
    const bool caseOnly = EqualIgnoringCase(QFile::decodeName(oldName), QFile::decodeName(newName));

    FsResult renamed = fileSystem_.RenameNoReplace(folder, oldName, newName);
    if (renamed.status == FsStatus::Exists || renamed.status == FsStatus::NotSupported) {
        // Decide from the listing whether the entry that answers to the new name is
        // another one, or the entry itself on a file system that ignores case.
        QList<QByteArray> names;
        const FsResult listed = fileSystem_.ListNames(folder, &names);
        if (!listed.ok()) return Failed(listed.message);
        if (!names.contains(oldName)) return Failed(QString::fromLatin1(kNotFound));
        if (names.contains(newName)) return Failed(QString::fromLatin1(kTaken));
        bool answers = renamed.status == FsStatus::Exists;
        if (!answers) {
            EntryKind kind = EntryKind::Other;
            const FsResult looked = fileSystem_.Lookup(folder, newName, &kind);
            if (!looked.ok() && looked.status != FsStatus::NotFound) {
                return Failed(looked.message);
            }
            answers = looked.ok();
        }
        if (answers && (!caseOnly || OtherMatchesIgnoringCase(names, oldName, newName))) {
            return Failed(QString::fromLatin1(kTaken));
        }
        renamed = fileSystem_.Rename(folder, oldName, newName);
        // Some drivers refuse a change of case outright (fusefat does for folders)
        // but take two renames through a name of another spelling.
        if (caseOnly && renamed.status == FsStatus::Failed) {
            return RenameThroughTemporary(folder, oldName, newName, renamed.message);
        }
    }
    if (renamed.status == FsStatus::NotFound) return Failed(QString::fromLatin1(kNotFound));
    if (renamed.status == FsStatus::Exists) return Failed(QString::fromLatin1(kTaken));
    if (!renamed.ok()) return Failed(renamed.message);
    return VerifyRenamed(folder, oldName, newName);
}

RenameResult SafeRenamer::VerifyRenamed(const Folder& folder, const QByteArray& oldName,
                                        const QByteArray& newName) {
    // A kernel driver that answers success has renamed.
    if (lastParentFaithful_) return Renamed();
    // Where the old spelling no longer answers, the name has changed; this is the
    // whole check on file systems that respect case.
    EntryKind kind = EntryKind::Other;
    if (fileSystem_.Lookup(folder, oldName, &kind).status == FsStatus::NotFound) return Renamed();
    QList<QByteArray> names;
    const FsResult listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return Failed(listed.message);
    if (names.contains(newName)) return Renamed();
    if (names.contains(oldName)) return RenameThroughTemporary(folder, oldName, newName, {});
    return Failed(QStringLiteral("the entry was not found after the rename"));
}

FsResult SafeRenamer::MoveWithoutReplacing(const Folder& folder, const QByteArray& from,
                                           const QByteArray& to) {
    const FsResult renamed = fileSystem_.RenameNoReplace(folder, from, to);
    if (renamed.status != FsStatus::NotSupported) return renamed;
    EntryKind kind = EntryKind::Other;
    const FsResult looked = fileSystem_.Lookup(folder, to, &kind);
    if (looked.ok()) return {FsStatus::Exists, QString::fromLatin1(kTaken)};
    if (looked.status != FsStatus::NotFound) return looked;
    return fileSystem_.Rename(folder, from, to);
}

RenameResult SafeRenamer::RenameThroughTemporary(const Folder& folder, const QByteArray& oldName,
                                                 const QByteArray& newName,
                                                 const QString& firstFailure) {
    // Why the request failed when the entry is left as it was: the first rename's own
    // error where there was one.
    const auto why = [&firstFailure](const QString& reason) {
        return firstFailure.isEmpty() ? reason : firstFailure;
    };
    QList<QByteArray> names;
    FsResult listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return Failed(why(listed.message));
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
        const QByteArray candidate = ".nomtide-" +
                                     QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                                     QByteArray::number(++temporaryCounter_) + ".tmp";
        EntryKind kind = EntryKind::Other;
        if (!OtherMatchesIgnoringCase(names, QByteArray(), candidate) &&
            fileSystem_.Lookup(folder, candidate, &kind).status == FsStatus::NotFound) {
            temporary = candidate;
        }
    }
    if (temporary.isEmpty()) return Failed(why(QStringLiteral("no free temporary name")));

    const FsResult toTemporary = MoveWithoutReplacing(folder, oldName, temporary);
    if (!toTemporary.ok()) {
        return Failed(why(QString::fromLatin1(kNoChange) +
                          QStringLiteral("; the rename through a temporary name failed: ") +
                          toTemporary.message));
    }
    listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return PutBack(folder, temporary, oldName, why(listed.message));
    if (names.contains(oldName) || !names.contains(temporary)) {
        return PutBack(folder, temporary, oldName, why(QString::fromLatin1(kNoChange)));
    }

    const FsResult toNew = MoveWithoutReplacing(folder, temporary, newName);
    if (!toNew.ok()) return PutBack(folder, temporary, oldName, why(toNew.message));
    listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return PutBack(folder, temporary, oldName, why(listed.message));
    if (!names.contains(newName) || names.contains(temporary)) {
        return PutBack(folder, temporary, oldName, why(QString::fromLatin1(kNoChange)));
    }
    return Renamed();
}

RenameResult SafeRenamer::PutBack(const Folder& folder, const QByteArray& temporary,
                                  const QByteArray& oldName, const QString& reason) {
    QList<QByteArray> names;
    FsResult listed = fileSystem_.ListNames(folder, &names);
    if (listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return Failed(reason);  // nothing moved
    }
    const FsResult back = MoveWithoutReplacing(folder, temporary, oldName);
    listed = fileSystem_.ListNames(folder, &names);
    if (back.ok() && listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return Failed(reason);
    }
    return Failed(reason + QStringLiteral("; the entry is left under the temporary name \"") +
                  QFile::decodeName(temporary) + QLatin1Char('"'));
}

RenameResult SafeRename(const QString& oldPath, const QString& newPath) {
    SafeRenamer renamer;
    return renamer.Rename(oldPath, newPath);
}
