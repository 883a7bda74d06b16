#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What the enumeration tells about one entry of a folder.
struct EntryAttributes {
    bool directory = false;  // a folder, or a link that leads to one
    bool hidden = false;     // the name begins with "."
    bool system = false;     // never set on this system
    bool device = false;     // a character or block device, a FIFO or a socket
    bool link = false;       // a symbolic link, whatever it leads to
};

// An entry whose name is valid UTF-8, and so can be given as text.
struct DirectoryEntry {
    QString name;
    EntryAttributes attributes;
};

// An entry whose name is not valid UTF-8: it has no text form, only its bytes.
struct UndecodableEntry {
    QByteArray rawName;
    EntryAttributes attributes;
};

// Everything a folder holds, apart from "." and "..", in the order of the enumeration.
struct FolderContents {
    bool readable = false;  // false when the folder could not be opened or read to its end
    int error = 0;          // the system's error number when it could not
    std::vector<DirectoryEntry> entries;
    std::vector<UndecodableEntry> undecodable;
};

// Every entry of Folder (the current folder when Folder is empty), with its attributes,
// the names that are not valid UTF-8 apart. A link to a folder has the directory and the
// link attribute; a link that leads nowhere is an ordinary file. When Folder cannot be
// opened, or the enumeration breaks off, `readable` is false and `error` says why; the
// entries read before a break are kept.
FolderContents ReadFolder(const QString& folder);

// Path as the bytes that the system's calls take: its UTF-8 form.
QByteArray PathBytes(const QString& path);
