/*
 * Renames one entry inside its folder, refuses a new name that another entry holds, and checks on
 * disk that the name really changed. Rename compares the two paths as text, ResolveParent walks to
 * the one folder both must share, and RenameInFolder does the work there. VerifyRenamed then looks
 * at the result; a change of case that did not take goes through RenameThroughTemporary, which
 * calls PutBack when it fails halfway. A SafeRenamer keeps the last folder and the folder names
 * found by listing, so the steps must run in this order, and renaming a folder has to drop what
 * was kept below it.
 */
#include "platform/rename.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "platform/case_table.h"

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
    // Stays false for a path without components, such as "/", and for one ending in "." or "..",
    // which names no entry that could be renamed.
    bool valid = false;
    bool absolute = false;
    bool folder = false;  // ended in "/"
    QStringList parents;
    QString last;
};

// Empty parts are skipped, so "/a//b/" gives absolute and folder true, parents {"a"} and last "b".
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

bool IsDotName(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// The text of a name on disk; false when the bytes are not valid in the system's
// encoding, so that no mangled text ever stands for them.
bool DecodeName(const QByteArray& name, QString* text) {
    *text = QFile::decodeName(name);
    // Bytes that cannot be decoded do not come back the same when encoded again, so the round trip
    // exposes them.
    return QFile::encodeName(*text) == name;
}

// Several means that no entry has the exact name and more than one equals it ignoring case, so
// none may be picked.
enum class Match { Found, None, Several };

// Finds wanted in names: the entry of exactly that name, else the one entry whose
// name equals it ignoring case.
Match FindName(const QList<QByteArray>& names, const QString& wanted, QByteArray* found) {
    // The exact name wins however many other spellings exist: with "Foo" and "foo" on disk, "foo"
    // is Found but "FOO" is Several.
    const QByteArray exact = QFile::encodeName(wanted);
    if (names.contains(exact)) {
        *found = exact;
        return Match::Found;
    }
    // Counting goes on past the first match to tell one from several. After Several, *found holds
    // merely the last match, so callers must look at the answer first.
    int matches = 0;
    for (const QByteArray& name : names) {
        QString text;
        if (DecodeName(name, &text) && EqualIgnoringCase(text, wanted)) {
            *found = name;
            ++matches;
        }
    }
    if (matches == 0) return Match::None;
    return matches == 1 ? Match::Found : Match::Several;
}

// True when an entry of names other than self matches wanted ignoring case.
bool OtherMatchesIgnoringCase(const QList<QByteArray>& names, const QByteArray& self,
                              const QByteArray& wanted) {
    const QString wantedText = QFile::decodeName(wanted);
    for (const QByteArray& name : names) {
        QString text;
        // self is left out by its exact bytes, so another spelling of it still counts. An empty
        // self leaves out no entry, which RenameThroughTemporary relies on.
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

// The text in what must hold "%1", which the component replaces.
QString FolderReason(const char* what, const QString& component) {
    return QString::fromLatin1(what).arg(component);
}

}  // namespace

// Compares UTF-16 units pair by pair, so texts of different length are never equal: "straße" has 6
// units and "STRASSE" 7.
bool EqualIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y && UpperCaseUnit(x) != UpperCaseUnit(y)) return false;
    }
    return true;
}

// The added "/x" takes the place of the last component, so that Split puts every folder of the
// root into parents: "/data/in" becomes {"data", "in"}, and an empty root an empty list.
SafeRenamer::SafeRenamer(FileSystem& fileSystem, const QString& root)
    : fileSystem_(fileSystem), root_(root), rootParts_(Split(root + QLatin1String("/x")).parents) {}

// Failed comes with a reason, and Unchanged means that the last components are the same text.
// Differences between the parents are not carried out; they are only checked to lead to one
// folder.
RenameResult SafeRenamer::Rename(const QString& oldPath, const QString& newPath) {
    const SplitPath oldSplit = Split(oldPath);
    const SplitPath newSplit = Split(newPath);
    // Both paths must have the same shape. Equal depth also lets the loops here and in
    // ResolveParent index both lists of parents with one counter.
    if (!oldSplit.valid || !newSplit.valid || oldSplit.absolute != newSplit.absolute ||
        oldSplit.folder != newSplit.folder || oldSplit.parents.size() != newSplit.parents.size()) {
        return Failed(QString::fromLatin1(kNotAPath));
    }
    if (!root_.isEmpty()) {
        const QStringList& rootParts = rootParts_;
        // With fewer parents than the root has parts, the entry would be the root itself or lie
        // above it, and the loop below would not compare the whole root.
        if (root_.startsWith(QLatin1Char('/')) != oldSplit.absolute ||
            oldSplit.parents.size() < rootParts.size()) {
            return Failed(QString::fromLatin1(kOutside));
        }
        for (qsizetype i = 0; i < oldSplit.parents.size(); ++i) {
            const QString& oldPart = oldSplit.parents.at(i);
            const QString& newPart = newSplit.parents.at(i);
            // Down to the root's depth the old path must spell the root exactly, while the new one
            // may differ in case. Below it "." and ".." are refused, since ".." could climb out
            // again: with root "/data/in", "/data/in/../x" has ".." as its third parent and fails.
            const bool inside =
                i < rootParts.size()
                    ? oldPart == rootParts.at(i) && EqualIgnoringCase(newPart, rootParts.at(i))
                    : !IsDotName(oldPart) && !IsDotName(newPart);
            if (!inside) return Failed(QString::fromLatin1(kOutside));
        }
    }
    // Answered before the disk is touched, so this does not show that the entry exists.
    if (oldSplit.last == newSplit.last) return {RenameOutcome::Unchanged, {}};

    Folder folder;
    QString reason;
    if (!ResolveParent(oldSplit.parents.join(QLatin1Char('/')),
                       newSplit.parents.join(QLatin1Char('/')), oldSplit.absolute, &folder,
                       &reason)) {
        return Failed(reason);
    }

    // lastParentLosesFolders_ belongs to the folder that ResolveParent has just given, whether it
    // was walked to or kept from the call before.
    const RenameResult result =
        RenameInFolder(folder, QFile::encodeName(oldSplit.last), QFile::encodeName(newSplit.last),
                       oldSplit.folder, lastParentLosesFolders_);
    if (oldSplit.folder && result.outcome == RenameOutcome::Renamed) {
        // Paths found through the old name of this folder no longer hold.
        lastParentKey_.clear();
        lastParent_.reset();
        ForgetBelow(lastResolvedParent_ + QLatin1Char('/') + oldSplit.last);
    }
    return result;
}

// Opens one component after another, each from the folder opened before it, and keeps in resolved
// the path walked so far. Old and new component must lead to the same entry at every level, or the
// names lie in different folders.
bool SafeRenamer::ResolveParent(const QString& oldParent, const QString& newParent, bool absolute,
                                Folder* folder, QString* reason) {
    // The first character tells absolute from relative paths, and the NUL keeps the parents apart:
    // without it "a" with "bc" and "ab" with "c" would share a key.
    const QString key =
        (absolute ? QLatin1String("/") : QLatin1String(".")) + oldParent + QChar(u'\0') + newParent;
    // Renames that follow each other in one folder reuse the open folder without a new walk.
    if (lastParent_ && key == lastParentKey_) {
        *folder = lastParent_;
        return true;
    }
    const QStringList oldParts = oldParent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList newParts = newParent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Links are followed only in the components of the root. With root "/data/in" that is "data"
    // and "in"; a folder below them that is a link is refused. Without a root, links are followed
    // at every level.
    const qsizetype rootDepth = root_.isEmpty() ? oldParts.size() : rootParts_.size();

    QString resolved = absolute ? QString() : QStringLiteral(".");
    Folder current;
    FsResult opened = fileSystem_.OpenFolder(absolute ? "/" : ".", &current);
    if (!opened.ok()) {
        return Refuse(reason, opened.message);
    }

    for (qsizetype i = 0; i < oldParts.size(); ++i) {
        const QString& oldPart = oldParts.at(i);
        const QString& newPart = newParts.at(i);
        const bool followLink = i < rootDepth;
        QByteArray name;
        Folder next;
        // The resolved path is part of the key because the same pair of spellings can mean other
        // entries in another folder.
        const QString cacheKey = resolved + QLatin1Char('/') + oldPart + QChar(u'\0') + newPart;
        const auto cached = names_.constFind(cacheKey);
        if (cached != names_.constEnd()) {
            name = QFile::encodeName(cached->name);
        } else if (oldPart == newPart || IsDotName(oldPart) || IsDotName(newPart)) {
            // Reached with different texts only when one of them is "." or "..", and such a pair
            // cannot be two spellings of one name.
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
                continue;
            }
        }
        if (name.isEmpty()) {
            QList<QByteArray> names;
            const FsResult listed = fileSystem_.ListNames(current, &names);
            if (!listed.ok()) {
                return Refuse(reason, listed.message);
            }
            QByteArray oldName;
            QByteArray newName;
            // Both spellings are looked up in the same listing: where the disk holds "Music",
            // "music" and "MUSIC" both find it.
            const Match oldMatch = FindName(names, oldPart, &oldName);
            const Match newMatch = FindName(names, newPart, &newName);
            if (oldMatch == Match::None || newMatch == Match::None) {
                return Refuse(reason, FolderReason("folder \"%1\" of the path not found",
                                                   oldMatch == Match::None ? oldPart : newPart));
            }
            if (oldMatch == Match::Several || newMatch == Match::Several) {
                return Refuse(
                    reason, FolderReason("more than one entry matches folder \"%1\" ignoring case",
                                         oldMatch == Match::Several ? oldPart : newPart));
            }
            // Where "Music" and "music" both exist, each spelling finds its own entry, and these
            // are two folders.
            if (oldName != newName) {
                return Refuse(reason, QString::fromLatin1(kDifferentFolder));
            }
            name = oldName;
            const QString text = QFile::decodeName(name);
            // The path is stored with the name so that ForgetBelow can find the entries under a
            // renamed folder.
            names_.insert(cacheKey, {resolved + QLatin1Char('/') + text, text});
        }
        // A name taken from names_ is opened like any other, so a folder that has gone since then
        // is reported and not assumed.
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
    }
    // These fields change together, and only after the whole walk succeeded. A refused path thus
    // leaves the earlier key, folder and flag matching each other.
    lastParentKey_ = key;
    lastParent_ = current;
    lastParentLosesFolders_ = fileSystem_.LosesRenamedFolderContents(current);
    lastResolvedParent_ = resolved;
    *folder = current;
    return true;
}

void SafeRenamer::ForgetBelow(const QString& resolvedFolder) {
    // The name given for the folder may differ in case from the one found on disk.
    const qsizetype length = resolvedFolder.size();
    for (auto it = names_.begin(); it != names_.end();) {
        const QString& path = it->resolvedPath;
        // The match must end at a component: for "/a/mus", "/a/Mus" and "/a/Mus/x" are dropped,
        // but "/a/Music" stays, as its next unit is "i" and not "/". The size is tested first, so
        // that at(length) stays within the path.
        if (path.size() >= length && EqualIgnoringCase(path.left(length), resolvedFolder) &&
            (path.size() == length || path.at(length) == QLatin1Char('/'))) {
            it = names_.erase(it);
        } else {
            ++it;
        }
    }
}

// Tries the rename that refuses an occupied name first, and decides from the listing only when
// that is refused or not supported. Each success passes through VerifyRenamed or
// RenameThroughTemporary before it is reported.
RenameResult SafeRenamer::RenameInFolder(const Folder& folder, const QByteArray& oldName,
                                         const QByteArray& newName, bool mustBeFolder,
                                         bool guardFolderContents) {
    // The kind is looked up only when a check needs it; otherwise a missing entry shows in the
    // status of the rename itself.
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
        // The listing gives names as they are stored, whereas a lookup that ignores case would
        // also answer to another spelling.
        if (!names.contains(oldName)) return Failed(QString::fromLatin1(kNotFound));
        if (names.contains(newName)) return Failed(QString::fromLatin1(kTaken));
        // Exists already says that something answers to the new name. NotSupported says nothing
        // about it, so a lookup has to tell.
        bool answers = renamed.status == FsStatus::Exists;
        if (!answers) {
            EntryKind kind = EntryKind::Other;
            const FsResult looked = fileSystem_.Lookup(folder, newName, &kind);
            if (!looked.ok() && looked.status != FsStatus::NotFound) {
                return Failed(looked.message);
            }
            answers = looked.ok();
        }
        // The entry itself can be what answers only when the names differ in case alone and no
        // other entry matches. With just "foo" listed, "foo" to "Foo" goes on; with "FOO" beside
        // it, the name is taken.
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
    // Reached with the status of whichever rename ran last.
    if (renamed.status == FsStatus::NotFound) return Failed(QString::fromLatin1(kNotFound));
    if (renamed.status == FsStatus::Exists) return Failed(QString::fromLatin1(kTaken));
    if (!renamed.ok()) return Failed(renamed.message);
    return VerifyRenamed(folder, oldName, newName);
}

// A reported success is not taken as proof, because a file system that ignores case may keep the
// old spelling.
RenameResult SafeRenamer::VerifyRenamed(const Folder& folder, const QByteArray& oldName,
                                        const QByteArray& newName) {
    // Where the old spelling no longer answers, the name has changed; this is the
    // whole check on file systems that respect case.
    EntryKind kind = EntryKind::Other;
    // Any other answer, an error included, leaves the question to the listing.
    if (fileSystem_.Lookup(folder, oldName, &kind).status == FsStatus::NotFound) return Renamed();
    QList<QByteArray> names;
    const FsResult listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return Failed(listed.message);
    if (names.contains(newName)) return Renamed();
    // The old spelling is still stored, so the change is tried in two steps. The first failure is
    // empty here because the rename reported none, and the reasons found on that route are then
    // given.
    if (names.contains(oldName)) return RenameThroughTemporary(folder, oldName, newName, {});
    return Failed(QStringLiteral("the entry was not found after the rename"));
}

// Keeps the status of RenameNoReplace unless the file system does not support it; then a lookup
// has to find the target name free before the plain rename.
FsResult SafeRenamer::MoveWithoutReplacing(const Folder& folder, const QByteArray& from,
                                           const QByteArray& to) {
    const FsResult renamed = fileSystem_.RenameNoReplace(folder, from, to);
    if (renamed.status != FsStatus::NotSupported) return renamed;
    EntryKind kind = EntryKind::Other;
    const FsResult looked = fileSystem_.Lookup(folder, to, &kind);
    if (looked.ok()) return {FsStatus::Exists, QString::fromLatin1(kTaken)};
    // Only a clear NotFound counts as free; a lookup that failed otherwise stops the move.
    if (looked.status != FsStatus::NotFound) return looked;
    return fileSystem_.Rename(folder, from, to);
}

// Moves the entry to a free temporary name and from there to the new one, with a fresh listing
// after each step. A failure up to the first move returns at once; after that move each failure
// goes through PutBack.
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
        // The process id keeps running programs apart and the counter the attempts: process 4321
        // at count 7 ends the name in "-4321-7.tmp". The counter is a member, so later calls go on
        // from there.
        const QByteArray candidate = ".nomtide-" +
                                     QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                                     QByteArray::number(++temporaryCounter_) + ".tmp";
        EntryKind kind = EntryKind::Other;
        // Both the listing, ignoring case, and the file system must know nothing of the candidate.
        // A lookup that ends in another error rejects it too.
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
    // The move counts only when the listing shows the temporary name and no longer the old one.
    if (names.contains(oldName) || !names.contains(temporary)) {
        return PutBack(folder, temporary, oldName, why(QString::fromLatin1(kNoChange)));
    }

    const FsResult toNew = MoveWithoutReplacing(folder, temporary, newName);
    if (!toNew.ok()) return PutBack(folder, temporary, oldName, why(toNew.message));
    listed = fileSystem_.ListNames(folder, &names);
    if (!listed.ok()) return PutBack(folder, temporary, oldName, why(listed.message));
    // Tested by exact bytes, so a new name stored in another spelling is a failure and the entry
    // is moved back.
    if (!names.contains(newName) || names.contains(temporary)) {
        return PutBack(folder, temporary, oldName, why(QString::fromLatin1(kNoChange)));
    }
    return Renamed();
}

// Answers Failed on every path, since the requested rename did not happen. The reason grows only
// when the entry cannot be shown to have its old name again.
RenameResult SafeRenamer::PutBack(const Folder& folder, const QByteArray& temporary,
                                  const QByteArray& oldName, const QString& reason) {
    QList<QByteArray> names;
    FsResult listed = fileSystem_.ListNames(folder, &names);
    if (listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return Failed(reason);  // nothing moved
    }
    // Tried even when the listing above failed, because the entry may well be under the temporary
    // name.
    const FsResult back = MoveWithoutReplacing(folder, temporary, oldName);
    listed = fileSystem_.ListNames(folder, &names);
    if (back.ok() && listed.ok() && names.contains(oldName) && !names.contains(temporary)) {
        return Failed(reason);
    }
    // Naming the temporary name lets the user find the entry and rename it by hand.
    return Failed(reason + QStringLiteral("; the entry is left under the temporary name \"") +
                  QFile::decodeName(temporary) + QLatin1Char('"'));
}

// For a single rename: the renamer ends with the call, and so do the folder and names it kept.
RenameResult SafeRename(const QString& oldPath, const QString& newPath) {
    SafeRenamer renamer;
    return renamer.Rename(oldPath, newPath);
}
