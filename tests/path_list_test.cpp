// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/path_list.h"

#include <gtest/gtest.h>

namespace {

// Checks that a path list splits each path into a folder and a name and can join them again
// unchanged. The first test builds the list from whole paths; the second registers folders,
// appends names under the returned numbers, then removes and reorders entries.
TEST(PathListTest, GivesBackEveryPathWithItsFolderAndName) {
    const QString longName(40000, u'n');  // longer than a block of names
    const struct {
        QString path;
        QString folder;
        QString name;
        // Follows from a trailing slash, which Name leaves out: "/dir/" gives folder "/" and name
        // "dir".
        bool isFolder;
    } cases[] = {
        {"/home/anna/Bilder/IMG_1.JPG", "/home/anna/Bilder/", "IMG_1.JPG", false},
        {"/home/anna/Bilder/IMG_2.JPG", "/home/anna/Bilder/", "IMG_2.JPG", false},
        {"/home/anna/Bilder/Resa/", "/home/anna/Bilder/", "Resa", true},
        {"/home/anna/Bilder/Resa/a b.txt", "/home/anna/Bilder/Resa/", "a b.txt", false},
        {"/top", "/", "top", false},
        {"/dir/", "/", "dir", true},
        {"relative/x", "relative/", "x", false},
        {"bare", "", "bare", false},
        {"/home/" + longName, "/home/", longName, false},
        {"/home/after", "/home/", "after", false},
    };
    QStringList paths;
    for (const auto& c : cases) paths.append(c.path);
    const PathList list = PathList::FromPaths(paths);
    // Must stop the test on a mismatch, because the loop indexes cases by list position.
    ASSERT_EQ(list.size(), paths.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(list.Path(i), c.path) << i;
        EXPECT_EQ(list.FolderPath(list.FolderOf(i)), c.folder) << i;
        EXPECT_EQ(list.Name(i).toString(), c.name) << i;
        EXPECT_EQ(list.IsFolder(i), c.isFolder) << i;
    }
    EXPECT_EQ(list.Paths(), paths);
    // Entries of one folder that follow each other share its path.
    EXPECT_EQ(list.FolderOf(0), list.FolderOf(2));
    EXPECT_EQ(list.FolderOf(8), list.FolderOf(9));
}

TEST(PathListTest, RemovesAndReordersEntriesWithoutLosingTheirNames) {
    PathList list;
    const int a = list.AddFolder("/a/");
    const int b = list.AddFolder("/b/");
    for (int i = 0; i < 6; ++i) list.Append(i % 2 == 0 ? a : b, QString::number(i), i == 5);
    // The predicate reads the list during removal, so the name at i must still be intact when it
    // is called.
    list.RemoveIf([&](qsizetype i) { return list.Name(i) == u"2"; });
    EXPECT_EQ(list.Paths(), (QStringList{"/a/0", "/b/1", "/b/3", "/a/4", "/b/5/"}));
    // Each number is an old position: 4 puts "/b/5/" first, then 0 puts "/a/0" second.
    list.Reorder({4, 0, 3, 1, 2});
    EXPECT_EQ(list.Paths(), (QStringList{"/b/5/", "/a/0", "/a/4", "/b/1", "/b/3"}));
}

}  // namespace
