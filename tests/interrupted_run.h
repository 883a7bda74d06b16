// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run cut short in the middle of a case-only rename, as a kill leaves it.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <memory>

#include "core/journal/journal.h"
#include "core/text/names.h"
#include "platform/file_system.h"

// Leaves in the state folder of Store and Environment the journal of a run in Folder (on
// the disk) that ended with its entry a.txt under the temporary name .nomtide-1-1.tmp, and
// the entry under that name.
inline void LeaveARunUnderATemporaryName(const QString& folder, JournalStore& store,
                                         const Environment& environment) {
    QString error;
    // The folder's identity, as the front ends record it.
    Folder opened;
    FolderIdentity identity;
    ASSERT_TRUE(SystemFileSystem().OpenFolder(EncodeName(folder), &opened).ok());
    ASSERT_TRUE(SystemFileSystem().IdentityOf(opened, &identity).ok());
    const std::unique_ptr<RunJournal> journal =
        RunJournal::Begin(folder, &error, store, environment, identity);
    ASSERT_TRUE(journal) << error.toStdString();
    ASSERT_TRUE(journal->RenameStarting("", "a.txt", "A.TXT", false).ok());
    journal->TemporaryNameChosen(".nomtide-1-1.tmp");
    ASSERT_TRUE(QFile::rename(folder + "/a.txt", folder + "/.nomtide-1-1.tmp"));
}
