#pragma once

#include <map>
#include <vector>

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/file_system.h"

// The rename behind the case-change run. It changes only the last component of a
// path, never replaces another entry, makes case-only changes on file systems that
// ignore case, and says what happened to every request.

// The names of one folder, by their exact bytes and by their upper-cased text.
struct FolderIndex {
    QSet<QByteArray> names;
    QMultiHash<QString, QByteArray> byFoldedName;
};

enum class RenameOutcome { Renamed, Unchanged, Failed };

struct RenameResult {
    RenameOutcome outcome = RenameOutcome::Failed;
    QString reason;  // why a request failed, in a few words of English; empty otherwise
};

// Renames one entry after another, remembering how the folders of the paths were
// found so that entries of one folder do not look it up again. One renamer serves
// one run; it is not safe to share between threads.
class SafeRenamer {
  public:
    // With a non-empty root, every request must lie below that folder: the old path
    // begins with root, the new path begins with it ignoring case, and no folder of
    // the path below root is ".", ".." or a link.
    explicit SafeRenamer(FileSystem& fileSystem = SystemFileSystem(), const QString& root = {});

    // Renames the entry at oldPath to the last component of newPath. Both are whole
    // paths, absolute or relative to the working folder, that name the same folder
    // when their folders are looked up by exact name first and else by the one entry
    // whose name matches ignoring case; paths that end in "/" name a folder. A link
    // as the last component is renamed itself. Returns Unchanged when the last
    // components are equal, Renamed when the entry has the new name, and Failed with
    // a reason otherwise, in which case the entry keeps its old name; no other entry
    // is ever replaced.
    RenameResult Rename(const QString& oldPath, const QString& newPath);

  private:
    // A folder of a path found ignoring case.
    struct FoundFolder {
        QString resolvedPath;  // the folder's path with the names found on disk
        QString name;          // its name on disk
    };

    bool ResolveParent(const QString& oldParent, const QString& newParent, bool absolute,
                       Folder* folder, QString* reason);
    RenameResult RenameInFolder(const Folder& folder, const QByteArray& oldName,
                                const QByteArray& newName, bool mustBeFolder,
                                bool guardFolderContents);
    RenameResult VerifyRenamed(const Folder& folder, const QByteArray& oldName,
                               const QByteArray& newName);
    RenameResult RenameThroughTemporary(const Folder& folder, const QByteArray& oldName,
                                        const QByteArray& newName, const QString& firstFailure);
    RenameResult PutBack(const Folder& folder, const QByteArray& temporary,
                         const QByteArray& oldName, const QString& reason);
    FsResult MoveWithoutReplacing(const Folder& folder, const QByteArray& from,
                                  const QByteArray& to);
    // The index of folder, whose path with the names on disk is resolved: listed the
    // first time it is asked for, then kept up to date by NoteRenamed. Null, with the
    // reason, when the folder cannot be read.
    const FolderIndex* IndexOf(const Folder& folder, const QString& resolved, QString* reason);
    void NoteRenamed(const QString& resolvedFolder, const QByteArray& oldName,
                     const QByteArray& newName);
    void ForgetBelow(const QString& resolvedFolder);

    FileSystem& fileSystem_;
    QString root_;
    QStringList rootParts_;  // the folders of root
    // (resolved path so far, old component, new component) -> the name on disk.
    QHash<QString, FoundFolder> names_;
    // The keys of names_ by the upper-cased resolved path of the folder they found, in
    // order, so that everything below a renamed folder is found without a full scan.
    std::multimap<QString, QString> keysByFoldedPath_;
    // The indexes of the folders listed to find a folder ignoring case, by resolved path.
    QHash<QString, FolderIndex> indexes_;
    QString lastParentKey_;
    Folder lastParent_;
    bool lastParentLosesFolders_ = false;
    bool lastParentFaithful_ = false;
    // The folders of the last parent found, one link for each component below the
    // start, so that the next parent reuses the part of the path that both share.
    struct ChainLink {
        QString oldPart;
        QString newPart;
        Folder folder;
        QString resolved;  // the path so far, with the names found on disk
    };
    bool chainAbsolute_ = false;
    std::vector<ChainLink> chain_;
    QString lastResolvedParent_;
    // The folder parts of the last request whose parent was found, as given.
    QString lastOldParent_;
    QString lastNewParent_;
    int temporaryCounter_ = 0;
};

// Renames oldPath to newPath as a fresh SafeRenamer on the system's file system does.
RenameResult SafeRename(const QString& oldPath, const QString& newPath);

// True when a and b are equal once every code unit is upper-cased by the case table.
bool EqualIgnoringCase(const QString& a, const QString& b);
