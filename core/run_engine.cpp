/*
 * Carries out a case-change run: it lists the entries below a folder, works out a new name for
 * each and hands the pair to the safe renamer. Files and folders go through the same phase
 * routine, one phase after the other, sharing one renamer, one report and one set of listing
 * problems already reported. The listener steers the loop as it goes, giving the case mode for
 * each entry and able to stop the run. Failures are gathered in the report as English reasons,
 * which can be turned into Swedish for display by exact match.
 */
#include "core/run_engine.h"

#include <QSet>

#include "core/listing.h"
#include "core/numeric.h"
#include "core/ordering.h"
#include "core/path_separator.h"
#include "core/rename.h"
#include "core/text.h"

namespace {

const QString kMask = QStringLiteral("*.*");

// Splits at the last separator and then at the last dot of the name, so dots in folder names play
// no part. For "/a/my.song.mp3" the base is "my.song" and the extension ".mp3", which becomes
// ".MP3". A name whose only dot comes first, such as ".abc", is all extension and becomes ".ABC".
QString CorrectFilePath(const QString& entry) {
    const qsizetype slash = entry.lastIndexOf(kPathSeparator);
    // Without a separator the index is -1, so the folder part is empty and the name is the whole
    // entry.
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
    // Both phases list the same folder, so the second can meet the same problems again; the shared
    // set keeps each from becoming a second failure.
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

// Lists afresh when the phase begins, so the folder list is made after the file renames are done.
void RunOnePhase(const RunRequest& request, RunPhase phase, RunListener& listener,
                 SafeRenamer& renamer, QSet<QByteArray>& reported, RunReport& report) {
    ListingProblems problems;
    const bool skipHidden = !request.hidden;
    TStringArray list = phase == RunPhase::Files
                            ? ListFiles(request.folder, kMask, request.recursive, false, skipHidden,
                                        false, &problems)
                            : ListFolders(request.folder, kMask, request.recursive, false,
                                          skipHidden, false, &problems);
    // A phase after a stop only counts what it leaves.
    if (report.stopped) {
        // The list is still made after a stop, because its size is what this phase adds to the
        // entries left; its listing problems go unreported.
        report.left += static_cast<int>(list.size());
        return;
    }
    ReportListingProblems(problems, reported, report);
    if (list.isEmpty()) return;
    SortList(list, false);

    listener.PhaseStarted(phase);
    const int last = static_cast<int>(list.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        if (listener.StopRequested()) {
            report.stopped = true;
            // Counts the entry in hand too, as it has not been renamed: stopping at index 4 with
            // last 9 leaves 6.
            report.left += last - i + 1;
            break;
        }
        listener.EntryStarted(i, last, static_cast<int>(ScaledRound(i, last, 100)));
        const std::optional<QString> newPath =
            CaseChangedPath(list[i], listener.CaseIndex(), phase);
        // With no mode selected the entry is passed over and enters none of the report's counts.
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
        return phase == RunPhase::Folders ? ProperCase(entry, kWordSeparators)
                                          : CorrectFilePath(entry);
    }
    // Any other index, kCaseNone included, selects no mode.
    return std::nullopt;
}

RunReport RunCaseChange(const RunRequest& request, RunListener& listener) {
    return RunCaseChange(request, listener, SystemFileSystem());
}

RunReport RunCaseChange(const RunRequest& request, RunListener& listener, FileSystem& fileSystem) {
    RunReport report;
    SafeRenamer renamer(fileSystem, request.folder);
    QSet<QByteArray> reported;
    // Files go first because their listed paths run through folders that the second phase may
    // rename.
    if (request.files) RunOnePhase(request, RunPhase::Files, listener, renamer, reported, report);
    if (request.folders)
        RunOnePhase(request, RunPhase::Folders, listener, renamer, reported, report);
    return report;
}

// The keys must match the reasons letter for letter, so a reason reworded where it is produced
// must be reworded here too, or it is shown in English.
QString FailureReasonText(const QString& reason, bool swedish) {
    static const char* const kSwedish[][2] = {
        {"a different entry already has that name", "en annan post har redan det namnet"},
        {"not found", "hittades inte"},
        {"not a folder", "inte en mapp"},
        {"the new name lies in a different folder", "det nya namnet ligger i en annan mapp"},
        {"outside the chosen folder", "utanför den valda mappen"},
        {"the name is not valid UTF-8 text", "namnet är inte giltig UTF-8-text"},
        {"the folder could not be read", "mappen kunde inte läsas"},
        {"the entry was not found after the rename", "posten hittades inte efter namnbytet"},
        {"the two paths do not name one entry", "de två sökvägarna anger inte samma post"},
        {"the file system answered success but did not change the name",
         "filsystemet svarade att det lyckades men ändrade inte namnet"},
        {"the driver of this file system loses the contents of a renamed folder",
         "filsystemets drivrutin förlorar innehållet i en mapp som byter namn"},
    };
    if (!swedish) return reason;
    for (const auto& pair : kSwedish) {
        // The keys are plain ASCII, but the Swedish texts hold letters such as "å" and so are
        // decoded as UTF-8.
        if (reason == QLatin1String(pair[0])) return QString::fromUtf8(pair[1]);
    }
    return reason;
}
