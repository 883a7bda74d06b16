// SPDX-License-Identifier: GPL-3.0-or-later
// The test for the root of the file system: as the path is written, and as the system
// resolves it on a real temporary tree.
#include "core/tree/root_folder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/real_path.h"
#include "test_tree.h"

namespace {

TEST(RootFolder, TellsTheRootHoweverItIsWrittenOrReached) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MakeTree(dir.path(), {"Photos/", "notes.txt"});
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), dir.filePath("to-root")));
    ASSERT_TRUE(QFile::link(dir.filePath("Photos"), dir.filePath("to-photos")));
    const struct {
        QString folder;
        bool root;
    } cases[] = {
        {"/", true},
        {"//", true},
        {"/usr/..", true},
        {"/./", true},
        {dir.filePath("to-root"), true},
        {dir.filePath("to-root/"), true},
        // ".." taken as the folders hold it, after the link.
        {dir.filePath("to-root/usr/.."), true},
        {dir.path(), false},
        {dir.filePath("to-photos"), false},
        {dir.filePath("to-photos/.."), false},
        {dir.filePath("notes.txt"), false},
        {dir.filePath("missing"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRootFolder(c.folder, RealPath), c.root) << c.folder.toStdString();
    }
}

TEST(RootFolder, AsksTheResolverOnlyForWhatTheTextDoesNotSay) {
    // The root as the system would reach it: a mount, a link or a bind of "/".
    const auto resolvesToRoot = [](const QString&) { return QStringLiteral("/"); };
    const auto resolvesNowhere = [](const QString&) { return QString(); };
    EXPECT_TRUE(IsRootFolder("/media/link", resolvesToRoot));
    EXPECT_FALSE(IsRootFolder("/media/link", resolvesNowhere));
    EXPECT_TRUE(IsRootFolder("/usr/..", resolvesNowhere));
    EXPECT_FALSE(IsRootFolder("", resolvesToRoot));
}

}  // namespace
