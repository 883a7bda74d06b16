// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/main_window.h"
#include "platform/services.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/settings/language.h"
#include "gui/controls.h"
#include "message_box_recorder.h"

namespace {

// Builds the window in one language, as the program does at start-up.
std::unique_ptr<TfrmMain> MakeWindow(bool swedish) {
    // Only the switch differs between the two calls; the number stays the same. Both this and the
    // application name must be set before the window is built, because the captions are expected
    // to be in place as soon as the constructor returns.
    SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
    // The application name belongs to the whole process and outlives any one window, so each
    // window starts from the same value instead of the name the previous one left behind.
    QCoreApplication::setApplicationName(QString::fromLatin1(kSwedishTitle));
    return std::make_unique<TfrmMain>(SystemServices());
}

TEST(MainWindow, CaptionsAndTitleInBothLanguages) {
    // One language's expected wording. The texts are compared by position, so both tables must
    // keep the order of the list read from the window below; a caption added to one has to be
    // added to all three.
    struct Captions {
        const char* title;
        QStringList texts;
    };
    const Captions swedish = {"Nomtide " NOMTIDE_VERSION,
                              {"Arkiv",        "Ångra senaste körningen",
                               "Avsluta",      "Hjälp",
                               "Om",           "Mapp:",
                               "Bläddra",      "Rekursivt",
                               "Skiftläge:",   "Versaler",
                               "Gemener",      "Korrekt",
                               "Tillämpa på:", "Filer",
                               "Mappar",       "Kör",
                               "Alternativ",   "Namn och filändelse",
                               "Bara namnet",  "Bara filändelsen"}};
    const Captions english = {
        "Lumo-Nomtide " NOMTIDE_VERSION,
        {"File",      "Undo last run", "Quit",    "Help",  "About",   "Folder:",
         "Browse",    "Recursive",     "Case:",   "Upper", "Lower",   "Correct",
         "Apply on:", "Files",         "Folders", "Run",   "Options", "Name and extension",
         "Name only", "Extension only"}};
    // Both languages run in one process, so the second round also shows that the language is
    // chosen afresh for each window and not kept from the first.
    for (const bool inSwedish : {true, false}) {
        SCOPED_TRACE(inSwedish ? "Swedish" : "English");
        const auto w = MakeWindow(inSwedish);
        const Captions& expected = inSwedish ? swedish : english;
        EXPECT_EQ(QString::fromUtf8(expected.title), w->windowTitle());
        EXPECT_EQ(QString::fromUtf8(expected.title), QCoreApplication::applicationName());
        // Comparing whole lists catches a missing or swapped caption as well as a wrong one. Items
        // 0, 1 and 2 of the case group are Upper, Lower and Correct, the same indexes the
        // selection tests use.
        const QStringList actual = {w->mnuMainFile->title(),
                                    w->mnuMainFileUndo->text(),
                                    w->mnuMainFileQuit->text(),
                                    w->mnuMainHelp->title(),
                                    w->mnuMainHelpAbout->text(),
                                    w->lblFolder->text(),
                                    w->btnBrowse->text(),
                                    w->cbRecursive->text(),
                                    w->rgCase->title(),
                                    w->rgCase->Item(0)->text(),
                                    w->rgCase->Item(1)->text(),
                                    w->rgCase->Item(2)->text(),
                                    w->gbApplyOn->title(),
                                    w->cbFiles->text(),
                                    w->cbFolders->text(),
                                    w->btnRun->text(),
                                    w->mnuMainOptions->title(),
                                    w->mnuMainOptionsWhole->text(),
                                    w->mnuMainOptionsNameOnly->text(),
                                    w->mnuMainOptionsExtensionOnly->text()};
        EXPECT_EQ(expected.texts, actual);
        // Qt treats a null string and an empty one as equal, so these checks ask only that no text
        // shows before the first run.
        EXPECT_EQ(QString(), w->lblStatus->text());
        EXPECT_EQ(QString(), w->lblEntriesRead->text());
        EXPECT_EQ(QString(), w->txtFolder->text());
    }
}

// The Options menu stands between File and Help, its three parts of the names one
// choice, the whole name at first; its tooltips and Correct's say what each does to an
// extension, in either language.
TEST(MainWindow, OptionsMenuChoosesOnePartOfTheNames) {
    const auto w = MakeWindow(false);
    const QList<QAction*> menus = w->mnuMain->actions();
    // This has to stop the test on failure, since the lines below index the list up to 2.
    ASSERT_EQ(3, menus.size());
    EXPECT_EQ(w->mnuMainFile->menuAction(), menus[0]);
    EXPECT_EQ(w->mnuMainOptions->menuAction(), menus[1]);
    EXPECT_EQ(w->mnuMainHelp->menuAction(), menus[2]);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((QList<QAction*>{w->mnuMainOptionsWhole, w->mnuMainOptionsNameOnly,
                               w->mnuMainOptionsExtensionOnly}),
              w->mnuMainOptions->actions());
    EXPECT_EQ(NamePart::NameAndExtension, w->ChosenPart());
    EXPECT_TRUE(w->mnuMainOptionsWhole->isChecked());
    // Triggering an action acts like a click on the menu item, so this goes from the menu to the
    // chosen part. ChoosePart below goes the other way, from code to the check marks.
    w->mnuMainOptionsExtensionOnly->trigger();
    EXPECT_EQ(NamePart::ExtensionOnly, w->ChosenPart());
    EXPECT_FALSE(w->mnuMainOptionsWhole->isChecked());
    // Choosing the checked item again keeps it.
    w->mnuMainOptionsExtensionOnly->trigger();
    // A checkable item standing alone would be switched off by a second click, which would leave
    // no part chosen.
    EXPECT_EQ(NamePart::ExtensionOnly, w->ChosenPart());
    w->ChoosePart(NamePart::NameOnly);
    EXPECT_TRUE(w->mnuMainOptionsNameOnly->isChecked());
    EXPECT_FALSE(w->mnuMainOptionsExtensionOnly->isChecked());

    EXPECT_EQ("A capital at the start of each word, a file's extension in capitals",
              w->rgCase->Item(2)->toolTip());
    EXPECT_EQ("Change only the extensions of files; folders are left as they are",
              w->mnuMainOptionsExtensionOnly->toolTip());
    // A second window is built while the English one still exists. The English tooltips are read
    // first, before the start-up language changes to Swedish.
    const auto swedish = MakeWindow(true);
    EXPECT_EQ("Versal först i varje ord, en fils filändelse i versaler",
              swedish->rgCase->Item(2)->toolTip());
    EXPECT_EQ("Ändra namnet och lämna en fils filändelse som den är",
              swedish->mnuMainOptionsNameOnly->toolTip());
}

TEST(MainWindow, InitialStates) {
    const auto w = MakeWindow(false);
    EXPECT_FALSE(w->cbRecursive->isChecked());
    EXPECT_EQ(0, w->rgCase->ItemIndex());
    EXPECT_TRUE(w->cbFiles->isChecked());
    EXPECT_TRUE(w->cbFolders->isChecked());
    EXPECT_EQ(0, w->ImageProgress->Tag());
    // This checks only the button's property; EnterInTheFolderFieldPressesRun checks that the key
    // really reaches it.
    EXPECT_TRUE(w->btnRun->isDefault());
}

TEST(MainWindow, ControlsAtTheirDesignedPlaces) {
    const auto w = MakeWindow(true);
    // Each rectangle is x, y, width and height relative to the parent named in the same row. Files
    // at 8, 16 inside the group at 128, 120 therefore stands at 136, 136 in the client area.
    struct {
        const char* name;
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    } cases[] = {
        {"txtFolder", w->txtFolder, w->ClientArea(), {24, 40, 201, 23}},
        {"btnBrowse", w->btnBrowse, w->ClientArea(), {128, 72, 97, 33}},
        {"cbRecursive", w->cbRecursive, w->ClientArea(), {24, 72, 97, 17}},
        {"btnRun", w->btnRun, w->ClientArea(), {128, 264, 97, 33}},
        {"rgCase", w->rgCase, w->ClientArea(), {24, 120, 97, 89}},
        {"gbApplyOn", w->gbApplyOn, w->ClientArea(), {128, 120, 97, 89}},
        {"cbFiles", w->cbFiles, w->gbApplyOn, {8, 16, 81, 17}},
        {"cbFolders", w->cbFolders, w->gbApplyOn, {8, 40, 81, 17}},
        {"lblStatus", w->lblStatus, w->ClientArea(), {24, 264, 97, 17}},
        {"lblEntriesRead", w->lblEntriesRead, w->ClientArea(), {24, 281, 97, 17}},
        {"ImageProgress", w->ImageProgress, w->ClientArea(), {25, 225, 198, 24}},
    };
    for (const auto& c : cases) {
        // The parent is checked along with the rectangle because the same numbers under another
        // parent would put the control somewhere else.
        EXPECT_EQ(c.parent, c.control->parentWidget()) << c.name;
        EXPECT_EQ(c.geometry, c.control->geometry()) << c.name;
    }
    // The label sizes itself to its text, from its designed top-left corner.
    EXPECT_EQ(QPoint(24, 24), w->lblFolder->pos());
    // The width depends on the font in use, so there is only a lower bound: the caption must not
    // be cut off.
    EXPECT_GE(w->lblFolder->width(),
              w->lblFolder->fontMetrics().horizontalAdvance(w->lblFolder->text()));

    // The width leaves equal margins: Run and Browse end at 128 + 97 = 225, which is 24 short of
    // 249, and the leftmost controls start at 24.
    EXPECT_EQ(QSize(249, 321), w->ClientArea()->size());
    // The client area begins right under the menu bar, so the designed positions hold whatever
    // height the menu bar gets.
    EXPECT_EQ(w->ClientArea()->y(), w->menuBar()->height());
}

TEST(MainWindow, FixedSizeWithoutMaximiseBoxCentredOnTheScreen) {
    const auto w = MakeWindow(true);
    w->show();
    // The frame's size and place are dependable only once the window system has put the window on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(QSize(249, 321 + w->menuBar()->height()), w->size());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    // This is the whole screen, not the part left over by task bars, so the centre is measured
    // from the full area.
    const QRect screen = w->screen()->geometry();
    const QRect frame = w->frameGeometry();
    // The division drops halves, hence the tolerance of one pixel: a frame 265 wide on a screen
    // 1920 wide gives 1655 / 2 = 827, where the exact middle is 827.5.
    EXPECT_NEAR(screen.x() + (screen.width() - frame.width()) / 2, frame.x(), 1);
    EXPECT_NEAR(screen.y() + (screen.height() - frame.height()) / 2, frame.y(), 1);
}

TEST(MainWindow, Fonts) {
    const auto w = MakeWindow(true);
    // family() returns the name that was asked for, not the font the system found, so this holds
    // even where the font is not installed.
    EXPECT_EQ(QStringLiteral("Segoe UI"), w->font().family());
    // Qt reports -1 here for a font sized in points, so the sizes have to be set in pixels.
    EXPECT_EQ(12, w->font().pixelSize());
    EXPECT_EQ(12, w->btnRun->font().pixelSize());
    EXPECT_EQ(QStringLiteral("Consolas"), w->txtFolder->font().family());
    EXPECT_EQ(13, w->txtFolder->font().pixelSize());
}

TEST(MainWindow, TabOrder) {
    const auto w = MakeWindow(false);
    w->show();
    QApplication::setActiveWindow(w.get());
    // Keyboard focus exists only in the active window; without it focusWidget() could be null and
    // the key presses below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->txtFolder->setFocus();
    // The case group appears once, by its first item, since the other two are reached with the
    // arrow keys. The last entry is the starting field, which shows that the order wraps round.
    const std::vector<QWidget*> expected = {w->btnBrowse, w->cbRecursive, w->rgCase->Item(0),
                                            w->cbFiles,   w->cbFolders,   w->btnRun,
                                            w->txtFolder};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each press goes to whatever has the focus now, so after one wrong step the later ones
        // are likely to fail too; the first failure is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(expected[i], QApplication::focusWidget()) << "tab " << i + 1;
    }
}

TEST(MainWindow, EnterInTheFolderFieldPressesRun) {
    const auto w = MakeWindow(false);
    // The recorder is in place before the key press so that a message box requested by the run,
    // started here with an empty folder field, goes to it.
    MessageBoxRecorder recorder;
    QSignalSpy clicks(w->btnRun, &QPushButton::clicked);
    QTest::keyClick(w->txtFolder, Qt::Key_Return);
    // Exactly one click rules out both a key that does nothing and one that is handled twice, by
    // the field and again by the window.
    EXPECT_EQ(1, clicks.count());
}

TEST(MainWindow, ShortcutsAndAboutBox) {
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Q), MakeWindow(true)->mnuMainFileQuit->shortcut());
    EXPECT_EQ(QKeySequence(Qt::Key_F1), MakeWindow(true)->mnuMainHelpAbout->shortcut());

    for (const bool swedish : {true, false}) {
        SCOPED_TRACE(swedish ? "Swedish" : "English");
        const auto w = MakeWindow(swedish);
        w->show();
        QApplication::setActiveWindow(w.get());
        // Shortcuts fire only in the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        MessageBoxRecorder recorder;
        QTest::keyClick(w.get(), Qt::Key_F1);
        // Stops the test if no box was requested, since the next line takes the first one.
        ASSERT_EQ(1u, recorder.boxes.size());
        const MessageBoxRequest& about = recorder.boxes[0];
        EXPECT_EQ(swedish ? QStringLiteral("Om Nomtide " NOMTIDE_VERSION)
                          : QStringLiteral("About Lumo-Nomtide " NOMTIDE_VERSION),
                  about.caption);
        // The web address in parentheses only when the build names a real one.
        const QString homepage = QStringLiteral(NOMTIDE_HOMEPAGE);
        EXPECT_EQ((swedish ? QStringLiteral("Skapat av ") : QStringLiteral("Created by ")) +
                      QStringLiteral("The Nomtide developers.") +
                      (homepage.isEmpty() ? QString() : " (" + homepage + ")"),
                  about.text);
        EXPECT_EQ(w.get(), about.owner);
        EXPECT_EQ(BoxIcon::Information, about.icon);

        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        // Quitting is seen by the window being hidden; the object itself lives until the end of
        // the round, so it can still be asked.
        EXPECT_FALSE(w->isVisible());
    }
}

TEST(MainWindow, CaseGroupCanShowNoSelection) {
    const auto w = MakeWindow(true);
    // Indexes past the end become the last item, 7 giving 2, and those below -1 become -1, no
    // selection. The cases share one window, so the step from 2 to -1 also clears a real
    // selection.
    struct {
        int set, expected;
    } cases[] = {{2, 2}, {-1, -1}, {7, 2}, {-5, -1}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        w->rgCase->SetItemIndex(c.set);
        EXPECT_EQ(c.expected, w->rgCase->ItemIndex()) << c.set;
    }
    // The last case left item 1 selected, so this has something to clear. The buttons are then
    // asked one by one, because the index alone could say -1 while one still looked chosen.
    w->rgCase->SetItemIndex(-1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w->rgCase->Item(i)->isChecked());
}

// The case group is one tab stop whatever is selected: arrow keys move the selection,
// and Tab goes on from the selected item to Files, Folders and Run; Shift+Tab goes back
// to Recursive.
TEST(MainWindow, CaseGroupIsOneTabStopInEveryMode) {
    const auto w = MakeWindow(false);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct Case {
        int stored;    // the index the window starts with
        int downs;     // arrow-down presses in the group
        int selected;  // what they select
    };
    // The row starting at -1 shows that tabbing through the group selects nothing by itself; the
    // row 1, 1, 2 shows one arrow press moving from Lower to Correct.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {2, 0, 2}, {-1, 0, -1}, {1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.stored << ", down " << c.downs);
        // One window serves all the rows, so each sets its own selection before the focus enters
        // the group.
        w->rgCase->SetItemIndex(c.stored);
        w->cbRecursive->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // With no selection, max(-1, 0) gives 0: the first item takes the focus although it stays
        // unchecked.
        EXPECT_EQ(w->rgCase->Item(std::max(c.stored, 0)), QApplication::focusWidget());
        // The focus moves along with the selection, so the focused widget is looked up again for
        // each press.
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(c.selected, w->rgCase->ItemIndex());
        const std::vector<QWidget*> expected = {w->cbFiles, w->cbFolders, w->btnRun};
        for (size_t i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(expected[i], QApplication::focusWidget()) << "tab " << i + 1;
        }
        // The focus is on Run at this point. Going back must land on the item now selected, not
        // the one Tab entered by: after a start at 0 and two presses down, that is item 2.
        const std::vector<QWidget*> backwards = {
            w->cbFolders, w->cbFiles, w->rgCase->Item(std::max(c.selected, 0)), w->cbRecursive};
        for (QWidget* back : backwards) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(back, QApplication::focusWidget());
        }
    }
}

// Alt and the first letter of a menu's caption opens that menu, in either language,
// while the captions stay as they are (see CaptionsAndTitleInBothLanguages).
TEST(MainWindow, AltAndTheFirstLetterOpensAMenu) {
    struct Case {
        bool swedish;
        Qt::Key file;
        Qt::Key help;
    };
    // Arkiv gives A and File gives F, while Hjälp and Help share H.
    for (const Case& c : {Case{false, Qt::Key_F, Qt::Key_H}, Case{true, Qt::Key_A, Qt::Key_H}}) {
        SCOPED_TRACE(c.swedish ? "Swedish" : "English");
        const auto w = MakeWindow(c.swedish);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        for (const auto& [key, menu] :
             {std::pair{c.file, w->mnuMainFile}, std::pair{c.help, w->mnuMainHelp}}) {
            QTest::keyClick(w.get(), key, Qt::AltModifier);
            // The menu may open only after further events are handled, so the test waits up to two
            // seconds.
            EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
                << menu->title().toStdString();
            // The first Escape closes the menu and the second is for the menu bar, which can stay
            // active after its menu closes and would then take the next key itself.
            QTest::keyClick(menu, Qt::Key_Escape);
            QTest::keyClick(w->mnuMain, Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
        }
        // Qt takes a menu's Alt key from an ampersand in its title. There is none here, so the
        // keys tested above have to be handled some other way.
        EXPECT_FALSE(w->mnuMainFile->title().contains(u'&'));
        EXPECT_FALSE(w->mnuMainHelp->title().contains(u'&'));
    }
}

// A folder dropped on the window, or on the folder field, fills the field; a file does not.
TEST(MainWindow, DroppedFolderFillsTheFolderField) {
    // Declared before the window, so the folder and its contents are deleted only after the window
    // is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Music"));
    QFile file(dir.filePath("song.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto w = MakeWindow(false);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    // Plays a drop as two events sent straight to the target, so a child widget lying under the
    // centre does not get them. A refused enter event ends it with false, as a real drag would
    // then deliver no drop.
    const auto drop = [](QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    const QString music = dir.filePath("Music");
    EXPECT_TRUE(drop(w.get(), {QUrl::fromLocalFile(music)}));
    EXPECT_EQ(music, w->txtFolder->text());
    // Replaces the path left by the first drop; otherwise the next check would pass even if the
    // second drop did nothing.
    w->txtFolder->setText("typed");
    // The file comes first in the list, so the folder has to be found among the dropped items and
    // not just taken from the front.
    EXPECT_TRUE(
        drop(w->txtFolder, {QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(music)}));
    EXPECT_EQ(music, w->txtFolder->text());
    w->txtFolder->setText("typed");
    EXPECT_FALSE(drop(w.get(), {QUrl::fromLocalFile(file.fileName())}));
    EXPECT_FALSE(drop(w.get(), {QUrl("https://example.org/")}));
    // Neither the file nor the web address was accepted, and the text typed before them must still
    // be there.
    EXPECT_EQ(QStringLiteral("typed"), w->txtFolder->text());
}

}  // namespace
