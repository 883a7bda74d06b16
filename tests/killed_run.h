// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs with a journal as the front ends make them, and runs killed with SIGKILL midway
// in a child process, for the tests of the journal and its undo.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/journal/journal.h"
#include "core/text/names.h"
#include "forwarding_file_system.h"
#include "recording_run_listener.h"

// Runs as the front ends do: the journal begun first and finished after the last rename.
// The journals are this system's, so that a run killed in a child process leaves its
// journal for the parent.
inline RunReport JournaledRun(const RunRequest& request, RunListener& listener,
                              FileSystem& fileSystem = SystemFileSystem()) {
    QString error;
    // The folder's identity, as the front ends record it.
    Folder top;
    FolderIdentity identity;
    std::optional<FolderIdentity> recorded;
    if (fileSystem.OpenFolder(EncodeName(request.folder), &top).ok() &&
        fileSystem.IdentityOf(top, &identity).ok())
        recorded = identity;
    const std::unique_ptr<RunJournal> journal = RunJournal::Begin(
        request.folder, &error, SystemJournalStore(), SystemEnvironment(), recorded, request.mode);
    EXPECT_TRUE(journal) << error.toStdString();
    const RunReport report = RunCaseChange(request, listener, fileSystem, SystemEnvironment(),
                                           SystemThreads(), nullptr, journal.get());
    if (journal) {
        EXPECT_TRUE(journal->Finish().ok());
    }
    return report;
}

// The real file system, which kills the process once an entry is under its KillAt-th
// temporary name; with TwoSteps, case-only renames of files go through a temporary
// name everywhere, as on FAT. With KillAtLink, it has no rename that refuses to replace
// (as under FUSE) and kills the process once it has made the KillAtLink-th second name
// of a file, before the name before it is removed. With KillAtMade, likewise, once it has
// made the KillAtMade-th empty folder or file for an entry to be renamed over.
class KillingFileSystem : public ForwardingFileSystem {
  public:
    KillingFileSystem(int killAt, bool twoSteps, int killAtLink = 0, int killAtMade = 0)
        : killAt_(killAt), twoSteps_(twoSteps), killAtLink_(killAtLink), killAtMade_(killAtMade) {}

    FsResult MakeFolder(const Folder& folder, const QByteArray& name) override {
        return KillAtMade(real_.MakeFolder(folder, name));
    }
    FsResult MakeFile(const Folder& folder, const QByteArray& name) override {
        return KillAtMade(real_.MakeFile(folder, name));
    }
    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        if (killAtLink_ > 0 || killAtMade_ > 0) {
            // The system finds an entry that answers to the name before the driver
            // refuses the flag.
            EntryKind kind = EntryKind::File;
            return real_.Lookup(folder, to, &kind).ok() ? FsResult{FsStatus::Exists, {}}
                                                        : FsResult{FsStatus::NotSupported, {}};
        }
        return KillUnderTemporary(to, real_.RenameNoReplace(folder, from, to));
    }
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        const FsResult linked = real_.Link(folder, from, to);
        if (linked.ok() && killAtLink_ > 0 && ++links_ == killAtLink_) ::raise(SIGKILL);
        return KillUnderTemporary(to, linked);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return KillUnderTemporary(to, real_.Rename(folder, from, to));
    }
    FolderTraits TraitsOf(const Folder& folder) override {
        FolderTraits traits = real_.TraitsOf(folder);
        if (twoSteps_) traits.caseOnlyFileRenamesInTwoSteps = true;
        return traits;
    }

  private:
    FsResult KillAtMade(const FsResult& made) {
        if (made.ok() && killAtMade_ > 0 && ++made_ == killAtMade_) ::raise(SIGKILL);
        return made;
    }
    FsResult KillUnderTemporary(const QByteArray& to, const FsResult& result) {
        if (result.ok() && to.startsWith(".nomtide-") && ++temporaries_ == killAt_)
            ::raise(SIGKILL);
        return result;
    }

    int killAt_;
    bool twoSteps_;
    int killAtLink_;
    int killAtMade_;
    int made_ = 0;
    int temporaries_ = 0;
    int links_ = 0;
};

// Kills the process when the entry at KillAt is about to be renamed.
class KillingListener : public RecordingRunListener {
  public:
    explicit KillingListener(int killAt) : killAt_(killAt) {}
    void EntryStarted(int index, int, int) override {
        if (++entries_ == killAt_) ::raise(SIGKILL);
        (void)index;
    }

  private:
    int killAt_;
    int entries_ = 0;
};

// Runs a journaled Upper run of Request in a child process that is killed with SIGKILL
// at a chosen point; true when it was.
inline bool RunKilled(const RunRequest& request, int killAtEntry, int killAtTemporary,
                      bool twoSteps, int killAtLink = 0, int killAtMade = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        KillingFileSystem fileSystem(killAtTemporary, twoSteps, killAtLink, killAtMade);
        KillingListener listener(killAtEntry);
        RunRequest upper = request;
        upper.mode = CaseMode::Upper;
        JournaledRun(upper, listener, fileSystem);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
