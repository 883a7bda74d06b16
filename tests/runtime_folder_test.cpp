// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

#include <gtest/gtest.h>

#include "platform/runtime_folder.h"

namespace {

// Checks on real folders in a temporary directory how a private runtime folder is made, reused or
// refused, and how XDG_RUNTIME_DIR is then set from it. The first fixture supplies scratch paths
// and the effective user, and the second builds on it by redirecting TMPDIR, so that the fallback
// lands in the same scratch folder. Permissions are read with lstat, so a link shows its own bits
// and not its target's, and a path that cannot be read counts as 0.
unsigned Mode(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class RuntimeFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    QString Path(const QString& name) const { return tmp_.path() + u'/' + name; }

    QTemporaryDir tmp_;
    const unsigned me_ = geteuid();
};

TEST_F(RuntimeFolderTest, MakesAnAbsentFolderWithMode0700EvenUnderAStrictUmask) {
    // This mask takes read and search from the owner: a plain mkdir with 0700 would leave 0200.
    // Reaching 0700 therefore needs the mode to be set after creation. The umask belongs to the
    // whole process, so it is restored before any expectation runs.
    const mode_t saved = umask(0500);
    const bool made = MakeOrCheckRuntimeFolder(Path("runtime-me"), me_);
    umask(saved);
    EXPECT_TRUE(made);
    EXPECT_TRUE(QFileInfo(Path("runtime-me")).isDir());
    EXPECT_EQ(0700u, Mode(Path("runtime-me")));
    // Only the last component may be made; a missing parent is a failure and stays missing.
    EXPECT_FALSE(MakeOrCheckRuntimeFolder(Path("absent/runtime-me"), me_));
    EXPECT_FALSE(QFileInfo::exists(Path("absent")));
}

TEST_F(RuntimeFolderTest, ReusesAFolderOfTheUserWithMode0700AndKeepsWhatItHolds) {
    ASSERT_TRUE(QDir().mkdir(Path("runtime-me")));
    // The mode mkdir gives depends on the umask of whoever runs the tests, so it is set
    // explicitly.
    ASSERT_EQ(0, chmod(QFile::encodeName(Path("runtime-me")).constData(), 0700));
    QFile socket(Path("runtime-me/wayland-0"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    EXPECT_TRUE(MakeOrCheckRuntimeFolder(Path("runtime-me"), me_));
    EXPECT_TRUE(QFile::exists(Path("runtime-me/wayland-0")));
    EXPECT_EQ(0700u, Mode(Path("runtime-me")));
}

TEST_F(RuntimeFolderTest, RefusesWhatIsNotTheUsersOwnFolderAndLeavesItAsItIs) {
    // A good folder for the links to point at.
    ASSERT_TRUE(QDir().mkdir(Path("good")));
    ASSERT_EQ(0, chmod(QFile::encodeName(Path("good")).constData(), 0700));
    ASSERT_TRUE(QFile::link(Path("good"), Path("link")));
    // The target never exists, so the check further down can show that nothing was made through
    // the link.
    ASSERT_TRUE(QFile::link(Path("gone"), Path("dangling")));
    QFile file(Path("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Each mode differs from 0700 in one way: 0755 lets others in, 0770 the group, 0500 denies the
    // owner writing, and 01700 adds just the sticky bit.
    for (const auto& [name, mode] :
         {std::pair{"open", 0755}, {"group", 0770}, {"sticky", 01700}, {"closed", 0500}}) {
        ASSERT_TRUE(QDir().mkdir(Path(name)));
        ASSERT_EQ(0, chmod(QFile::encodeName(Path(name)).constData(), mode)) << name;
    }
    // Asking for owner me_ + 1 makes the good folder fail on ownership alone, without needing
    // root.
    const struct {
        const char* name;
        unsigned owner;
    } cases[] = {
        {"link", me_},  {"dangling", me_}, {"file", me_},     {"open", me_},
        {"group", me_}, {"closed", me_},   {"good", me_ + 1},
    };
    for (const auto& c : cases) {
        const unsigned before = Mode(Path(c.name));
        EXPECT_FALSE(MakeOrCheckRuntimeFolder(Path(c.name), c.owner)) << c.name;
        // A refusal must not repair the folder: 0755 tightened to 0700 would fail here.
        EXPECT_EQ(before, Mode(Path(c.name))) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(Path("gone")));
    // The sticky bit is no permission: Qt takes such a folder, and so does this.
    EXPECT_TRUE(MakeOrCheckRuntimeFolder(Path("sticky"), me_));
}

TEST_F(RuntimeFolderTest, FolderOfAnotherOwnerIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkdir(Path("theirs")));
    ASSERT_EQ(0, chmod(QFile::encodeName(Path("theirs")).constData(), 0700));
    ASSERT_EQ(0, chown(QFile::encodeName(Path("theirs")).constData(), 65534, 65534));
    EXPECT_FALSE(MakeOrCheckRuntimeFolder(Path("theirs"), 0));
    // The same folder passes once its owner is the one asked for, so the comparison is with the
    // argument and not with the user running the process.
    EXPECT_TRUE(MakeOrCheckRuntimeFolder(Path("theirs"), 65534));
}

// The process's own environment, TMPDIR pointing into a temporary folder, and
// XDG_RUNTIME_DIR given back as it was.
class SetRuntimeFolderTest : public RuntimeFolderTest {
  protected:
    void SetUp() override {
        RuntimeFolderTest::SetUp();
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        Restore("TMPDIR", tmpdir_);
        Restore("XDG_RUNTIME_DIR", runtime_);
    }
    static void Restore(const char* name, const QByteArray& value) {
        // Null means the variable was not set at all, while an empty value is put back as empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // The one name that the temporary folder holds, beginning with "runtime-".
    QString RuntimeName() const {
        const QStringList names = QDir(tmp_.path()).entryList({"runtime-*"}, QDir::AllEntries);
        // Several matches give an empty name just as none does, so a stray second folder fails the
        // tests too.
        return names.size() == 1 ? names[0] : QString();
    }

    // Read while the fixture is constructed, before SetUp overwrites both variables.
    const QByteArray tmpdir_ = qgetenv("TMPDIR");
    const QByteArray runtime_ = qgetenv("XDG_RUNTIME_DIR");
};

TEST_F(SetRuntimeFolderTest, UnsetGetsTheFolderQtWouldFallBackTo) {
    SetRuntimeFolderIfUnset();
    ASSERT_FALSE(RuntimeName().isEmpty());
    EXPECT_EQ(QDir::tempPath() + u'/' + RuntimeName(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_EQ(0700u, Mode(Path(RuntimeName())));
    // The second start takes the same folder.
    qunsetenv("XDG_RUNTIME_DIR");
    SetRuntimeFolderIfUnset();
    // Had the second call made another folder, RuntimeName() would be empty and this would fail.
    EXPECT_EQ(QDir::tempPath() + u'/' + RuntimeName(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

TEST_F(SetRuntimeFolderTest, SetOrEmptyOrUnusable) {
    // Set: left as it is, nothing made.
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    SetRuntimeFolderIfUnset();
    EXPECT_EQ("/run/user/4242", qgetenv("XDG_RUNTIME_DIR"));
    EXPECT_TRUE(RuntimeName().isEmpty());
    // Empty counts as unset.
    qputenv("XDG_RUNTIME_DIR", "");
    SetRuntimeFolderIfUnset();
    ASSERT_FALSE(RuntimeName().isEmpty());
    EXPECT_EQ(QDir::tempPath() + u'/' + RuntimeName(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // Another's folder in its place (here, one open to all): the variable stays unset.
    const QString name = RuntimeName();
    ASSERT_EQ(0, chmod(QFile::encodeName(Path(name)).constData(), 0777));
    qunsetenv("XDG_RUNTIME_DIR");
    SetRuntimeFolderIfUnset();
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    // Still 0777: the folder was refused, not tightened and taken.
    EXPECT_EQ(0777u, Mode(Path(name)));
}

}  // namespace
