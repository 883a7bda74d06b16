// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "core/text/text.h"
#include "core/tree/path_list.h"
#include "platform/file_system.h"
#include "platform/threads.h"

// What a listing could not give as text. Paths are raw bytes, the folder as the caller
// gave it in UTF-8 followed by the name exactly as the system holds it.
struct ListingProblems {
    // Entries that the listing would have given, and folders that it would have walked
    // into, whose names are not valid UTF-8; each at most once per listing.
    QList<QByteArray> undecodableNames;
    // A folder that could not be opened or read to its end.
    struct Unreadable {
        QByteArray path;
        QString systemText;  // the system's own text for the error

        bool operator==(const Unreadable&) const = default;
    };
    // Such folders, the top folder included.
    QList<Unreadable> unreadableFolders;
};

// What a listing hands on of each folder it read, while that folder is still open: the
// folder's path in UTF-8 (as the caller gave the top folder) with a final "/", the open
// folder, and every entry it holds (hidden ones and those the mask leaves out included).
using FolderRead = std::function<void(const QByteArray& path, const Folder& folder,
                                      std::vector<RawEntry> entries)>;

// Who follows a listing as it goes: hears how many entries it has read, and is asked
// whether to stop. The calls may come from each of the listing's threads, but never two at
// once.
class ListingListener {
  public:
    virtual ~ListingListener() = default;
    // Asked before each folder is read: true ends the listing there, with what it listed
    // so far; it is not asked again.
    virtual bool StopRequested() { return false; }
    // The listing has read Entries entries so far, every one the system gave (those left
    // out included), in every folder read; told after each folder, with a growing count.
    virtual void EntriesRead(qint64 entries) { (void)entries; }
};

// Why an exclusion (or inclusion) pattern can match no entry below the folder whose absolute, clean
// path is Folder: it is empty (or only separators), it holds a "." or ".." part, which no
// entry's path does, or it is an absolute path into Folder itself, which a pattern names
// below Folder (a leading "/" only ties a pattern to the top of Folder).
enum class PatternFault { None, Empty, DotParts, PathOfFolder };
PatternFault FaultOfPattern(const QString& pattern, const QString& folder);

// Full paths of the files in Folder and, when Recursive, in every folder below it, depth
// first: a folder's own files, then everything below its first subfolder, then below
// the next. Within a folder entries come in the order of the system's enumeration. Only
// names that match Mask (MatchesMask) are listed, but the walk goes into every subfolder.
// An entry, folders included, is left out when a Skip flag that is true finds its
// attribute set; a folder left out is not walked into. Links to folders are never walked
// into, and each folder is opened inside the one above it without following links, so a
// folder swapped for a link is never entered. Where the file system allows it
// (AllowsConcurrentCalls), the subtrees of Folder are read on several threads that Threads
// starts (where it starts none, on the thread in hand), and what they find is given in the order
// above. Each thread holds at most kMaxOpenFolders folders open, so a tree of any depth is walked.
// A file entry is AddBackslash(folder) followed by the name; the top folder is used as given. Never
// fails: what cannot be read adds nothing, and is added to Problems, with the system's text, when
// it is given.
TStringArray ListFiles(const QString& folder, const QString& mask, bool recursive, bool skipSystem,
                       bool skipHidden, bool skipDevices, ListingProblems* problems,
                       FileSystem& fileSystem, Threads& threads);

// Full paths, each with a final separator, of the subfolders of Folder and, when
// Recursive, of every folder below them: all matching subfolders of a folder before
// anything below them, then everything below the first, then below the next. Links to
// folders are listed but never walked into. Otherwise as ListFiles.
TStringArray ListFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices,
                         ListingProblems* problems, FileSystem& fileSystem, Threads& threads);

// ListFiles and ListFolders of the same arguments in one walk, each list in the order
// that its own function gives, the problems of both together (each at most once). A
// null list is not filled.
// FolderRead, when given, is called for every folder the listing read, from several
// threads at once where the listing reads on several. Top, when given,
// is Folder already open: the walk starts there instead of opening Folder by path.
// An entry that matches a pattern of Exclude is left out, a folder with everything below
// it (not walked into): a pattern without "/" is matched (MatchesMask) against the entry's
// name, one with "/" part by part against its path below Folder, so that "*" stays within
// one name; a pattern ending in "/" matches folders only.
// Include, when not empty, holds patterns of the same form, and then only the entries that
// match one of them (and none of Exclude) are listed; a folder that matches none is still
// walked into, since what lies below it may match.
void ListFilesAndFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices, TStringArray* files,
                         TStringArray* folders, ListingProblems* problems, FileSystem& fileSystem,
                         Threads& threads, const FolderRead& folderRead = {},
                         const Folder& top = {}, const QStringList& exclude = {},
                         const QStringList& include = {});
// As above, into lists that hold each folder's path once. Listener, when given, follows
// the listing (ListingListener) and may stop it. False when it was stopped: the lists
// and the problems then hold what was found before.
bool ListFilesAndFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices, PathList* files,
                         PathList* folders, ListingProblems* problems, FileSystem& fileSystem,
                         Threads& threads, const FolderRead& folderRead = {},
                         const Folder& top = {}, const QStringList& exclude = {},
                         ListingListener* listener = nullptr, const QStringList& include = {});
