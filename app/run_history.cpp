// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_history.h"

#include <algorithm>

#include "core/journal/journal.h"

std::vector<KeptRun> KeptRuns(const SessionServices& services) {
    const QStringList paths = JournalPaths(services.journals, services.environment);
    std::vector<KeptRun> runs;
    for (qsizetype i = paths.size(); i-- > 0;) {
        const std::optional<Journal> journal = ReadJournal(paths[i], services.journals);
        if (!journal) continue;
        KeptRun run;
        run.startedMs = journal->startedMs;
        run.folder = journal->folder;
        run.mode = journal->mode;
        run.renamed = static_cast<int>(std::count_if(
            journal->renames.begin(), journal->renames.end(),
            [](const JournalRename& rename) { return rename.state == JournalState::New; }));
        if (JournalInUse(*journal, services.journals))
            run.state = KeptRunState::Going;
        else if (journal->undone)
            run.state = KeptRunState::Undone;
        else if (!journal->finished)
            run.state = KeptRunState::Interrupted;
        runs.push_back(std::move(run));
    }
    return runs;
}
