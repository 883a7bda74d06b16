/*
 * Changes the case of the file and folder names below one folder and gathers the outcome in a
 * single report. A run has up to two phases, files and then folders, and each makes its own
 * listing, so the folder phase lists the disk as the file phase left it. Within a phase each entry
 * is turned into a new path by the listener's current case choice, passed to the renamer, and
 * counted or recorded as a failure. The renamer, the report and the set of paths already reported
 * are shared by both phases.
 */
#include "app/run_engine.h"

#include <QSet>

#include "drawing/numeric.h"
#include "platform/path_separator.h"
#include "platform/rename.h"
#include "util/listing.h"
#include "util/ordering.h"
#include "util/text.h"

namespace {

const QString kMask = QStringLiteral("*.*");

// Only the last path component changes: the folder part keeps its case, the base name is
// proper-cased and the extension upper-cased. For "my.photo.jpg" the last dot is at 8, so the base
// is "my.photo" and the extension ".JPG". A name whose only dot comes first, such as ".profile",
// is all extension and becomes ".PROFILE".
QString CorrectFilePath(const QString& entry) {
    const qsizetype slash = entry.lastIndexOf(kPathSeparator);
    const QString pathPart = entry.left(slash + 1);
    const QString name = entry.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QString baseName = LeftText(name, static_cast<int>(name.size() - extension.size()));
    return (pathPart.isEmpty() ? pathPart : AddBackslash(pathPart)) +
           ProperCase(baseName, kWordSeparators) + UpperText(extension);
}

// Adds what the listing could not read to the report, each path once per run.
void ReportListingProblems(const ListingProblems& problems, QSet<QByteArray>& reported,
                           RunReport& report) {
    // Duplicates are judged on the raw bytes, because fromUtf8 puts replacement characters for
    // invalid bytes and two different names could then look alike.
    for (const QByteArray& raw : problems.undecodableNames) {
        if (reported.contains(raw)) continue;
        reported.insert(raw);
        report.failures.push_back(
            {QString::fromUtf8(raw), QStringLiteral("the name is not valid UTF-8 text")});
    }
    for (const QByteArray& raw : problems.unreadableFolders) {
        if (reported.contains(raw)) continue;
        reported.insert(raw);
        report.failures.push_back(
            {QString::fromUtf8(raw), QStringLiteral("the folder could not be read")});
    }
}

void RunOnePhase(const RunRequest& request, RunPhase phase, RunListener& listener,
                 SafeRenamer& renamer, QSet<QByteArray>& reported, RunReport& report) {
    ListingProblems problems;
    TStringArray list =
        phase == RunPhase::Files
            ? ListFiles(request.folder, kMask, request.recursive, false, false, false, &problems)
            : ListFolders(request.folder, kMask, request.recursive, false, false, false, &problems);
    // This comes before the empty check, so that a listing that found nothing but problems still
    // gets them into the report.
    ReportListingProblems(problems, reported, report);
    if (list.isEmpty()) return;
    SortList(list, false);

    listener.PhaseStarted(phase);
    const int last = static_cast<int>(list.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        listener.EntryStarted(i, last, static_cast<int>(ScaledRound(i, last, 100)));
        // The case index is asked for again at each entry, so a choice changed during the run
        // applies from the next entry on. An index that matches no case skips the entry: it had
        // its EntryStarted, but gets no EntryFinished and no count.
        const std::optional<QString> newPath =
            CaseChangedPath(list[i], listener.CaseIndex(), phase);
        if (!newPath) continue;
        const RenameResult result = renamer.Rename(list[i], *newPath);
        listener.EntryFinished(list[i], *newPath, result);
        switch (result.outcome) {
            case RenameOutcome::Renamed:
                ++report.renamed;
                break;
            case RenameOutcome::Unchanged:
                ++report.unchanged;
                break;
            case RenameOutcome::Failed:
                report.failures.push_back({list[i], result.reason});
                break;
        }
    }
    listener.PhaseEnded(phase);
}

}  // namespace

std::optional<QString> CaseChangedPath(const QString& entry, int caseIndex, RunPhase phase) {
    if (caseIndex == kCaseUpper) return UpperText(entry);
    if (caseIndex == kCaseLower) return LowerText(entry);
    if (caseIndex == kCaseCorrect) {
        // A folder entry has no extension to set apart, so a dot in its name gets no special
        // treatment here.
        return phase == RunPhase::Folders ? ProperCase(entry, kWordSeparators)
                                          : CorrectFilePath(entry);
    }
    return std::nullopt;
}

RunReport RunCaseChange(const RunRequest& request, RunListener& listener) {
    return RunCaseChange(request, listener, SystemFileSystem());
}

RunReport RunCaseChange(const RunRequest& request, RunListener& listener, FileSystem& fileSystem) {
    RunReport report;
    SafeRenamer renamer(fileSystem, request.folder);
    // It must outlive both phases: their listings start from the same folder and can meet the same
    // unreadable path twice.
    QSet<QByteArray> reported;
    if (request.files) RunOnePhase(request, RunPhase::Files, listener, renamer, reported, report);
    if (request.folders)
        RunOnePhase(request, RunPhase::Folders, listener, renamer, reported, report);
    return report;
}
