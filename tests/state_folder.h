#pragma once

// A state folder of a test's own (where runs keep their journals), so that "the last
// run" is the test's; the previous one is restored when it goes.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

class ScopedStateFolder {
  public:
    ScopedStateFolder() : saved_(qgetenv("XDG_STATE_HOME")) {
        EXPECT_TRUE(folder_.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder_.path()));
    }
    ~ScopedStateFolder() { qputenv("XDG_STATE_HOME", saved_); }
    ScopedStateFolder(const ScopedStateFolder&) = delete;
    ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

  private:
    QTemporaryDir folder_;
    QByteArray saved_;
};
