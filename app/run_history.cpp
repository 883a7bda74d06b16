// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_history.h"

#include <algorithm>

#include "core/journal/journal.h"

std::vector<KeptRun> KeptRuns(const SessionServices& services) {
    const QStringList paths = JournalPaths(services.journals, services.environment);
    std::vector<KeptRun> runs;
    // The test comes before the decrement, so three paths are visited as 2, 1, 0 and an empty list
    // not at all.
    for (qsizetype i = paths.size(); i-- > 0;) {
        const std::optional<Journal> journal = ReadJournal(paths[i], services.journals);
        if (!journal) continue;
        KeptRun run;
        run.startedMs = journal->startedMs;
        run.folder = journal->folder;
        run.mode = journal->mode;
        run.part = journal->part;
        // Asked once and kept, so that the count and the state below rest on the same answer.
        const bool going = JournalInUse(*journal, services.journals);
        // A run still going is counted as far as its journal has gone.
        run.renamed =
            going ? static_cast<int>(std::count_if(journal->renames.begin(), journal->renames.end(),
                                                   [](const JournalRename& rename) {
                                                       return rename.state == JournalState::New;
                                                   }))
                  : RenamedByRun(*journal, services.fileSystem);
        // The order decides where several conditions hold: a run in progress comes before whatever
        // its journal says, and an interrupted run that was later undone shows as Undone. Stopped
        // is reached only for a journal marked finished; when no branch applies, the default
        // Finished stays.
        if (going)
            run.state = KeptRunState::Going;
        else if (journal->undone)
            run.state = KeptRunState::Undone;
        else if (journal->partlyUndone)
            run.state = KeptRunState::PartlyUndone;
        else if (!journal->finished)
            run.state = KeptRunState::Interrupted;
        else if (journal->stopped)
            run.state = KeptRunState::Stopped;
        runs.push_back(std::move(run));
    }
    return runs;
}
