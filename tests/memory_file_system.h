// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file system in memory for tests: it can ignore case, refuse to list a folder or to
// rename an entry, lose an entry between the listing and the rename, answer success and
// change nothing, lack a rename that refuses to replace, refuse to open more folders
// than a descriptor limit allows, or refuse every change in a folder that may not be
// written or on a file system mounted read-only. Open folders stay the same folders when they are
// renamed, as on disk.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/text/case_rules.h"
#include "core/text/names.h"
#include "core/text/text.h"
#include "platform/file_system.h"

class MemoryFileSystem : public FileSystem {
  public:
    struct Node {
        EntryKind kind = EntryKind::File;
        QByteArray content;  // files: what they hold
        QByteArray target;   // links: the path they lead to
        std::vector<std::pair<QByteArray, std::shared_ptr<Node>>> children;  // folders, in order
        bool unlistable = false;  // searchable, not readable
        bool unwritable = false;  // no name in it may change: EACCES
    };

    explicit MemoryFileSystem(bool ignoreCase = false) : ignoreCase_(ignoreCase) {
        root_->kind = EntryKind::Folder;
    }

    // Adds the entry at the absolute Path with the folders on the way; a final "/" makes
    // a folder. Each file holds its own path.
    void Add(const QString& path) {
        const bool folder = path.endsWith(u'/');
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        std::shared_ptr<Node> node = root_;
        for (int i = 0; i < parts.size(); ++i) {
            const QByteArray name = EncodeName(parts[i]);
            std::shared_ptr<Node> child = Exact(*node, name);
            if (!child) {
                child = std::make_shared<Node>();
                child->kind = i + 1 < parts.size() || folder ? EntryKind::Folder : EntryKind::File;
                if (child->kind == EntryKind::File) child->content = EncodeName(path);
                node->children.emplace_back(name, child);
            }
            node = child;
        }
    }
    void Add(std::initializer_list<const char*> paths) {
        for (const char* path : paths) Add(QString::fromUtf8(path));
    }
    // Adds a link at Path that leads to the folder at Target.
    void AddLinkToFolder(const QString& path, const QString& target) {
        const qsizetype slash = path.lastIndexOf(u'/');
        std::shared_ptr<Node> parent = Find(EncodeName(path.left(slash)));
        auto link = std::make_shared<Node>();
        link->kind = EntryKind::LinkToFolder;
        link->target = EncodeName(target);
        parent->children.emplace_back(EncodeName(path.mid(slash + 1)), link);
    }
    // The node at the absolute Path, names matched as the file system matches them.
    std::shared_ptr<Node> Find(const QByteArray& path) {
        std::shared_ptr<Node> node = root_;
        for (const QByteArray& part : path.split('/')) {
            if (part.isEmpty() || part == ".") continue;
            if (node->kind == EntryKind::LinkToFolder) node = Find(node->target);
            if (!node || node->kind == EntryKind::File) return nullptr;
            node = Answering(*node, part);
            if (!node) return nullptr;
        }
        if (node && node->kind == EntryKind::LinkToFolder) return Find(node->target);
        return node;
    }
    // Every entry below the folder at Root, relative to it, folders with a final "/",
    // each file followed by "=" and its content; sorted by code unit.
    QStringList Tree(const QString& root) {
        QStringList lines;
        Collect(*Find(EncodeName(root)), QString(), &lines);
        lines.sort();
        return lines;
    }

    // Faults that tests switch on.
    bool noReplaceUnsupported = false;
    bool hardLinks = true;
    bool listsInLowerCase = false;  // every name listed lower-cased
    bool removesOnFailure = false;  // a refused rename removes the entry
    // Lookups still find an entry that a refused rename removed, as the kernel's name
    // cache answers for a FUSE driver that dropped it.
    bool cachesRemovedNames = false;
    int renamesDoingNothing = 0;        // the first so many renames answer success only
    std::set<QByteArray> refusedNames;  // renames from these names fail with EPERM
    std::function<void(const QByteArray& from)> beforeRename;  // runs before each rename
    // Runs before each operation that gives an entry the name Name: a rename, a link, or
    // the making of a file or folder; another program can take the name there.
    std::function<void(const QByteArray& name)> beforeNaming;
    bool makesFiles = true;  // false: making an empty file is not supported
    // Each spelling of a name gives its own identity, as a FUSE driver that numbers the
    // names it was asked for does.
    bool identityBySpelling = false;
    bool readOnly = false;  // every change of a name fails with EROFS
    FolderTraits traits;
    std::vector<Node*> listed;  // every folder listed, in order
    // Opening a folder while this many are open fails with EMFILE; 0 for no limit.
    int openFolderLimit = 0;

    // How many folders are open now, and the most that were open at once.
    int OpenFolders() const { return counts_->open; }
    int PeakOpenFolders() const { return counts_->peak; }

    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        std::shared_ptr<Node> node = Find(path);
        if (!node) return Error(FsStatus::NotFound, ENOENT);
        if (node->kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
        return Opened(node, folder);
    }
    FsResult OpenFolderNoFollow(const QByteArray& path, Folder* folder) override {
        std::shared_ptr<Node> node = root_;
        for (const QByteArray& part : path.split('/')) {
            if (part.isEmpty() || part == ".") continue;
            if (node->kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
            node = Answering(*node, part);
            if (!node) return Error(FsStatus::NotFound, ENOENT);
            if (node->kind == EntryKind::LinkToFolder) return Error(FsStatus::NotFolder, ELOOP);
        }
        if (node->kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
        return Opened(node, folder);
    }
    FsResult PathOf(const Folder& folder, QByteArray* path) override {
        if (&NodeOf(folder) == root_.get()) {
            *path = "/";
            return {};
        }
        if (!PathBelow(*root_, NodeOf(folder), QByteArray(), path))
            return Error(FsStatus::NotFound, ENOENT);
        return {};
    }
    FsResult IdentityOf(const Folder& folder, FolderIdentity* identity) override {
        *identity = {1, static_cast<quint64>(reinterpret_cast<quintptr>(&NodeOf(folder)))};
        return {};
    }
    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, Folder* folder) override {
        std::shared_ptr<Node> node = Answering(NodeOf(parent), name);
        if (!node) return Error(FsStatus::NotFound, ENOENT);
        if (node->kind == EntryKind::LinkToFolder) return Error(FsStatus::NotFolder, ELOOP);
        if (node->kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
        return Opened(node, folder);
    }
    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        Node& node = NodeOf(folder);
        listed.push_back(&node);
        if (node.unlistable) return Error(FsStatus::Failed, EACCES);
        entries->clear();
        for (const auto& [name, child] : node.children) {
            entries->push_back(
                {listsInLowerCase ? EncodeName(LowerText(NameForDisplay(name))) : name,
                 child->kind});
        }
        return {};
    }
    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        const auto cached = cachedNames_.find({&NodeOf(folder), name});
        if (cached != cachedNames_.end()) {
            *kind = cached->second;
            return {};
        }
        std::shared_ptr<Node> node = Answering(NodeOf(folder), name);
        if (!node) return Error(FsStatus::NotFound, ENOENT);
        *kind = node->kind;
        return {};
    }
    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        // The system finds an entry that answers to the new name before it asks the
        // driver, which then refuses the flag.
        if (noReplaceUnsupported) {
            if (beforeNaming) beforeNaming(to);
            return Position(NodeOf(folder), to) >= 0 ? Error(FsStatus::Exists, EEXIST)
                                                     : Error(FsStatus::NotSupported, EINVAL);
        }
        return Move(NodeOf(folder), from, to, false);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return Move(NodeOf(folder), from, to, true);
    }
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        if (!hardLinks) return Error(FsStatus::NotSupported, EPERM);
        Node& node = NodeOf(folder);
        if (beforeRename) beforeRename(from);
        if (beforeNaming) beforeNaming(to);
        const int source = Position(node, from);
        if (source < 0) return Error(FsStatus::NotFound, ENOENT);
        if (Position(node, to) >= 0) return Error(FsStatus::Exists, EEXIST);
        if (const int refused = ChangeRefused(node)) return Error(FsStatus::Failed, refused);
        node.children.emplace_back(Owned(to),
                                   node.children[static_cast<std::size_t>(source)].second);
        return {};
    }
    FsResult Unlink(const Folder& folder, const QByteArray& name) override {
        Node& node = NodeOf(folder);
        for (auto it = node.children.begin(); it != node.children.end(); ++it) {
            if (it->first == name) {
                if (const int refused = ChangeRefused(node))
                    return Error(FsStatus::Failed, refused);
                node.children.erase(it);
                return {};
            }
        }
        return Error(FsStatus::NotFound, ENOENT);
    }
    FsResult MakeFolder(const Folder& folder, const QByteArray& name) override {
        return Make(folder, name, EntryKind::Folder);
    }
    FsResult MakeFile(const Folder& folder, const QByteArray& name) override {
        if (!makesFiles) return Error(FsStatus::NotSupported, EPERM);
        return Make(folder, name, EntryKind::File);
    }
    FsResult RemoveFolder(const Folder& folder, const QByteArray& name) override {
        Node& node = NodeOf(folder);
        const int at = Position(node, name);
        if (at < 0) return Error(FsStatus::NotFound, ENOENT);
        const Node& entry = *node.children[static_cast<std::size_t>(at)].second;
        if (entry.kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
        if (!entry.children.empty()) return Error(FsStatus::Exists, ENOTEMPTY);
        if (const int refused = ChangeRefused(node)) return Error(FsStatus::Failed, refused);
        node.children.erase(node.children.begin() + at);
        return {};
    }
    FsResult IdentityOfEntry(const Folder& folder, const QByteArray& name,
                             FolderIdentity* identity) override {
        const std::shared_ptr<Node> node = Answering(NodeOf(folder), name);
        if (!node) return Error(FsStatus::NotFound, ENOENT);
        *identity = {1, static_cast<quint64>(reinterpret_cast<quintptr>(node.get()))};
        if (identityBySpelling) identity->device = qHash(name) | 2;
        return {};
    }
    FsResult StatusOfEntry(const Folder& folder, const QByteArray& name,
                           EntryStatus* status) override {
        const std::shared_ptr<Node> node = Answering(NodeOf(folder), name);
        if (!node) return Error(FsStatus::NotFound, ENOENT);
        IdentityOfEntry(folder, name, &status->identity);
        status->kind = node->kind == EntryKind::LinkToFolder ? EntryKind::Link : node->kind;
        status->links = node->kind == EntryKind::Folder ? 2 : NamesOf(*root_, node.get());
        status->size = node->content.size();
        return {};
    }
    FolderTraits TraitsOf(const Folder& folder) override {
        FolderTraits folderTraits = traits;
        folderTraits.changeRefused = ChangeRefused(NodeOf(folder));
        return folderTraits;
    }

  private:
    struct Counts {
        int open = 0;
        int peak = 0;
    };

    struct Handle : FolderHandle {
        Handle(std::shared_ptr<Node> node, std::shared_ptr<Counts> counts)
            : node(std::move(node)), counts(std::move(counts)) {
            this->counts->peak = std::max(this->counts->peak, ++this->counts->open);
        }
        ~Handle() override { --counts->open; }
        std::shared_ptr<Node> node;
        std::shared_ptr<Counts> counts;
    };

    FsResult Opened(std::shared_ptr<Node> node, Folder* folder) {
        if (openFolderLimit > 0 && counts_->open >= openFolderLimit)
            return Error(FsStatus::Failed, EMFILE);
        *folder = std::make_shared<Handle>(std::move(node), counts_);
        return {};
    }

    // Stores in *path the path of Target below From, whose path is Prefix; false when it
    // is not below it.
    static bool PathBelow(const Node& from, const Node& target, const QByteArray& prefix,
                          QByteArray* path) {
        for (const auto& [name, child] : from.children) {
            if (child.get() == &target) {
                *path = prefix + '/' + name;
                return true;
            }
            if (child->kind == EntryKind::Folder &&
                PathBelow(*child, target, prefix + '/' + name, path))
                return true;
        }
        return false;
    }
    // The error for any change of a name in Folder; 0 where it may change.
    int ChangeRefused(const Node& folder) const {
        if (readOnly) return EROFS;
        return folder.unwritable ? EACCES : 0;
    }
    // How many names below From lead to Target.
    static quint64 NamesOf(const Node& from, const Node* target) {
        quint64 names = 0;
        for (const auto& [name, child] : from.children) {
            if (child.get() == target) ++names;
            if (child->kind == EntryKind::Folder) names += NamesOf(*child, target);
        }
        return names;
    }
    static Node& NodeOf(const Folder& folder) { return *static_cast<Handle&>(*folder).node; }

    static FsResult Error(FsStatus status, int error) {
        return {status, QString::fromLocal8Bit(std::strerror(error))};
    }

    // Name as a copy of its own: a name given may point into its caller's storage (the
    // names of a journal), which a disk does not keep.
    static QByteArray Owned(QByteArray name) {
        name.detach();
        return name;
    }
    static std::shared_ptr<Node> Exact(const Node& folder, const QByteArray& name) {
        for (const auto& [childName, child] : folder.children)
            if (childName == name) return child;
        return nullptr;
    }

    // The position of the entry that answers to Name, or -1.
    int Position(const Node& folder, const QByteArray& name) const {
        for (std::size_t i = 0; i < folder.children.size(); ++i)
            if (folder.children[i].first == name) return static_cast<int>(i);
        if (!ignoreCase_) return -1;
        for (std::size_t i = 0; i < folder.children.size(); ++i) {
            if (EqualIgnoringCase(NameForDisplay(folder.children[i].first), NameForDisplay(name)))
                return static_cast<int>(i);
        }
        return -1;
    }

    std::shared_ptr<Node> Answering(const Node& folder, const QByteArray& name) const {
        const int at = Position(folder, name);
        return at < 0 ? nullptr : folder.children[static_cast<std::size_t>(at)].second;
    }

    FsResult Make(const Folder& folder, const QByteArray& name, EntryKind kind) {
        Node& node = NodeOf(folder);
        if (beforeNaming) beforeNaming(name);
        if (Position(node, name) >= 0) return Error(FsStatus::Exists, EEXIST);
        if (const int refused = ChangeRefused(node)) return Error(FsStatus::Failed, refused);
        auto child = std::make_shared<Node>();
        child->kind = kind;
        node.children.emplace_back(Owned(name), child);
        cachedNames_.erase({&node, name});
        return {};
    }

    FsResult Move(Node& folder, const QByteArray& from, const QByteArray& to, bool replace) {
        if (beforeRename) beforeRename(from);
        if (beforeNaming) beforeNaming(to);
        // As the system orders its checks: a read-only mount first, then the names, then
        // the folder's permissions.
        if (readOnly) return Error(FsStatus::Failed, EROFS);
        const int source = Position(folder, from);
        if (source < 0) return Error(FsStatus::NotFound, ENOENT);
        if (refusedNames.count(folder.children[static_cast<std::size_t>(source)].first) != 0) {
            if (removesOnFailure) {
                const auto& removed = folder.children[static_cast<std::size_t>(source)];
                if (cachesRemovedNames)
                    cachedNames_[{&folder, removed.first}] = removed.second->kind;
                folder.children.erase(folder.children.begin() + source);
            }
            return Error(FsStatus::Failed, EPERM);
        }
        if (renamesDoingNothing > 0) {
            --renamesDoingNothing;
            return {};
        }
        const int target = Position(folder, to);
        if (target >= 0 && !replace) return Error(FsStatus::Exists, EEXIST);
        if (const int refused = ChangeRefused(folder)) return Error(FsStatus::Failed, refused);
        auto entry = folder.children[static_cast<std::size_t>(source)];
        if (target >= 0 && target != source) {
            // As the system replaces: a folder only an empty folder, anything else only
            // what is not a folder.
            const Node& replaced = *folder.children[static_cast<std::size_t>(target)].second;
            const bool sourceFolder = entry.second->kind == EntryKind::Folder;
            if (sourceFolder && replaced.kind != EntryKind::Folder)
                return Error(FsStatus::NotFolder, ENOTDIR);
            if (!sourceFolder && replaced.kind == EntryKind::Folder)
                return Error(FsStatus::Failed, EISDIR);
            if (sourceFolder && !replaced.children.empty())
                return Error(FsStatus::Exists, ENOTEMPTY);
            folder.children.erase(folder.children.begin() + target);
        }
        const int at = Position(folder, from);
        folder.children[static_cast<std::size_t>(at)].first = Owned(to);
        return {};
    }

    void Collect(const Node& folder, const QString& prefix, QStringList* lines) {
        for (const auto& [name, child] : folder.children) {
            const QString path = prefix + NameForDisplay(name);
            if (child->kind == EntryKind::Folder) {
                lines->append(path + u'/');
                Collect(*child, path + u'/', lines);
            } else if (child->kind == EntryKind::LinkToFolder) {
                lines->append(path + QStringLiteral("@"));
            } else {
                lines->append(path + u'=' + NameForDisplay(child->content));
            }
        }
    }

    bool ignoreCase_;
    std::map<std::pair<const Node*, QByteArray>, EntryKind> cachedNames_;
    std::shared_ptr<Node> root_ = std::make_shared<Node>();
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};
