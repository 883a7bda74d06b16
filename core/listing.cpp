/*
 * Lists the files or the folders in a folder whose names match a mask, as paths that begin with
 * the folder given. ListFiles and ListFolders each start with an empty list and a kind; Collect
 * reads a folder once, adds its own matches and then calls itself for the subfolders, so a
 * folder's entries stand before those found further down. Every level appends to the same list and
 * the same problems object; when that is null, failures pass unrecorded.
 */
#include "core/listing.h"

#include "core/wildcard.h"
#include "platform/directory.h"

namespace {

enum class Kind { Files, Folders };

// The walk's fixed arguments and its results.
struct Walk {
    Kind kind;
    QString mask;
    bool recursive;
    bool skipSystem;
    bool skipHidden;
    bool skipDevices;
    TStringArray* entries;
    ListingProblems* problems;
};

bool LeftOut(const Walk& walk, const EntryAttributes& attributes) {
    return (walk.skipSystem && attributes.system) || (walk.skipHidden && attributes.hidden) ||
           (walk.skipDevices && attributes.device);
}

bool Listed(const Walk& walk, const EntryAttributes& attributes) {
    return attributes.directory == (walk.kind == Kind::Folders);
}

bool WalkedInto(const Walk& walk, const EntryAttributes& attributes) {
    // A link is not entered even when it counts as a directory, so a link that points back up
    // cannot send the walk round in circles.
    return walk.recursive && attributes.directory && !attributes.link;
}

// An undecodable name matters when the walk would have listed it or gone into it: in a recursive
// walk for files, such a folder is reported although folders are not listed, because the files in
// it are missed.
void ReportUndecodable(const Walk& walk, const QString& prefix, const FolderContents& contents) {
    if (walk.problems == nullptr || contents.undecodable.empty()) return;
    const QByteArray prefixBytes = PathBytes(prefix);
    for (const UndecodableEntry& entry : contents.undecodable) {
        if (LeftOut(walk, entry.attributes)) continue;
        // The mask is tried on a lossy decoding, with replacement characters for the bad bytes;
        // the report below keeps the raw bytes.
        const bool listed = Listed(walk, entry.attributes) &&
                            MatchesMask(QString::fromUtf8(entry.rawName), walk.mask);
        if (listed || WalkedInto(walk, entry.attributes))
            walk.problems->undecodableNames.append(prefixBytes + entry.rawName);
    }
}

// Adds the entries of Folder, then walks into its subfolders one after the other.
void Collect(const Walk& walk, const QString& folder) {
    const FolderContents contents = ReadFolder(folder);
    if (!contents.readable && walk.problems != nullptr)
        walk.problems->unreadableFolders.append(PathBytes(folder));
    const QString prefix = AddBackslash(folder);
    for (const DirectoryEntry& entry : contents.entries) {
        if (!Listed(walk, entry.attributes) || LeftOut(walk, entry.attributes)) continue;
        if (!MatchesMask(entry.name, walk.mask)) continue;
        if (walk.kind == Kind::Files) {
            walk.entries->append(prefix + entry.name);
        } else {
            walk.entries->append(AddBackslash(prefix + entry.name));
        }
    }
    // Stands before the return so that a walk of a single folder reports its undecodable names
    // too.
    ReportUndecodable(walk, prefix, contents);
    if (!walk.recursive) return;
    for (const DirectoryEntry& entry : contents.entries) {
        // The mask is not asked here: a subfolder whose own name does not match is still searched.
        // One that is left out takes everything below it along.
        if (!WalkedInto(walk, entry.attributes) || LeftOut(walk, entry.attributes)) continue;
        Collect(walk, AddBackslash(prefix + entry.name));
    }
}

// Where a walk puts what it finds.
struct Found {
    TStringArray* entries;
    ListingProblems* problems;
};

// The walk behind ListFiles: adds the file entries of Folder and below to Found.
void CollectFiles(const QString& folder, const QString& mask, bool recursive, bool skipSystem,
                  bool skipHidden, bool skipDevices, Found found) {
    Collect({Kind::Files, mask, recursive, skipSystem, skipHidden, skipDevices, found.entries,
             found.problems},
            folder);
}

// The walk behind ListFolders: adds the folder entries of Folder and below to Found.
void CollectFolders(const QString& folder, const QString& mask, bool recursive, bool skipSystem,
                    bool skipHidden, bool skipDevices, Found found) {
    Collect({Kind::Folders, mask, recursive, skipSystem, skipHidden, skipDevices, found.entries,
             found.problems},
            folder);
}

}  // namespace

TStringArray ListFiles(const QString& folder, const QString& mask, bool recursive, bool skipSystem,
                       bool skipHidden, bool skipDevices, ListingProblems* problems) {
    TStringArray entries;
    CollectFiles(folder, mask, recursive, skipSystem, skipHidden, skipDevices,
                 {&entries, problems});
    return entries;
}

TStringArray ListFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices,
                         ListingProblems* problems) {
    TStringArray entries;
    CollectFolders(folder, mask, recursive, skipSystem, skipHidden, skipDevices,
                   {&entries, problems});
    return entries;
}
