// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's seven settings: loaded when the window is created, saved when it is
// destroyed, in a temporary settings file.
#include "gui/window_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

#include "test_tree.h"

#include "core/settings/settings.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "gui/message_boxes.h"
#include "gui/window_arguments.h"
#include "platform/services.h"
#include "printers.h"

namespace {

// What the window's controls show.
struct Shown {
    // The order of the fields matters: ShownBy and the expected values in the tests fill them by
    // position.
    QString folder;
    bool recursive;
    // The item index of rgCase; the tests below see it from -1 to 2.
    int caseIndex;
    bool files;
    bool folders;
};

Shown ShownBy(const TfrmMain& window) {
    return {window.txtFolder->text(), window.cbRecursive->isChecked(), window.rgCase->ItemIndex(),
            window.cbFiles->isChecked(), window.cbFolders->isChecked()};
}

// EXPECT_EQ needs this to compare two states as a whole, so one check covers all five controls.
bool operator==(const Shown& a, const Shown& b) {
    return a.folder == b.folder && a.recursive == b.recursive && a.caseIndex == b.caseIndex &&
           a.files == b.files && a.folders == b.folders;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails; without
// it the message would show raw bytes.
void PrintTo(const Shown& s, std::ostream* out) {
    *out << "{folder ";
    PrintTo(s.folder, out);
    *out << ", recursive " << s.recursive << ", case " << s.caseIndex << ", files " << s.files
         << ", folders " << s.folders << "}";
}

// Each test gets its own folder and settings path. The windows are locals of the test bodies, so
// they are destroyed, and so saved, before TearDown puts the former path back.
class WindowSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ini_ = dir_.filePath("nomtide.INI");
        // Read before the override is replaced, or TearDown would have nothing to restore.
        savedOverride_ = SettingsPathOverride();
        SetSettingsPathOverride(ini_);
        // Message boxes are recorded instead of shown, so none can hold up a test. The lambda
        // keeps a pointer to the fixture, so it has to be taken out again before the fixture goes.
        SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            boxes_ << request.text;
            return false;
        });
    }
    void TearDown() override {
        SetSettingsPathOverride(savedOverride_);
        SetMessageBoxPresenter(nullptr);
        // A box fails any test of this fixture, which is how the silence of failed saves is
        // checked as well.
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(" | ").toStdString();
    }

    QTemporaryDir dir_;
    QString ini_;
    QString savedOverride_;
    QStringList boxes_;
};

// Creating the window only reads; the file appears when the window is destroyed, with all seven
// keys even though each still has its default.
TEST_F(WindowSettings, FirstStartShowsTheCreatedStateAndClosingWritesIt) {
    auto window = std::make_unique<TfrmMain>(SystemServices());
    EXPECT_EQ(ShownBy(*window), (Shown{"", false, 0, true, true}));
    EXPECT_FALSE(QFile::exists(ini_));
    window.reset();
    EXPECT_EQ(ReadFile(ini_),
              "[Main]\nFolder=\nRecursive=0\nCase=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n");
}

// "nomtide FOLDER" shows the folder in the field as the program's start does, and the
// stored folder is replaced only when the window closes, as with a typed one.
TEST_F(WindowSettings, StartFolderReplacesTheStoredOneOnlyWhenTheWindowCloses) {
    // Folder is kept as hexadecimal UTF-16 code units, four digits each: 0041 is "A". Hidden and
    // Part are absent, so the save has to add them.
    const QByteArray stored = "[Main]\nFolder=0041\nRecursive=1\nCase=2\nFiles=1\nFolders=0\n";
    WriteFile(ini_, stored);
    const WindowArguments start = ParseWindowArguments({"/ENGLISH", "Music"}, "/home/me");
    auto window = std::make_unique<TfrmMain>(SystemServices());
    window->txtFolder->setText(start.folder);
    // Only the folder differs from the stored values; setting the text leaves the other controls
    // as loaded.
    EXPECT_EQ(ShownBy(*window), (Shown{"/home/me/Music", true, 2, true, false}));
    EXPECT_EQ(ReadFile(ini_), stored);
    window.reset();
    EXPECT_EQ(ReadFile(ini_),
              "[Main]\nFolder=" + HexEncode("/home/me/Music", kHexAlphabet, true).toLatin1() +
                  "\nRecursive=1\nCase=2\nFiles=1\nFolders=0\nHidden=0\nPart=0\n");
}

// Each row goes the whole way round: the file is written, a window shows it, and closing writes it
// back in its normal form.
TEST_F(WindowSettings, StoredValuesReachTheControlsAndGoBackOnClosing) {
    struct Case {
        QByteArray stored;  // lines of section Main
        Shown shown;
        QByteArray saved;  // the file after closing
    };
    // Keys already in the file keep their place and missing ones follow in a fixed order. A row
    // that stores Folder can therefore end with this text, while one that stores Case has Case
    // first and needs its own.
    const QByteArray kRest = "Recursive=0\nCase=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n";
    // Case is held between -1 and 2, so 7 is shown and saved as 2 and -5 as -1. Numbers may be
    // hexadecimal, as 0x2 or $2, and a word gives the default. For the check boxes any number but
    // 0 is on and is saved as 1, so Recursive=-1 becomes Recursive=1, while an empty or unreadable
    // value gives the default: off for Recursive, on for Files and Folders. Folder digits are read
    // in either letter case and written in capitals.
    const Case cases[] = {
        {"Folder=0043003A005C\n", {"C:\\", false, 0, true, true}, "Folder=0043003A005C\n" + kRest},
        {"Folder=0043003a005c\n", {"C:\\", false, 0, true, true}, "Folder=0043003A005C\n" + kRest},
        // An odd length: the last group of two digits is a code unit of its own.
        {"Folder=0041004263\n", {"ABc", false, 0, true, true}, "Folder=004100420063\n" + kRest},
        // A plain path typed by hand decodes to code units 0: the field shows nothing.
        {"Folder=C:\\Photos\n", {"", false, 0, true, true}, "Folder=\n" + kRest},
        {"Folder=/home/me/\n", {"", false, 0, true, true}, "Folder=\n" + kRest},
        {"Case=7\n",
         {"", false, 2, true, true},
         "Case=2\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Case=-1\n",
         {"", false, -1, true, true},
         "Case=-1\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Case=-5\n",
         {"", false, -1, true, true},
         "Case=-1\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Case=0x2\n",
         {"", false, 2, true, true},
         "Case=2\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Case=$2\n",
         {"", false, 2, true, true},
         "Case=2\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Case=Lower\n",
         {"", false, 0, true, true},
         "Case=0\nFolder=\nRecursive=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Recursive=2\n",
         {"", true, 0, true, true},
         "Recursive=1\nFolder=\nCase=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Recursive=-1\n",
         {"", true, 0, true, true},
         "Recursive=1\nFolder=\nCase=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Recursive=yes\n",
         {"", false, 0, true, true},
         "Recursive=0\nFolder=\nCase=0\nFiles=1\nFolders=1\nHidden=0\nPart=0\n"},
        {"Files=0\nFolders=0\n",
         {"", false, 0, false, false},
         "Files=0\nFolders=0\nFolder=\nRecursive=0\nCase=0\nHidden=0\nPart=0\n"},
        {"Files=\nFolders=word\n",
         {"", false, 0, true, true},
         "Files=1\nFolders=1\nFolder=\nRecursive=0\nCase=0\nHidden=0\nPart=0\n"},
    };
    for (const Case& c : cases) {
        WriteFile(ini_, "[Main]\n" + c.stored);
        auto window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_EQ(ShownBy(*window), c.shown) << c.stored.toStdString();
        // Destroying the window is what saves, so this has to come before the file is read.
        window.reset();
        EXPECT_EQ(ReadFile(ini_), "[Main]\n" + c.saved) << c.stored.toStdString();
    }
}

// A value that is not a number, such as Hidden=x, counts as off, like a missing key.
TEST_F(WindowSettings, HiddenItemIsOffByDefaultAndSurvivesARestart) {
    const struct {
        QByteArray stored;
        bool checked;
    } cases[] = {{"", false}, {"Hidden=1\n", true}, {"Hidden=0\n", false}, {"Hidden=x\n", false}};
    for (const auto& c : cases) {
        WriteFile(ini_, "[Main]\n" + c.stored);
        auto window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_TRUE(window->mnuMainFileHidden->isCheckable());
        EXPECT_EQ(window->mnuMainFileHidden->isChecked(), c.checked) << c.stored.toStdString();
        // Ticked through the menu, it is kept; and it comes back on the next start.
        window->mnuMainFileHidden->trigger();
        window.reset();
        // The trigger turned the item over, so a row that began checked is saved as 0. The
        // newlines on both sides make the match a whole line.
        EXPECT_TRUE(ReadFile(ini_).contains(c.checked ? "\nHidden=0\n" : "\nHidden=1\n"));
        // The second window is built from the file alone, since the first is already gone. It
        // saves once more at the end of the round, before the next row overwrites the file.
        window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_EQ(window->mnuMainFileHidden->isChecked(), !c.checked) << c.stored.toStdString();
    }
}

// The part of the names, chosen in the Options menu: the whole name by default, kept as a
// number beside a hand-written line, and back on the next start.
TEST_F(WindowSettings, PartOfTheNamesSurvivesARestartBesideAHandWrittenLine) {
    const struct {
        QByteArray stored;
        NamePart shown;
    } cases[] = {{"", NamePart::NameAndExtension},
                 {"Part=1\n", NamePart::NameOnly},
                 {"Part=2\n", NamePart::ExtensionOnly},
                 {"Part=7\n", NamePart::NameAndExtension},
                 {"Part=x\n", NamePart::NameAndExtension}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        WriteFile(ini_, "[Main]\n; by hand\nColour=blue\n" + c.stored);
        auto window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_EQ(window->ChosenPart(), c.shown);
        // One item is checked at a time, and the one chosen is kept.
        window->mnuMainOptionsExtensionOnly->trigger();
        // Chosen second, so each row ends on the name only. In the row with Part=1 that item is
        // checked from the start, and going by way of the extension makes this a real change.
        window->mnuMainOptionsNameOnly->trigger();
        EXPECT_FALSE(window->mnuMainOptionsExtensionOnly->isChecked());
        EXPECT_FALSE(window->mnuMainOptionsWhole->isChecked());
        window.reset();
        const QByteArray saved = ReadFile(ini_);
        EXPECT_TRUE(saved.startsWith("[Main]\n; by hand\nColour=blue\n")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("\nPart=1\n")) << saved.toStdString();
        // A stored Part line is replaced where it stands; a second one beside it would be counted
        // here.
        EXPECT_EQ(saved.count("Part="), 1) << saved.toStdString();
        window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_EQ(window->ChosenPart(), NamePart::NameOnly);
        // The default is written out as Part=0 and does not merely remove the line.
        window->mnuMainOptionsWhole->trigger();
        window.reset();
        EXPECT_TRUE(ReadFile(ini_).contains("\nPart=0\n"));
    }
}

// The text comes back exactly as typed, trailing slash included; the cleaning that
// ParseWindowArguments does has no part here.
TEST_F(WindowSettings, FolderTextsRoundTripThroughTheFile) {
    // The character given as four UTF-8 bytes needs two UTF-16 code units, so eight digits. The
    // 700 letters make 700 × 4 = 2800 digits, past the length named beside them.
    const QString folders[] = {
        QString::fromUtf8("/home/me/写真/\xF0\x9F\x98\x80/"),
        QString::fromUtf8("/srv/Ünïcödé folder/"),
        QString(700, QChar(u'x')),  // more than 2047 hex digits
    };
    for (const QString& folder : folders) {
        // The file is not cleared between folders, so from the second round on this window starts
        // with the folder saved before and the new text has to replace it.
        auto window = std::make_unique<TfrmMain>(SystemServices());
        window->txtFolder->setText(folder);
        window->cbRecursive->setChecked(true);
        window->rgCase->SetItemIndex(-1);
        window->cbFolders->setChecked(false);
        window.reset();
        // Files was left alone and keeps its default of 1 among the three changed values.
        EXPECT_TRUE(ReadFile(ini_).contains("\nRecursive=1\nCase=-1\nFiles=1\nFolders=0\n"));
        window = std::make_unique<TfrmMain>(SystemServices());
        EXPECT_EQ(ShownBy(*window), (Shown{folder, true, -1, true, false})) << folder.toStdString();
    }
}

// Section and key names match in any letter case, so [main], case and FOLDER are read, while the
// Folder line under [Other] has no effect.
TEST_F(WindowSettings, HandWrittenFileKeepsWhatTheWindowDoesNotOwn) {
    const QByteArray handWritten =
        "; kept by hand\r\n"
        "[Other]\r\n"
        "Folder=0041\r\n"
        "\r\n"
        "[main]\r\n"
        "; the case\r\n"
        "case = 1\r\n"
        "FOLDER=002F0074006D0070\r\n"
        "Colour=blue\r\n"
        "\r\n"
        "[Last]\r\n"
        "x=1\r\n";
    WriteFile(ini_, handWritten);
    auto window = std::make_unique<TfrmMain>(SystemServices());
    // 002F 0074 006D 0070 are the code units of "/tmp". The keys missing from [main] show their
    // defaults.
    EXPECT_EQ(ShownBy(*window), (Shown{"/tmp", false, 1, true, true}));
    window->cbFiles->setChecked(false);
    window.reset();
    // "case = 1" loses its spaces but keeps its spelling. The five missing keys go in after
    // Colour=blue, before the blank line that parts the sections, and take the CRLF line ends of
    // the file. Comments, the unknown key and the other sections stay as they were.
    EXPECT_EQ(ReadFile(ini_),
              "; kept by hand\r\n"
              "[Other]\r\n"
              "Folder=0041\r\n"
              "\r\n"
              "[main]\r\n"
              "; the case\r\n"
              "case=1\r\n"
              "FOLDER=002F0074006D0070\r\n"
              "Colour=blue\r\n"
              "Recursive=0\r\n"
              "Files=0\r\n"
              "Folders=1\r\n"
              "Hidden=0\r\n"
              "Part=0\r\n"
              "\r\n"
              "[Last]\r\n"
              "x=1\r\n");
}

// Settings that cannot be read give the defaults, and a failed save leaves the disk as it was.
// That no box appears is checked in TearDown.
TEST_F(WindowSettings, SavesThatCannotBeMadeAreDroppedSilently) {
    // The settings path names a folder.
    ASSERT_TRUE(QDir().mkdir(ini_));
    // Gives the folder some content, so that a save which emptied or replaced it would show.
    WriteFile(ini_ + "/inside", "kept");
    auto window = std::make_unique<TfrmMain>(SystemServices());
    EXPECT_EQ(ShownBy(*window), (Shown{"", false, 0, true, true}));
    window->txtFolder->setText("/srv");
    window.reset();
    // Hidden entries are listed too, so a temporary file left behind by the failed save would be
    // found.
    EXPECT_EQ(QDir(ini_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"inside"});
    EXPECT_EQ(ReadFile(ini_ + "/inside"), "kept");

    // The settings path lies below a file.
    const QString parent = dir_.filePath("plain");
    // Case=2 differs from the default, so the window showing 0 proves that the parent file was not
    // read in place of the missing one.
    WriteFile(parent, "[Main]\nCase=2\n");
    // The first window is already destroyed, so nothing of it is saved to this new path.
    SetSettingsPathOverride(parent + "/nomtide.INI");
    window = std::make_unique<TfrmMain>(SystemServices());
    EXPECT_EQ(ShownBy(*window), (Shown{"", false, 0, true, true}));
    window->rgCase->SetItemIndex(1);
    window.reset();
    EXPECT_EQ(ReadFile(parent), "[Main]\nCase=2\n");
    // Here nomtide.INI is the folder made in the first half; a stray file from either save would
    // lengthen the list.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"nomtide.INI", "plain"}));
}

}  // namespace
