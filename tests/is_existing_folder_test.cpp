// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/folder_test.h"

namespace {

// A tree with one entry of each kind the directory test must tell apart.
class IsExistingFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("Photos/2021")));
        QFile file(Path(QStringLiteral("notes.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("Photos")), Path(QStringLiteral("to-folder"))));
        ASSERT_TRUE(
            QFile::link(Path(QStringLiteral("notes.txt")), Path(QStringLiteral("to-file"))));
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone")), Path(QStringLiteral("dangling"))));
    }
    QString Path(const QString& name) const { return tmp_.path() + u'/' + name; }

    QTemporaryDir tmp_;
};

TEST_F(IsExistingFolderTest, TellsFoldersFromEverythingElse) {
    const struct {
        const char* name;  // below the temporary folder; "" is the folder itself
        bool expected;
    } cases[] = {
        {"", true},
        {"Photos", true},
        {"Photos/", true},
        {"Photos/2021", true},
        {"Photos/../Photos/2021", true},
        {"to-folder", true},  // a link to a folder counts as the folder
        {"notes.txt", false},
        {"to-file", false},
        {"dangling", false},
        {"missing", false},
        {"notes.txt/", false},
        {"missing/Photos", false},
    };
    for (const auto& c : cases) {
        const QString path = Path(QString::fromUtf8(c.name));
        EXPECT_EQ(c.expected, IsExistingFolder(path)) << path.toStdString();
    }
}

TEST_F(IsExistingFolderTest, RejectsTextsThatNameNoPath) {
    EXPECT_FALSE(IsExistingFolder(QString()));
    EXPECT_FALSE(IsExistingFolder(QStringLiteral("")));
    // A NUL would otherwise end the path early and test the folder before it.
    EXPECT_FALSE(
        IsExistingFolder(Path(QStringLiteral("Photos")) + QChar(u'\0') + QStringLiteral("x")));
    EXPECT_TRUE(IsExistingFolder(QStringLiteral("/")));
}

}  // namespace
