// SPDX-License-Identifier: GPL-3.0-or-later
// Listing files and folders on real temporary trees: order, masks, skip flags, links,
// and names that are no text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/text/names.h"
#include "core/text/wildcard.h"
#include "core/tree/listing.h"
#include "counting_threads.h"
#include "deep_tree.h"
#include "forwarding_file_system.h"
#include "memory_file_system.h"
#include "platform/file_system.h"
#include "printers.h"

namespace {

// A temporary folder in which a test builds its tree from relative paths; a path that
// ends with "/" is a folder.
class Tree {
  public:
    Tree() { EXPECT_TRUE(dir_.isValid()); }
    // Removes what AddRaw made first: the temporary folder cannot remove names that are no
    // text.
    ~Tree() {
        for (auto raw = raw_.rbegin(); raw != raw_.rend(); ++raw) {
            if (raw->endsWith('/')) {
                rmdir(raw->constData());
            } else {
                unlink(raw->constData());
            }
        }
    }

    QString Root() const { return dir_.path(); }
    QString Path(const QString& relative) const { return Root() + u'/' + relative; }

    void Add(std::initializer_list<const char*> entries) const {
        for (const char* entry : entries) AddRaw(QByteArray(entry));
    }

    // Adds an entry whose path is given as bytes, valid UTF-8 or not.
    void AddRaw(const QByteArray& relative) const {
        const QByteArray path = EncodeName(Root()) + '/' + relative;
        raw_.push_back(path);
        if (relative.endsWith('/')) {
            ASSERT_EQ(mkdir(path.constData(), 0755), 0) << path.constData();
        } else {
            const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << path.constData();
            close(fd);
        }
    }

    void Link(const char* relative, const QByteArray& target) const {
        const QByteArray path = EncodeName(Root()) + '/' + relative;
        ASSERT_EQ(symlink(target.constData(), path.constData()), 0) << relative;
    }

    // The given relative paths as full paths below the root.
    TStringArray Full(const QStringList& relative) const {
        TStringArray paths;
        for (const QString& path : relative) paths.append(Path(path));
        return paths;
    }

  private:
    QTemporaryDir dir_;
    mutable std::vector<QByteArray> raw_;
};

TStringArray Sorted(TStringArray list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(MatchesMaskTest, FollowsTheWildcardRulesOfFileMasks) {
    const struct {
        const char16_t* name;
        const char16_t* mask;
        bool matches;
    } cases[] = {
        {u"report.txt", u"*.*", true},
        {u"README", u"*.*", true},
        {u".profile", u"*.*", true},
        {u"report.txt", u"*", true},
        {u"report.txt", u"*.txt", true},
        {u"REPORT.TXT", u"*.txt", true},
        {u"report.txt.bak", u"*.txt", false},
        {u"a.b.txt", u"*.txt", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"abbc", u"a?c", false},
        {u"abc", u"a*c", true},
        {u"ac", u"a*c", true},
        {u"abcd", u"a*c", false},
        {u"ÄRLIG", u"ärlig", true},
        {u"readme", u"readme.*", true},
        {u"readme.md", u"readme.*", true},
        {u"readme2", u"readme.*", false},
        {u"x", u"", false},
        {u"a*b", u"a*b", true},
        {u"line\nbreak", u"*", true},
        {u"aaaaaaaaab", u"*a*a*a*b", true},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const QString mask = QString::fromUtf16(c.mask);
        EXPECT_EQ(MatchesMask(name, mask), c.matches)
            << name.toStdString() << " against " << mask.toStdString();
    }
}

// A folder Root holding the file r.txt and the folders A (holding a.txt and the folder
// A1 with x.txt) and B (holding b.txt and the empty folder B1).
class ExampleTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.Add({"r.txt", "A/", "A/a.txt", "A/A1/", "A/A1/x.txt", "B/", "B/b.txt", "B/B1/"});
    }

    // Which of A and B the system enumerates first decides between the two orders.
    TStringArray Expected(const QStringList& aFirst, const QStringList& bFirst,
                          const TStringArray& actual) const {
        const TStringArray a = tree_.Full(aFirst);
        return actual == a ? a : tree_.Full(bFirst);
    }

    Tree tree_;
};

TEST_F(ExampleTreeTest, ListFilesWalksDepthFirstWithAFoldersOwnFilesFirst) {
    const TStringArray files = ListFiles(tree_.Root(), "*.*", true, false, false, false, nullptr,
                                         SystemFileSystem(), SystemThreads());
    EXPECT_EQ(files, Expected({"r.txt", "A/a.txt", "A/A1/x.txt", "B/b.txt"},
                              {"r.txt", "B/b.txt", "A/a.txt", "A/A1/x.txt"}, files));
    EXPECT_EQ(ListFiles(tree_.Root(), "*.*", false, false, false, false, nullptr,
                        SystemFileSystem(), SystemThreads()),
              tree_.Full({"r.txt"}));
}

TEST_F(ExampleTreeTest, ListFoldersListsAllSubfoldersBeforeAnythingBelowThem) {
    const TStringArray folders = ListFolders(tree_.Root(), "*.*", true, false, false, false,
                                             nullptr, SystemFileSystem(), SystemThreads());
    EXPECT_EQ(folders,
              Expected({"A/", "B/", "A/A1/", "B/B1/"}, {"B/", "A/", "B/B1/", "A/A1/"}, folders));
    const TStringArray top = ListFolders(tree_.Root(), "*.*", false, false, false, false, nullptr,
                                         SystemFileSystem(), SystemThreads());
    EXPECT_EQ(top, Expected({"A/", "B/"}, {"B/", "A/"}, top));
}

TEST_F(ExampleTreeTest, TopFolderIsUsedAsGiven) {
    const QString root = tree_.Root();
    for (const QString& given : {root, root + u'/', root + QStringLiteral("/B/..")}) {
        const QString top = given.endsWith(u'/') ? given : given + u'/';
        const TStringArray expected = {top + "r.txt"};
        EXPECT_EQ(ListFiles(given, "*.*", false, false, false, false, nullptr, SystemFileSystem(),
                            SystemThreads()),
                  expected)
            << given.toStdString();
        EXPECT_EQ(Sorted(ListFolders(given, "*.*", false, false, false, false, nullptr,
                                     SystemFileSystem(), SystemThreads())),
                  TStringArray({top + "A/", top + "B/"}))
            << given.toStdString();
    }
}

TEST(ListingTest, MaskSelectsNamesButTheWalkEntersEveryFolder) {
    Tree tree;
    tree.Add({"notes.txt", "photo.JPG", "sub/", "sub/deep.TXT", "sub/deep.doc", "sub/x.txt/",
              "sub/x.txt/inner.txt"});
    EXPECT_EQ(Sorted(ListFiles(tree.Root(), "*.txt", true, false, false, false, nullptr,
                               SystemFileSystem(), SystemThreads())),
              tree.Full({"notes.txt", "sub/deep.TXT", "sub/x.txt/inner.txt"}));
    EXPECT_EQ(ListFolders(tree.Root(), "*.txt", true, false, false, false, nullptr,
                          SystemFileSystem(), SystemThreads()),
              tree.Full({"sub/x.txt/"}));
    EXPECT_TRUE(ListFiles(tree.Root(), "*.pdf", true, false, false, false, nullptr,
                          SystemFileSystem(), SystemThreads())
                    .isEmpty());
}

TEST(ListingTest, SkipFlagsLeaveOutEntriesAndPruneFolders) {
    Tree tree;
    tree.Add({"plain.txt", ".hidden.txt", ".cache/", ".cache/inner.txt", ".cache/deeper/", "shown/",
              "shown/.dot/"});
    const QByteArray fifo = EncodeName(tree.Path("pipe"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0644), 0);
    const struct {
        bool skipHidden;
        bool skipDevices;
        QStringList files;
        QStringList folders;
    } cases[] = {
        {false,
         false,
         {".cache/inner.txt", ".hidden.txt", "pipe", "plain.txt"},
         {".cache/", ".cache/deeper/", "shown/", "shown/.dot/"}},
        {true, false, {"pipe", "plain.txt"}, {"shown/"}},
        {false,
         true,
         {".cache/inner.txt", ".hidden.txt", "plain.txt"},
         {".cache/", ".cache/deeper/", "shown/", "shown/.dot/"}},
        {true, true, {"plain.txt"}, {"shown/"}},
    };
    for (const auto& c : cases) {
        // The system attribute is never set here, so SkipSystem changes nothing.
        for (const bool skipSystem : {false, true}) {
            EXPECT_EQ(
                Sorted(ListFiles(tree.Root(), "*.*", true, skipSystem, c.skipHidden, c.skipDevices,
                                 nullptr, SystemFileSystem(), SystemThreads())),
                tree.Full(c.files))
                << "hidden " << c.skipHidden << " devices " << c.skipDevices;
            EXPECT_EQ(
                Sorted(ListFolders(tree.Root(), "*.*", true, skipSystem, c.skipHidden,
                                   c.skipDevices, nullptr, SystemFileSystem(), SystemThreads())),
                tree.Full(c.folders))
                << "hidden " << c.skipHidden << " devices " << c.skipDevices;
        }
    }
}

TEST(ListingTest, MissingOrEmptyFoldersGiveNothing) {
    Tree tree;
    tree.Add({"empty/"});
    ListingProblems problems;
    EXPECT_TRUE(ListFiles(tree.Path("empty"), "*.*", true, false, false, false, &problems,
                          SystemFileSystem(), SystemThreads())
                    .isEmpty());
    EXPECT_TRUE(ListFolders(tree.Path("empty"), "*.*", true, false, false, false, &problems,
                            SystemFileSystem(), SystemThreads())
                    .isEmpty());
    EXPECT_TRUE(problems.unreadableFolders.isEmpty());

    const QString missing = tree.Path("missing");
    EXPECT_TRUE(ListFiles(missing, "*.*", true, false, false, false, &problems, SystemFileSystem(),
                          SystemThreads())
                    .isEmpty());
    EXPECT_TRUE(ListFolders(missing, "*.*", true, false, false, false, nullptr, SystemFileSystem(),
                            SystemThreads())
                    .isEmpty());
    const QList<ListingProblems::Unreadable> unreadable{
        {EncodeName(missing), QString::fromLocal8Bit(std::strerror(ENOENT))}};
    EXPECT_EQ(problems.unreadableFolders, unreadable);
    EXPECT_TRUE(problems.undecodableNames.isEmpty());
}

// The walk holds a bounded number of folders open, so a tree far deeper than the process
// may hold descriptors is listed whole, and its paths, longer than a system call takes,
// are only ever reached by handle.
TEST(ListingTest, TreeDeeperThanTheDescriptorLimitIsListedWhole) {
    constexpr int kDepth = 2000;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(MakeDeepTree(temp.path(), kDepth));
    TStringArray files;
    TStringArray folders;
    ListingProblems problems;
    {
        DescriptorLimit limit(256);
        ASSERT_TRUE(limit.set());
        ListFilesAndFolders(temp.path(), "*.*", true, false, false, false, &files, &folders,
                            &problems, SystemFileSystem(), SystemThreads());
    }
    RemoveDeepTree(temp.path());

    ASSERT_TRUE(problems.unreadableFolders.isEmpty())
        << problems.unreadableFolders.first().systemText.toStdString();
    TStringArray expectedFiles;
    TStringArray expectedFolders;
    QString level = temp.path() + u'/';
    for (int i = 0; i < kDepth; ++i) {
        expectedFiles.append(level + u'f');
        expectedFolders.append(level + QStringLiteral("e/"));
        level += QStringLiteral("d/");
        expectedFolders.append(level);
    }
    EXPECT_TRUE(files == expectedFiles) << files.size() << " files";
    EXPECT_TRUE(Sorted(folders) == Sorted(expectedFolders)) << folders.size() << " folders";
}

// A folder that cannot be opened is reported with the system's own text.
TEST(ListingTest, AFolderThatCannotBeOpenedIsReportedWithTheSystemsText) {
    MemoryFileSystem fs;
    fs.Add({"/t/a/b/c/d/x.txt", "/t/a/b/y.txt"});
    fs.openFolderLimit = 3;  // the top, a and b
    ListingProblems problems;
    EXPECT_EQ(ListFiles("/t", "*.*", true, false, false, false, &problems, fs, SystemThreads()),
              TStringArray{"/t/a/b/y.txt"});
    const QList<ListingProblems::Unreadable> unreadable{
        {"/t/a/b/c/", QString::fromLocal8Bit(std::strerror(EMFILE))}};
    EXPECT_EQ(problems.unreadableFolders, unreadable);
}

TEST(ListingTest, NameWithALineBreakIsOneEntry) {
    Tree tree;
    tree.Add({"two\nlines.txt", "fold\r\ner/", "fold\r\ner/in.txt"});
    EXPECT_EQ(Sorted(ListFiles(tree.Root(), "*.*", true, false, false, false, nullptr,
                               SystemFileSystem(), SystemThreads())),
              tree.Full({"fold\r\ner/in.txt", "two\nlines.txt"}));
    EXPECT_EQ(ListFolders(tree.Root(), "*.*", true, false, false, false, nullptr,
                          SystemFileSystem(), SystemThreads()),
              tree.Full({"fold\r\ner/"}));
}

TEST(ListingTest, LinksToFoldersAreListedButNotEntered) {
    Tree tree;
    tree.Add({"real/", "real/f.txt", "outside/", "outside/secret.txt"});
    tree.Link("real/back", "..");  // a cycle: leads to the top folder
    tree.Link("to-outside", "outside");
    tree.Link("real/file-link", "f.txt");
    tree.Link("dangling", "nowhere");
    EXPECT_EQ(Sorted(ListFolders(tree.Root(), "*.*", true, false, false, false, nullptr,
                                 SystemFileSystem(), SystemThreads())),
              tree.Full({"outside/", "real/", "real/back/", "to-outside/"}));
    EXPECT_EQ(Sorted(ListFiles(tree.Root(), "*.*", true, false, false, false, nullptr,
                               SystemFileSystem(), SystemThreads())),
              tree.Full({"dangling", "outside/secret.txt", "real/f.txt", "real/file-link"}));

    Folder real;
    ASSERT_TRUE(SystemFileSystem().OpenFolder(EncodeName(tree.Path("real")), &real).ok());
    std::vector<RawEntry> entries;
    ASSERT_TRUE(SystemFileSystem().ListEntries(real, &entries).ok());
    for (const RawEntry& entry : entries) {
        const EntryKind expected = entry.name == "back"    ? EntryKind::LinkToFolder
                                   : entry.name == "f.txt" ? EntryKind::File
                                                           : EntryKind::Link;
        EXPECT_EQ(entry.kind, expected) << entry.name.toStdString();
    }
}

TEST(ListingTest, AFolderListedAgainThroughOneHandleGivesAllItsEntriesAfresh) {
    Tree tree;
    tree.Add({"a.txt", "b/"});
    Folder folder;
    ASSERT_TRUE(SystemFileSystem().OpenFolder(EncodeName(tree.Root()), &folder).ok());
    const auto names = [&] {
        std::vector<RawEntry> entries;
        EXPECT_TRUE(SystemFileSystem().ListEntries(folder, &entries).ok());
        QStringList listed;
        for (const RawEntry& entry : entries) listed.append(QString::fromUtf8(entry.name));
        listed.sort();
        return listed;
    };
    EXPECT_EQ(names(), (QStringList{"a.txt", "b"}));
    EXPECT_EQ(names(), (QStringList{"a.txt", "b"}));
    tree.Add({"c.txt"});
    EXPECT_EQ(names(), (QStringList{"a.txt", "b", "c.txt"}));
}

TEST(ListingTest, NamesThatAreNotUtf8AreReportedNotListed) {
    Tree tree;
    tree.Add({"good.txt", "dir/"});
    tree.AddRaw("bad\xff.txt");
    tree.AddRaw("dir/\xc3(.txt");
    tree.AddRaw("fold\xfe/");
    tree.AddRaw("fold\xfe/below.txt");
    tree.AddRaw(
        "\xef\xbb\xbf"
        "bom.txt");  // valid UTF-8: a name that begins with U+FEFF
    const QByteArray root = EncodeName(tree.Root()) + '/';

    ListingProblems files;
    EXPECT_EQ(Sorted(ListFiles(tree.Root(), "*.*", true, false, false, false, &files,
                               SystemFileSystem(), SystemThreads())),
              tree.Full({"good.txt", QChar(0xfeff) + QStringLiteral("bom.txt")}));
    std::sort(files.undecodableNames.begin(), files.undecodableNames.end());
    EXPECT_EQ(files.undecodableNames,
              (QList<QByteArray>{root + "bad\xff.txt", root + "dir/\xc3(.txt", root + "fold\xfe"}));

    ListingProblems folders;
    EXPECT_EQ(ListFolders(tree.Root(), "*.*", true, false, false, false, &folders,
                          SystemFileSystem(), SystemThreads()),
              tree.Full({"dir/"}));
    EXPECT_EQ(folders.undecodableNames, QList<QByteArray>{root + "fold\xfe"});

    ListingProblems masked;
    EXPECT_EQ(ListFiles(tree.Root(), "*.doc", false, false, false, false, &masked,
                        SystemFileSystem(), SystemThreads()),
              TStringArray());
    EXPECT_TRUE(masked.undecodableNames.isEmpty());
}

// Patterns to leave out: a name anywhere, or a path below the top folder part by part
// ("*" stays within one name); a folder left out takes everything below it, and an
// undecodable name inside it is never seen.
TEST(ListingTest, ExcludedEntriesAreLeftOutAndExcludedFoldersNotWalkedInto) {
    Tree tree;
    tree.Add({"a.txt", "a.o", "Build/", "Build/out.txt", "Build/deep/", "src/", "src/main.c",
              "src/main.O", "src/build/", "src/build/x.txt", "src/lib/", "src/lib/util.c"});
    tree.AddRaw("Build/bad\xff.txt");
    const struct {
        QStringList exclude;
        QStringList files;
        QStringList folders;
        bool undecodable;  // the name below Build/ is reported
    } cases[] = {
        {{},
         {"Build/out.txt", "a.o", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.O",
          "src/main.c"},
         {"Build/", "Build/deep/", "src/", "src/build/", "src/lib/"},
         true},
        // A name, in any letter case, at every depth; the folders go with their contents.
        {{"build"},
         {"a.o", "a.txt", "src/lib/util.c", "src/main.O", "src/main.c"},
         {"src/", "src/lib/"},
         false},
        {{"*.o"},
         {"Build/out.txt", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.c"},
         {"Build/", "Build/deep/", "src/", "src/build/", "src/lib/"},
         true},
        {{"build/"},
         {"a.o", "a.txt", "src/lib/util.c", "src/main.O", "src/main.c"},
         {"src/", "src/lib/"},
         false},
        // A path is matched from the top folder: only the Build at the top.
        {{"/build"},
         {"a.o", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.O", "src/main.c"},
         {"src/", "src/build/", "src/lib/"},
         false},
        {{"src/*"}, {"Build/out.txt", "a.o", "a.txt"}, {"Build/", "Build/deep/", "src/"}, true},
        {{"*/*.c"},
         {"Build/out.txt", "a.o", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.O"},
         {"Build/", "Build/deep/", "src/", "src/build/", "src/lib/"},
         true},
        // A final "/" takes folders only: the file a.o stays.
        {{"a.o/", "deep/"},
         {"Build/out.txt", "a.o", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.O",
          "src/main.c"},
         {"Build/", "src/", "src/build/", "src/lib/"},
         true},
        // Several patterns, each leaving out its own.
        {{"*.txt", "lib", "src/main.?"},
         {"a.o"},
         {"Build/", "Build/deep/", "src/", "src/build/"},
         false},
        {{"nothing*", "src/x/main.c", "/"},
         {"Build/out.txt", "a.o", "a.txt", "src/build/x.txt", "src/lib/util.c", "src/main.O",
          "src/main.c"},
         {"Build/", "Build/deep/", "src/", "src/build/", "src/lib/"},
         true},
    };
    for (const auto& c : cases) {
        const std::string name = c.exclude.join(u' ').toStdString();
        TStringArray files;
        TStringArray folders;
        ListingProblems problems;
        ListFilesAndFolders(tree.Root(), "*.*", true, false, false, false, &files, &folders,
                            &problems, SystemFileSystem(), SystemThreads(), {}, {}, c.exclude);
        EXPECT_EQ(Sorted(files), tree.Full(c.files)) << name;
        EXPECT_EQ(Sorted(folders), tree.Full(c.folders)) << name;
        EXPECT_EQ(problems.undecodableNames.size(), c.undecodable ? 1 : 0) << name;
    }
}

// With patterns to include, only the entries that match one are listed, at every depth, and
// every folder is walked into all the same; a pattern to exclude still wins, folder and all.
// A name that cannot be decoded is reported only where it would have been listed.
TEST(ListingTest, IncludedEntriesAloneAreListedAndEveryFolderIsWalkedInto) {
    Tree tree;
    tree.Add({"a.txt", "a.o", "Build/", "Build/out.txt", "Build/deep/", "src/", "src/main.c",
              "src/main.O", "src/build/", "src/build/x.txt", "src/lib/", "src/lib/util.c"});
    tree.AddRaw("Build/bad\xff.txt");
    const struct {
        QStringList include;
        QStringList exclude;
        QStringList files;
        QStringList folders;
        bool undecodable;
    } cases[] = {
        {{"*.c"}, {}, {"src/lib/util.c", "src/main.c"}, {}, false},
        {{"*.txt"}, {}, {"Build/out.txt", "a.txt", "src/build/x.txt"}, {}, true},
        {{"*.txt"}, {"/build/"}, {"a.txt", "src/build/x.txt"}, {}, false},
        {{"*.txt", "build"},
         {"src/build/*"},
         {"Build/out.txt", "a.txt"},
         {"Build/", "src/build/"},
         true},
        {{"src/*/"}, {}, {}, {"src/build/", "src/lib/"}, false},
        {{"build/", "src/main.?"},
         {},
         {"src/main.O", "src/main.c"},
         {"Build/", "src/build/"},
         false},
    };
    for (const auto& c : cases) {
        const std::string name =
            (c.include.join(u' ') + " - " + c.exclude.join(u' ')).toStdString();
        TStringArray files;
        TStringArray folders;
        ListingProblems problems;
        ListFilesAndFolders(tree.Root(), "*.*", true, false, false, false, &files, &folders,
                            &problems, SystemFileSystem(), SystemThreads(), {}, {}, c.exclude,
                            c.include);
        EXPECT_EQ(Sorted(files), tree.Full(c.files)) << name;
        EXPECT_EQ(Sorted(folders), tree.Full(c.folders)) << name;
        EXPECT_EQ(problems.undecodableNames.size(), c.undecodable ? 1 : 0) << name;
    }
}

// The system's file system is read on several threads at once; a file system that allows
// only one is read on one, and so is any where no thread can be started. All give the same
// lists, in the same order, the same problems in the same order, and hear of every folder
// once.
TEST(ListingTest, AWalkOnSeveralThreadsGivesWhatAWalkOnOneGives) {
    Tree tree;
    tree.Add({"top.txt", "Z/", "Z/one.txt"});
    for (int t = 0; t < 12; ++t) {
        const QByteArray top = "Top " + QByteArray::number(t) + '/';
        tree.AddRaw(top);
        for (int f = 0; f < t % 4; ++f) {
            const QByteArray sub = top + "Sub" + QByteArray::number(f) + '/';
            tree.AddRaw(sub);
            tree.AddRaw(sub + "deep/");
            tree.AddRaw(sub + "deep/p" + QByteArray::number(f) + ".jpg");
            for (int i = 0; i < 5; ++i) tree.AddRaw(sub + "IMG_" + QByteArray::number(i) + ".JPG");
        }
        if (t % 5 == 1) tree.AddRaw(top + "bad\xff" + QByteArray::number(t) + ".txt");
        tree.AddRaw(top + "skip.o");
    }
    struct Listing {
        PathList files;
        PathList folders;
        ListingProblems problems;
        QStringList read;  // the folders FolderRead heard of, in order of their paths
    };
    const auto list = [&tree](FileSystem& fileSystem, Threads& threads) {
        Listing listing;
        std::mutex mutex;
        ListFilesAndFolders(tree.Root(), "*.*", true, false, false, false, &listing.files,
                            &listing.folders, &listing.problems, fileSystem, threads,
                            [&](const QByteArray& path, const Folder&, std::vector<RawEntry>) {
                                const std::lock_guard<std::mutex> lock(mutex);
                                listing.read.append(QString::fromUtf8(path));
                            },
                            {}, {"*.o"});
        listing.read.sort();
        return listing;
    };
    ASSERT_TRUE(SystemFileSystem().AllowsConcurrentCalls());
    ForwardingFileSystem oneThread;
    ASSERT_FALSE(oneThread.AllowsConcurrentCalls());
    CountingThreads started;
    const Listing several = list(SystemFileSystem(), started);
    EXPECT_GT(started.asked.load(), 0);
    CountingThreads refused;
    refused.refuse = true;
    const Listing one = list(oneThread, refused);
    EXPECT_EQ(refused.asked.load(), 0);
    const Listing noThreads = list(SystemFileSystem(), refused);
    EXPECT_GT(refused.asked.load(), 0);

    EXPECT_EQ(several.files.size(), 2 + 18 * 6);
    EXPECT_EQ(several.files.Paths(), one.files.Paths());
    EXPECT_EQ(several.folders.Paths(), one.folders.Paths());
    EXPECT_EQ(several.problems.undecodableNames, one.problems.undecodableNames);
    EXPECT_EQ(several.problems.undecodableNames.size(), 3);
    EXPECT_EQ(several.read, one.read);
    EXPECT_EQ(several.read.size(), 1 + 13 + 18 * 2);
    EXPECT_EQ(noThreads.files.Paths(), one.files.Paths());
    EXPECT_EQ(noThreads.folders.Paths(), one.folders.Paths());
    EXPECT_EQ(noThreads.problems.undecodableNames, one.problems.undecodableNames);
    EXPECT_EQ(noThreads.read, one.read);
    // Each folder's entries stay together under the folder once.
    for (const Listing* listing : {&several, &one, &noThreads}) {
        EXPECT_EQ(listing->files.FolderCount(), 2 + 18 * 2);
    }
}

// A listener that records what it hears, checks that no two calls overlap, and stops the
// listing once it has been asked StopAfter times (never when negative).
class RecordingListingListener : public ListingListener {
  public:
    explicit RecordingListingListener(int stopAfter = -1) : stopAfter_(stopAfter) {}

    bool StopRequested() override {
        const Inside inside(*this);
        ++asked;
        stopped = stopAfter_ >= 0 && asked > stopAfter_;
        return stopped;
    }
    void EntriesRead(qint64 entries) override {
        const Inside inside(*this);
        counts.push_back(entries);
    }

    int asked = 0;
    bool stopped = false;
    std::vector<qint64> counts;
    bool overlapped = false;  // a call came while another was under way

  private:
    struct Inside {
        explicit Inside(RecordingListingListener& listener) : listener_(listener) {
            listener_.overlapped = listener_.inside_.exchange(true) || listener_.overlapped;
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // room to overlap
        }
        ~Inside() { listener_.inside_ = false; }
        RecordingListingListener& listener_;
    };
    int stopAfter_;
    std::atomic<bool> inside_ = false;
};

// On several threads as on one, the listener is asked and told one call at a time: the
// count of the entries read grows with each folder up to every entry of the tree, and a
// stop ends the walk before the folders left, with what was found so far and no further
// question.
TEST(ListingTest, TheListenerHearsTheEntriesReadAndStopsTheWalk) {
    Tree tree;
    tree.Add({"top.txt", ".hidden"});
    for (int t = 0; t < 8; ++t) {
        const QByteArray top = "Top " + QByteArray::number(t) + '/';
        tree.AddRaw(top);
        for (int f = 0; f < 3; ++f) {
            const QByteArray sub = top + "Sub" + QByteArray::number(f) + '/';
            tree.AddRaw(sub);
            for (int i = 0; i < 4; ++i) tree.AddRaw(sub + "f" + QByteArray::number(i));
        }
    }
    // 2 + 8 at the top, 3 in each of the 8 folders, 4 in each of their 24.
    constexpr qint64 kEntries = 2 + 8 + 8 * 3 + 24 * 4;
    constexpr int kFolders = 1 + 8 + 24;
    ForwardingFileSystem oneThread;
    for (FileSystem* fileSystem : {&SystemFileSystem(), static_cast<FileSystem*>(&oneThread)}) {
        SCOPED_TRACE(fileSystem->AllowsConcurrentCalls() ? "several threads" : "one thread");
        PathList files;
        PathList folders;
        RecordingListingListener whole;
        EXPECT_TRUE(ListFilesAndFolders(tree.Root(), "*", true, false, true, false, &files,
                                        &folders, nullptr, *fileSystem, SystemThreads(), {}, {}, {},
                                        &whole));
        EXPECT_FALSE(whole.overlapped);
        EXPECT_EQ(whole.asked, kFolders);
        ASSERT_EQ(whole.counts.size(), static_cast<std::size_t>(kFolders));
        EXPECT_TRUE(std::is_sorted(whole.counts.begin(), whole.counts.end(), std::less_equal<>()))
            << "strictly growing";
        EXPECT_EQ(whole.counts.back(), kEntries);
        EXPECT_EQ(files.size(), 1 + 24 * 4);

        for (const int stopAfter : {0, 1, 5}) {
            PathList someFiles;
            PathList someFolders;
            RecordingListingListener stopping(stopAfter);
            EXPECT_FALSE(ListFilesAndFolders(tree.Root(), "*", true, false, true, false, &someFiles,
                                             &someFolders, nullptr, *fileSystem, SystemThreads(),
                                             {}, {}, {}, &stopping))
                << stopAfter;
            EXPECT_FALSE(stopping.overlapped) << stopAfter;
            // Each folder is read after a question; the first yes is the last question.
            EXPECT_EQ(stopping.asked, stopAfter + 1) << stopAfter;
            EXPECT_EQ(stopping.counts.size(), static_cast<std::size_t>(stopAfter)) << stopAfter;
            EXPECT_LT(someFiles.size() + someFolders.size(), files.size() + folders.size());
        }
    }
}

}  // namespace
