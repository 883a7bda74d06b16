// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/run_engine.h"

#include <algorithm>

#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/text/catalogue.h"
#include "core/text/names.h"
#include "core/text/numeric.h"
#include "core/text/path_separator.h"
#include "core/text/text.h"
#include "core/tree/absolute_path.h"
#include "core/tree/display_path.h"
#include "core/tree/folder_way.h"
#include "core/tree/listing.h"
#include "core/tree/ordering.h"

namespace {

const QString kMask = QStringLiteral("*.*");

// A folder of the run below the chosen one, known by the name the listing found it
// under, with the name it has on disk now.
struct Node {
    Node* parent = nullptr;
    QByteArray name;        // on disk now; empty for the chosen folder
    std::size_t depth = 0;  // folders between it and the chosen folder, itself included
    std::unordered_map<QString, std::unique_ptr<Node>> children;  // by the name listed under
};

// An entry of a list taken apart: the folder that holds it and its own name, a view of
// the listed path.
struct Entry {
    Node* parent = nullptr;
    QStringView name;
    bool folder = false;
};

// A failure whose path is worked out at the end of the run, when every folder has its
// last name.
struct PendingFailure {
    Node* parent = nullptr;
    QByteArray name;
    bool folder = false;
    RenameResult result;
    QByteArray listed;  // for what the listing could not read: the path it gave
};

// Where every folder of the run is on disk: the folders the run renamed itself carry
// their new names, and each entry is renamed inside its folder through an open handle.
class Places {
  public:
    // Root is the folder as the lists' paths begin with it; Shown, as paths are shown.
    Places(FileSystem& fileSystem, const QString& root, const QString& shown, Folder top)
        : fileSystem_(fileSystem),
          prefix_(AddBackslash(root)),
          shown_(AddBackslash(shown)),
          top_(std::move(top)) {}

    // Entry I of List (below the chosen folder); the folders on its way are created as
    // they are first met.
    Entry EntryOf(const PathList& list, qsizetype i) {
        if (&list != nodesList_) {
            nodesList_ = &list;
            nodesOfFolders_.assign(static_cast<std::size_t>(list.FolderCount()), nullptr);
        }
        Node*& node = nodesOfFolders_[static_cast<std::size_t>(list.FolderOf(i))];
        if (node == nullptr) node = NodeOf(list.FolderPath(list.FolderOf(i)));
        return {node, list.Name(i), list.IsFolder(i)};
    }

    // Records that the folder Name of Parent now has NewName.
    void FolderRenamed(Node* parent, QStringView name, const QByteArray& newName) {
        Node* renamed = Child(parent, name.toString());
        renamed->name = newName;
        // A closed folder of the way is opened again by its name now.
        if (renamed->depth <= wayNodes_.size() && wayNodes_[renamed->depth - 1] == renamed)
            way_->Renamed(renamed->depth, newName);
        // Only the path of a folder at or below the renamed one changes.
        for (Node* n = pathNode_; n != nullptr; n = n->parent) {
            if (n == renamed) {
                ++generation_;
                break;
            }
        }
    }

    // Opens the folder that Node is, as LastFolder with LastTraits. Answers nullopt once
    // it is open, and the failure, with its reason, when a folder on the way can no
    // longer be opened.
    std::optional<RenameResult> OpenFailure(Node* node) {
        if (node == lastNode_ && lastFolder_) return std::nullopt;
        lastNode_ = nullptr;
        lastFolder_.reset();
        lastNames_ = FolderNames();
        std::vector<Node*> way(node->depth);
        for (Node* n = node; n != &root_; n = n->parent) way[n->depth - 1] = n;
        if (!way_) {
            Folder root = top_;
            if (!root) {
                const FsResult opened = fileSystem_.OpenFolder(
                    prefix_.isEmpty() ? QByteArray(".") : EncodeName(prefix_), &root);
                if (!opened.ok()) return Failure(opened);
            }
            way_.emplace(fileSystem_, std::move(root));
        }
        // Open handles stay with their folders when those are renamed, and closed ones are
        // opened again by their names now: the part of the way that the last folder shares
        // is kept.
        std::size_t shared = 0;
        while (shared < wayNodes_.size() && shared < way.size() && wayNodes_[shared] == way[shared])
            ++shared;
        way_->Ascend(shared);
        wayNodes_.resize(shared);
        for (std::size_t i = shared; i < way.size(); ++i) {
            const FsResult opened = way_->Descend(way[i]->name);
            if (!opened.ok()) return Failure(opened);
            wayNodes_.push_back(way[i]);
        }
        Folder current;
        const FsResult reached = way_->Deepest(&current);
        if (!reached.ok()) return Failure(reached);
        lastNode_ = node;
        lastFolder_ = current;
        lastTraits_ = fileSystem_.TraitsOf(current);
        return std::nullopt;
    }

    // The folder OpenFailure opened last, its traits, and its names as the renames there
    // keep them.
    const Folder& LastFolder() const { return lastFolder_; }
    const FolderTraits& LastTraits() const { return lastTraits_; }
    FolderNames* LastNames() { return &lastNames_; }

    // The path of Node as it is on disk now, with a final separator.
    const QString& PathNow(Node* node) {
        if (node == pathNode_ && generation_ == pathGeneration_) return pathNow_;
        // Built from the top down: a deep folder's path is long.
        std::vector<const Node*> way(node->depth);
        for (const Node* n = node; n != &root_; n = n->parent) way[n->depth - 1] = n;
        QString path;
        for (const Node* n : way) path.append(NameForDisplay(n->name)).append(kPathSeparator);
        pathNode_ = node;
        pathGeneration_ = generation_;
        pathNow_ = shown_ + path;
        relativeNow_ = path;
        return pathNow_;
    }

    // The path of Node as PathNow gives it, relative to the chosen folder.
    const QString& RelativePathNow(Node* node) {
        PathNow(node);
        return relativeNow_;
    }

    // Listed, a path the listing gave as bytes, as it is on disk now.
    QString ListedPathNow(const QByteArray& listed) {
        const QByteArray prefix = EncodeName(prefix_);
        if (!listed.startsWith(prefix)) return NameForDisplay(listed);
        const QByteArray relative = listed.mid(prefix.size());
        Node* node = &root_;
        qsizetype start = 0;
        for (qsizetype slash; (slash = relative.indexOf('/', start)) >= 0; start = slash + 1) {
            QString name;
            if (!DecodeName(relative.mid(start, slash - start), &name)) break;
            const auto child = node->children.find(name);
            if (child == node->children.end()) break;
            node = child->second.get();
        }
        return PathNow(node) + NameForDisplay(relative.mid(start));
    }

  private:
    // The folder at the listed path Folder (with its final separator), below the chosen
    // folder.
    Node* NodeOf(const QString& folder) {
        const QStringView relative =
            QStringView(folder).sliced(std::min(prefix_.size(), folder.size()));
        Node* node = &root_;
        qsizetype start = 0;
        for (qsizetype slash; (slash = relative.indexOf(kPathSeparator, start)) >= 0;
             start = slash + 1) {
            node = Child(node, relative.mid(start, slash - start).toString());
        }
        return node;
    }

    static RenameResult Failure(const FsResult& result) {
        const FailureCode code = result.status == FsStatus::NotFound    ? FailureCode::Vanished
                                 : result.status == FsStatus::NotFolder ? FailureCode::NotFolder
                                                                        : FailureCode::SystemError;
        return {RenameOutcome::Failed,
                code,
                code == FailureCode::SystemError ? result.message : QString(),
                {}};
    }

    static Node* Child(Node* node, const QString& name) {
        std::unique_ptr<Node>& child = node->children[name];
        if (!child) {
            child = std::make_unique<Node>();
            child->parent = node;
            child->name = EncodeName(name);
            child->depth = node->depth + 1;
        }
        return child.get();
    }

    FileSystem& fileSystem_;
    QString prefix_;
    QString shown_;
    Node root_;
    // The way from the chosen folder down to the folder of the last entry, and its folders;
    // opened at the first entry.
    Folder top_;  // the chosen folder, when the request brought it open
    std::optional<FolderWay> way_;
    std::vector<Node*> wayNodes_;
    Node* lastNode_ = nullptr;
    Folder lastFolder_;
    FolderTraits lastTraits_;
    FolderNames lastNames_;  // of the last folder opened, as renames there need them
    int generation_ = 0;
    Node* pathNode_ = nullptr;
    int pathGeneration_ = -1;
    QString pathNow_;
    QString relativeNow_;
    // The node of each folder of the list in hand, once met.
    const PathList* nodesList_ = nullptr;
    std::vector<Node*> nodesOfFolders_;
};

// The name of the entry at Path, as shown in a sentence.
QString LastComponent(const QString& path) {
    const QStringView trimmed =
        path.endsWith(kPathSeparator) ? QStringView(path).chopped(1) : QStringView(path);
    return DisplayPath(trimmed.mid(trimmed.lastIndexOf(kPathSeparator) + 1).toString());
}

void AddListingProblems(const ListingProblems& problems, QSet<QByteArray>& reported,
                        std::vector<RunLists::Problem>& found) {
    for (const QByteArray& raw : problems.undecodableNames) {
        if (reported.contains(raw)) continue;
        reported.insert(raw);
        found.push_back({raw, FailureCode::UndecodableName, {}});
    }
    for (const ListingProblems::Unreadable& folder : problems.unreadableFolders) {
        if (reported.contains(folder.path)) continue;
        reported.insert(folder.path);
        found.push_back({folder.path, FailureCode::UnreadableFolder, folder.systemText});
    }
}

// Moves the entries of List that Held names to the problems, with their reason.
void LeaveHeldEntries(PathList& list, const QStringList& held, const Environment& environment,
                      std::vector<RunLists::Problem>& found) {
    if (held.isEmpty()) return;
    const QSet<QString> heldSet(held.begin(), held.end());
    list.RemoveIf([&](qsizetype i) {
        // Only a temporary name can be held; the others are not looked up.
        if (!list.Name(i).startsWith(u'.')) return false;
        const QString path = list.Path(i);
        const QString clean = list.IsFolder(i) ? path.chopped(1) : path;
        if (!heldSet.contains(AbsoluteCleanPath(clean, environment))) return false;
        found.push_back({EncodeName(path), FailureCode::HeldByUnfinishedRun, {}});
        return true;
    });
}

// Takes out of List the entries that SecondNames names, each found first by its name: the
// second names and placeholders that the run removes first.
void LeaveOutSecondNames(PathList& list, const QStringList& secondNames,
                         const Environment& environment) {
    if (secondNames.isEmpty()) return;
    const QSet<QString> paths(secondNames.begin(), secondNames.end());
    QSet<QString> names;
    for (const QString& path : secondNames) names.insert(path.section(u'/', -1));
    list.RemoveIf([&](qsizetype i) {
        if (!names.contains(list.Name(i).toString())) return false;
        const QString path = list.Path(i);
        return paths.contains(
            AbsoluteCleanPath(list.IsFolder(i) ? path.chopped(1) : path, environment));
    });
}

// ScaledRound(Index, Last, 100) for the indexes of a phase, one after the other, asked of
// ScaledRound only where it changes: it never falls as the index rises, so the next
// index at which it grows is found by halving.
class PhaseProgress {
  public:
    explicit PhaseProgress(int last) : last_(last) {}

    int At(int index) {
        if (index < nextChange_) return percent_;
        percent_ = static_cast<int>(ScaledRound(index, last_, 100));
        int low = index + 1;
        int high = last_ + 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (ScaledRound(middle, last_, 100) > percent_) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        nextChange_ = low;
        return percent_;
    }

  private:
    int last_;
    int nextChange_ = 0;
    int percent_ = 0;
};

// Counts the entries of List from From on, which a stop kept the run from reaching: in
// Report.left those whose name would have changed, in Report.unchanged the others.
void CountNotReached(const PathList& list, qsizetype from, CaseMode mode, NamePart part,
                     RunReport& report) {
    QString newName;
    for (qsizetype i = from; i < list.size(); ++i) {
        const QStringView name = list.Name(i);
        if (!CaseChangedNameInto(name, mode, list.IsFolder(i), &newName, part)) continue;
        if (name == newName)
            ++report.unchanged;
        else
            ++report.left;
    }
}

void RunOnePhase(const PathList& list, RunPhase phase, CaseMode mode, NamePart part,
                 RunListener& listener, FileSystem& fileSystem, const Environment& environment,
                 Places& places, RunReport& report, std::vector<PendingFailure>& pending,
                 RunRecorder* recorder) {
    // A phase after a stop only counts what it leaves.
    if (report.stopped) {
        CountNotReached(list, 0, mode, part, report);
        return;
    }
    if (list.isEmpty()) return;
    listener.PhaseStarted(phase);
    const bool follows = listener.FollowsEntries();
    const int last = static_cast<int>(list.size()) - 1;
    PhaseProgress progress(last);
    // Written over for each entry: their memory serves the whole phase.
    QString newName;
    QByteArray oldBytes;
    QByteArray newBytes;
    for (int i = 0; i <= last; ++i) {
        if (listener.StopRequested()) {
            report.stopped = true;
            CountNotReached(list, i, mode, part, report);
            break;
        }
        listener.EntryStarted(i, last, progress.At(i));
        const Entry entry = places.EntryOf(list, i);
        if (!CaseChangedNameInto(entry.name, mode, entry.folder, &newName, part)) continue;
        EncodeNameInto(entry.name, &oldBytes);
        EncodeNameInto(newName, &newBytes);
        const QString parentNow = places.PathNow(entry.parent);
        // A name that stays as it is asks nothing of the disk and leaves nothing to undo.
        RenameResult result{RenameOutcome::Unchanged, FailureCode::None, {}, {}};
        if (oldBytes == newBytes) {
            // Unless the driver shows names in a case of its own: then the name the
            // listing gave says nothing of the name on disk.
            if (!places.OpenFailure(entry.parent) &&
                RefusedUnchanged(places.LastTraits(), oldBytes)) {
                result = RenameInFolder(fileSystem, places.LastFolder(), places.LastTraits(),
                                        oldBytes, newBytes, entry.folder, recorder, environment);
            }
        } else {
            const FsResult recorded =
                recorder == nullptr ? FsResult{}
                                    : recorder->RenameStarting(places.RelativePathNow(entry.parent),
                                                               oldBytes, newBytes, entry.folder);
            const std::optional<RenameResult> failure =
                recorded.ok()
                    ? places.OpenFailure(entry.parent)
                    : RenameResult{
                          RenameOutcome::Failed, FailureCode::SystemError, recorded.message, {}};
            if (failure) {
                result = *failure;
            } else {
                result = RenameInFolder(fileSystem, places.LastFolder(), places.LastTraits(),
                                        oldBytes, newBytes, entry.folder, recorder, environment,
                                        places.LastNames());
            }
            if (recorder != nullptr) recorder->RenameFinished(result);
        }
        if (follows) listener.EntryFinishedIn(parentNow, entry.name, newName, entry.folder, result);
        switch (result.outcome) {
            case RenameOutcome::Renamed:
                ++report.renamed;
                if (entry.folder) places.FolderRenamed(entry.parent, entry.name, newBytes);
                break;
            case RenameOutcome::Unchanged:
                ++report.unchanged;
                break;
            case RenameOutcome::Failed:
                pending.push_back({entry.parent, oldBytes, entry.folder, result, {}});
                report.failures.push_back({});  // filled in at the end of the run
                break;
        }
    }
    listener.PhaseEnded(phase);
}

}  // namespace

void RunListener::EntryFinishedIn(const QString& folderNow, QStringView name, QStringView newName,
                                  bool folder, const RenameResult& result) {
    QString path = folderNow;
    path.append(name);
    QString newPath = folderNow;
    newPath.append(newName);
    if (folder) {
        path.append(kPathSeparator);
        newPath.append(kPathSeparator);
    }
    EntryFinished(path, newPath, result);
}

RunLists ListRun(const RunRequest& request, FileSystem& fileSystem, const Environment& environment,
                 Threads& threads, const FolderRead& folderRead, ListingListener* listener) {
    RunLists lists;
    ListingProblems problems;
    lists.stopped = !ListFilesAndFolders(
        request.folder, kMask, request.recursive, false, !request.hidden, false,
        request.files ? &lists.files : nullptr, request.folders ? &lists.folders : nullptr,
        &problems, fileSystem, threads, folderRead, request.top, request.exclude, listener,
        request.include);
    if (lists.stopped) return lists;
    const QCollator collator = CollatorForLocale(request.collationLocale);
    SortList(lists.files, collator, threads);
    SortList(lists.folders, collator, threads);
    QSet<QByteArray> reported;
    AddListingProblems(problems, reported, lists.problems);
    LeaveHeldEntries(lists.files, request.held, environment, lists.problems);
    LeaveHeldEntries(lists.folders, request.held, environment, lists.problems);
    LeaveOutSecondNames(lists.files, request.secondNames, environment);
    LeaveOutSecondNames(lists.folders, request.secondNames, environment);
    return lists;
}

QString WorkedInFolder(const RunRequest& request, FileSystem& fileSystem) {
    QByteArray path;
    QString name;
    if (request.top && fileSystem.PathOf(request.top, &path).ok() && DecodeName(path, &name))
        return name;
    return request.folder;
}

RunReport RunCaseChange(const RunRequest& request, RunListener& listener, FileSystem& fileSystem,
                        const Environment& environment, Threads& threads, const RunLists* lists,
                        RunRecorder* recorder) {
    RunLists listed;
    if (lists == nullptr) {
        listed = ListRun(request, fileSystem, environment, threads);
        lists = &listed;
    }
    RunReport report;
    Places places(fileSystem, request.folder, WorkedInFolder(request, fileSystem), request.top);
    std::vector<PendingFailure> pending;
    for (const RunLists::Problem& problem : lists->problems) {
        pending.push_back({nullptr,
                           {},
                           false,
                           {RenameOutcome::Failed, problem.code, problem.systemText, {}},
                           problem.path});
        report.failures.push_back({});
    }
    if (request.files)
        RunOnePhase(lists->files, RunPhase::Files, request.mode, request.part, listener, fileSystem,
                    environment, places, report, pending, recorder);
    if (request.folders)
        RunOnePhase(lists->folders, RunPhase::Folders, request.mode, request.part, listener,
                    fileSystem, environment, places, report, pending, recorder);

    // Every failure named as it is on disk after the run.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingFailure& p = pending[i];
        RunFailure& failure = report.failures[i];
        failure.code = p.result.code;
        failure.systemText = p.result.systemText;
        if (p.parent == nullptr) {
            failure.path = places.ListedPathNow(p.listed);
            continue;
        }
        const QString parentNow = places.PathNow(p.parent);
        const QString end = p.folder ? QString(kPathSeparator) : QString();
        failure.path = parentNow + NameForDisplay(p.name) + end;
        if (!p.result.holder.isEmpty())
            failure.holder = parentNow + NameForDisplay(p.result.holder) + end;
    }
    return report;
}

QString FailureReasonText(const RunFailure& failure, bool swedish) {
    return FailureReasonText(failure.code, failure.systemText, failure.holder, swedish);
}

QString FailureReasonText(FailureCode code, const QString& systemText, const QString& holder,
                          bool swedish) {
    const auto text = [swedish](const char* source) { return Tr(swedish, "Failure", source); };
    switch (code) {
        case FailureCode::Taken:
            return holder.isEmpty()
                       ? text(QT_TRANSLATE_NOOP("Failure",
                                                "a different entry already has that name"))
                       : text(QT_TRANSLATE_NOOP("Failure",
                                                "a different entry, %1, already has that name"))
                             .arg(LastComponent(holder));
        case FailureCode::Vanished:
            return text(QT_TRANSLATE_NOOP("Failure", "no longer there"));
        case FailureCode::NotFolder:
            return text(QT_TRANSLATE_NOOP("Failure", "not a folder, or a link to elsewhere"));
        case FailureCode::UnreadableFolder:
            return text(QT_TRANSLATE_NOOP("Failure", "the folder could not be read")) +
                   (systemText.isEmpty() ? QString() : QStringLiteral(": ") + systemText);
        case FailureCode::UndecodableName:
            return text(QT_TRANSLATE_NOOP("Failure", "the name is not valid UTF-8 text"));
        case FailureCode::UnchangedByFileSystem:
            return text(QT_TRANSLATE_NOOP(
                "Failure", "the file system answered success but did not change the name"));
        case FailureCode::FolderContentsAtRisk:
            return text(QT_TRANSLATE_NOOP(
                "Failure",
                "the driver of this file system could lose the contents of a renamed folder"));
        case FailureCode::LeftUnderTemporaryName:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "the change failed and the entry is left as %1"))
                .arg(LastComponent(holder));
        case FailureCode::RemovedByFileSystem:
            return text(QT_TRANSLATE_NOOP(
                "Failure", "the file system removed the entry while refusing the change"));
        case FailureCode::FolderMadeAgain:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "the file system removed the empty folder while "
                                          "refusing the change; it was made again"));
        case FailureCode::DriverDamagesFiles:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "this FAT driver damages files when names change; "
                                          "mount the drive with the kernel's vfat driver"));
        case FailureCode::DriverShowsOwnCase:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "this drive's driver shows names in a case of its "
                                          "own, so what would change cannot be seen"));
        case FailureCode::NameTooLong:
            return text(
                QT_TRANSLATE_NOOP("Failure", "the new name is longer than the file system allows"));
        case FailureCode::NoSafeRename:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "the file system cannot rename without the risk of "
                                          "replacing another entry"));
        case FailureCode::HeldByUnfinishedRun:
            return text(QT_TRANSLATE_NOOP("Failure",
                                          "left by a run that did not finish; undo that run first "
                                          "(Undo last run, or nomtide-cli --undo)"));
        case FailureCode::SystemError:
            return systemText;
        case FailureCode::None:
            break;
    }
    return {};
}
