// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/message_boxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "core/settings/language.h"
#include "gui/qt_translations.h"
#include "message_box_recorder.h"

namespace {

// Checks the message box functions both at the presenter seam and in real Qt dialogs. A
// MessageBoxRecorder collects the requests without opening a window; where no recorder is alive, a
// real QMessageBox opens and a timer reads and clicks it. The language comes from
// SetStartupEnvironment, whose effect outlasts the call, so a test that compares
// language-dependent texts sets it before its first box. The recorder's destructor removes its
// presenters, which is what lets real boxes appear afterwards.
struct BoxCase {
    bool swedish;
    const char* text;
    const char* caption;
    BoxIcon icon;
    BoxButtons buttons;
};

// The expected texts are read as UTF-8, since the Swedish ones hold letters outside ASCII.
void ExpectBox(const MessageBoxRequest& box, const BoxCase& expected) {
    EXPECT_EQ(QString::fromUtf8(expected.text), box.text);
    EXPECT_EQ(QString::fromUtf8(expected.caption), box.caption);
    EXPECT_EQ(expected.icon, box.icon);
    EXPECT_EQ(expected.buttons, box.buttons);
}

TEST(MessageBoxes, DefaultCaptionsAndTextsInBothLanguages) {
    for (const bool swedish : {true, false}) {
        // No switch is given, so the locale id alone decides here. A switch outranks it: tests
        // below pass 1033 and still get Swedish texts with /SWEDISH.
        SetStartupEnvironment({}, swedish ? kSwedishLocaleId : 1033);
        // Made anew in each round, so its list starts empty and the six boxes counted below are
        // all of one language.
        MessageBoxRecorder recorder(false);
        ShowInfo(nullptr, "i", "");
        ShowError(nullptr, "e", "");
        ShowAbout(nullptr, "a", "");
        EXPECT_FALSE(AskConfirm(nullptr, "", ""));
        ShowDone(nullptr);
        ShowError(nullptr, "", "Own");
        // Fatal, because the loop below uses the box's index in the six-row table too; a seventh
        // box would read past its end.
        ASSERT_EQ(6u, recorder.boxes.size());
        const BoxCase expected[] = {
            {swedish, "i", "Information", BoxIcon::Information, BoxButtons::Ok},
            {swedish, "e", swedish ? "Fel" : "Error", BoxIcon::Error, BoxButtons::Ok},
            {swedish, "a", swedish ? "Om..." : "About...", BoxIcon::Information, BoxButtons::Ok},
            {swedish, swedish ? "Fortsätta?" : "Continue?", swedish ? "Bekräfta" : "Confirm",
             BoxIcon::Question, BoxButtons::YesNo},
            {swedish, swedish ? "Klart!" : "Done!", "Information", BoxIcon::Information,
             BoxButtons::Ok},
            {swedish, "", "Own", BoxIcon::Error, BoxButtons::Ok},
        };
        for (size_t i = 0; i < recorder.boxes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (swedish ? "Swedish" : "English") << " box " << i);
            ExpectBox(recorder.boxes[i], expected[i]);
        }
    }
}

TEST(MessageBoxes, AskConfirmIsTrueOnlyForYes) {
    MessageBoxRecorder recorder(true);
    EXPECT_TRUE(AskConfirm(nullptr, "Sure?", "Q"));
    EXPECT_EQ(QStringLiteral("Sure?"), recorder.boxes.back().text);
    // The presenter reads the answer when a box is shown, so one recorder can answer differently
    // from call to call.
    recorder.AnswerYes(false);
    EXPECT_FALSE(AskConfirm(nullptr, "Sure?", "Q"));
}

TEST(MessageBoxes, DoneWithDetailsKeepsItsTextFirst) {
    SetStartupEnvironment({"/ENGLISH"}, 1033);
    MessageBoxRecorder recorder;
    ShowDone(nullptr, "2 names could not be changed.", "/a: gone\n/b: taken");
    ASSERT_EQ(1u, recorder.boxes.size());
    // Only the start and the presence of the sentence are checked, which leaves the separator
    // between them free.
    EXPECT_TRUE(recorder.boxes[0].text.startsWith(QStringLiteral("Done!")));
    EXPECT_TRUE(recorder.boxes[0].text.contains(QStringLiteral("2 names could not be changed.")));
    EXPECT_EQ(QStringLiteral("/a: gone\n/b: taken"), recorder.boxes[0].details);
}

TEST(MessageBoxes, RealBoxShowsTheRequestAndAnswers) {
    SetStartupEnvironment({"/SWEDISH"}, 1033);
    QMessageBox* seen = nullptr;
    QString caption, text;
    // Queued before the call because AskConfirm blocks in the dialog's own event loop; that loop
    // then runs the timer, with the box as the active modal widget.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, seen);
        // Copied out before the click, which closes the box and lets AskConfirm return.
        caption = seen->windowTitle();
        text = seen->text();
        seen->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(AskConfirm(nullptr, "", ""));
    EXPECT_EQ(QStringLiteral("Bekräfta"), caption);
    EXPECT_EQ(QStringLiteral("Fortsätta?"), text);
}

// The Confirm box's count and plan reach both the seam and the real box.
TEST(MessageBoxes, InformativeTextAndDetailsReachTheBox) {
    SetStartupEnvironment({"/ENGLISH"}, 1033);
    {
        // The inner block ends the recorder's life before the real box below is asked for; while
        // it lives, requests go to its list and no QMessageBox opens.
        MessageBoxRecorder recorder(false);
        EXPECT_FALSE(AskConfirm(nullptr, "", "", "3 files will be renamed.", "/a -> /A"));
        ShowInfo(nullptr, "Nothing.", "", "1 name cannot be changed.", "/b: taken");
        ASSERT_EQ(2u, recorder.boxes.size());
        EXPECT_EQ(QStringLiteral("Continue?"), recorder.boxes[0].text);
        EXPECT_EQ(QStringLiteral("3 files will be renamed."), recorder.boxes[0].informative);
        EXPECT_EQ(QStringLiteral("/a -> /A"), recorder.boxes[0].details);
        EXPECT_EQ(QStringLiteral("1 name cannot be changed."), recorder.boxes[1].informative);
        EXPECT_EQ(QStringLiteral("/b: taken"), recorder.boxes[1].details);
    }
    QString text, informative, details;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        text = box->text();
        informative = box->informativeText();
        details = box->detailedText();
        // No must come back as false, the counterpart of the Yes click in the test above.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(AskConfirm(nullptr, "", "", "3 files will be renamed.", "/a -> /A"));
    EXPECT_EQ(QStringLiteral("Continue?"), text);
    EXPECT_EQ(QStringLiteral("3 files will be renamed."), informative);
    EXPECT_EQ(QStringLiteral("/a -> /A"), details);
}

// Qt's own texts in the boxes follow the interface: the Swedish Confirm and Done boxes
// say Ja/Nej/OK and "Visa detaljer", the English ones Yes/No/OK and "Show Details".
TEST(MessageBoxes, RealBoxesUseQtsTextsInTheInterfacesLanguage) {
    struct Case {
        bool swedish;
        const char* yes;
        const char* no;
        const char* ok;
        const char* details;
    };
    const Case cases[] = {{true, "Ja", "Nej", "OK", "Visa detaljer"},
                          {false, "Yes", "No", "OK", "Show Details"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swedish ? "Swedish" : "English");
        SetStartupEnvironment({c.swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        // Must follow SetStartupEnvironment, since IsSwedish answers from what that call set.
        const QString catalog = InstallQtTranslations(IsSwedish());
        if (c.swedish) {
            ASSERT_FALSE(catalog.isEmpty()) << "Qt's Swedish catalog is missing";
        }
        // Texts as shown, without the access-key marks and the dots of "Show Details...".
        const auto shown = [](const QAbstractButton* button) {
            // For example, "&Show Details..." becomes "Show Details"; the dots may be three full
            // stops or the single ellipsis character.
            return button->text().remove(u'&').remove(QStringLiteral("...")).remove(u'…');
        };
        QStringList confirm;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, box);
            confirm << shown(box->button(QMessageBox::Yes)) << shown(box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        EXPECT_FALSE(AskConfirm(nullptr, "", ""));
        EXPECT_EQ(confirm, (QStringList{c.yes, c.no}));

        QStringList done;
        // A single-shot timer fires once, so the Done box needs its own, queued just before it
        // opens.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, box);
            done << shown(box->button(QMessageBox::Ok));
            for (QAbstractButton* button : box->buttons()) {
                // The details button has no standard-button value to ask for, so it is found by
                // its role: QMessageBox adds it with ActionRole when a detailed text is set.
                if (box->buttonRole(button) == QMessageBox::ActionRole) done << shown(button);
            }
            box->button(QMessageBox::Ok)->click();
        });
        ShowDone(nullptr, "1", "/a: gone");
        EXPECT_EQ(done, (QStringList{c.ok, c.details}));

        // The folder dialog's own texts, some of which Qt's Swedish catalog lacks.
        const QStringList dialog = {QCoreApplication::translate("QFileDialog", "Look in:"),
                                    QCoreApplication::translate("QFileDialog", "&Choose"),
                                    QCoreApplication::translate("QFileDialog", "Directory:"),
                                    QCoreApplication::translate("QPlatformTheme", "Cancel")};
        // Compared exactly as translated, access-key marks included, since these strings do not
        // pass through the lambda above.
        const QStringList expected =
            c.swedish ? QStringList{"Leta i:", "&Välj", "Katalog:", "Avbryt"}
                      : QStringList{"Look in:", "&Choose", "Directory:", "Cancel"};
        EXPECT_EQ(dialog, expected);
    }
    // Installed translations outlive the test, so it ends with the English texts in place.
    InstallQtTranslations(false);
}

}  // namespace
