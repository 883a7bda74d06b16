// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A state folder of a test's own (where runs keep their journals), so that "the last
// run" is the test's; the previous one is restored when it goes.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

class ScopedStateFolder {
  public:
    // A temporary folder of the test's own.
    ScopedStateFolder() : ScopedStateFolder(QString()) {}
    // The state folder at Path, which may also be a file or on a small disk, for a
    // journal that cannot be written; a temporary folder when Path is empty.
    explicit ScopedStateFolder(const QString& path) : saved_(qgetenv("XDG_STATE_HOME")) {
        QString folder = path;
        if (folder.isEmpty()) {
            temporary_.emplace();
            EXPECT_TRUE(temporary_->isValid());
            folder = temporary_->path();
        }
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
    }
    ~ScopedStateFolder() { qputenv("XDG_STATE_HOME", saved_); }
    ScopedStateFolder(const ScopedStateFolder&) = delete;
    ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

  private:
    std::optional<QTemporaryDir> temporary_;
    QByteArray saved_;
};
