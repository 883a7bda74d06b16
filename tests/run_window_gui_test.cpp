#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/language.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "message_box_recorder.h"

namespace {

class RunThroughWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        SetStartupEnvironment({"/ENGLISH"}, 1033);
        window_ = std::make_unique<TfrmMain>();
    }

    void MakeFiles(const QStringList& names) {
        for (const QString& name : names) {
            QFile file(temp_.path() + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QStringList Names() const {
        return QDir(temp_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    }

    std::vector<bool> InputsEnabled() const {
        TfrmMain& w = *window_;
        return {w.txtFolder->isEnabled(), w.cbRecursive->isEnabled(), w.btnBrowse->isEnabled(),
                w.rgCase->isEnabled(),    w.cbFiles->isEnabled(),     w.cbFolders->isEnabled(),
                w.btnRun->isEnabled()};
    }

    QTemporaryDir temp_;
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(RunThroughWindow, FolderCheckRefusesWithoutAsking) {
    MakeFiles({"a-file"});
    for (const QString& text : {QString(), temp_.path() + "/missing", temp_.path() + "/a-file"}) {
        MessageBoxRecorder boxes;
        window_->txtFolder->setText(text);
        window_->btnRun->click();
        ASSERT_EQ(1u, boxes.boxes.size()) << text.toStdString();
        EXPECT_EQ(QStringLiteral("Specify an existing folder."), boxes.boxes[0].text);
        EXPECT_EQ(QStringLiteral("Error"), boxes.boxes[0].caption);
        EXPECT_EQ(BoxIcon::Error, boxes.boxes[0].icon);
    }
}

TEST_F(RunThroughWindow, AnsweringNoChangesNothing) {
    MakeFiles({"abc.txt"});
    MessageBoxRecorder boxes(false);
    window_->txtFolder->setText(temp_.path());
    window_->btnRun->click();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Continue?"), boxes.boxes[0].text);
    EXPECT_EQ(QStringLiteral("Confirm"), boxes.boxes[0].caption);
    EXPECT_EQ(QStringList{"abc.txt"}, Names());
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ(QString(), window_->lblStatus->text());
}

TEST_F(RunThroughWindow, RunRenamesLocksTheInputsAndSaysDone) {
    MakeFiles({"abc.txt", "Photo.JPG"});
    QDir(temp_.path()).mkdir("Sub");
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(temp_.path());
    window_->rgCase->SetItemIndex(1);

    // A timer that fires at every pump watches the inputs, the status and the progress.
    std::vector<std::vector<bool>> enabledDuringRun;
    QStringList statuses;
    std::vector<int> progress;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        enabledDuringRun.push_back(InputsEnabled());
        if (statuses.isEmpty() || statuses.back() != window_->lblStatus->text())
            statuses.append(window_->lblStatus->text());
        if (progress.empty() || progress.back() != window_->ImageProgress->Tag())
            progress.push_back(window_->ImageProgress->Tag());
    });
    watch.start();
    window_->btnRun->click();
    watch.stop();

    EXPECT_EQ((QStringList{"abc.txt", "photo.jpg", "sub"}), Names());
    // Every pump of the run sees the inputs locked, but the one right after unlocking.
    ASSERT_GE(enabledDuringRun.size(), 2u);
    for (size_t i = 0; i + 1 < enabledDuringRun.size(); ++i) {
        EXPECT_EQ(std::vector<bool>(7, false), enabledDuringRun[i]) << "pump " << i;
    }
    EXPECT_EQ(std::vector<bool>(7, true), enabledDuringRun.back());
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ((QStringList{"", "Files...", "", "Folders...", ""}), statuses);
    EXPECT_EQ((std::vector<int>{0, 100, 0}), progress);
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[1].text);
    EXPECT_EQ(QStringLiteral("Information"), boxes.boxes[1].caption);
    EXPECT_EQ(QString(), boxes.boxes[1].details);
    EXPECT_EQ(QString(), window_->lblStatus->text());
    EXPECT_EQ(0, window_->ImageProgress->Tag());
}

TEST_F(RunThroughWindow, ProgressRisesEntryByEntry) {
    QStringList names;
    for (int i = 0; i < 9; ++i) names.append(QStringLiteral("f%1").arg(i));
    MakeFiles(names);
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(temp_.path());
    window_->cbFolders->setChecked(false);
    std::vector<int> progress;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress.empty() || progress.back() != window_->ImageProgress->Tag())
            progress.push_back(window_->ImageProgress->Tag());
    });
    watch.start();
    window_->btnRun->click();
    EXPECT_EQ((std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 0}), progress);
}

TEST_F(RunThroughWindow, NeitherTickedOrNoModeChangesNothingAndSaysDone) {
    MakeFiles({"abc.txt"});
    QDir(temp_.path()).mkdir("Sub");
    window_->txtFolder->setText(temp_.path());
    for (const bool noMode : {false, true}) {
        MessageBoxRecorder boxes;
        window_->cbFiles->setChecked(noMode);
        window_->cbFolders->setChecked(noMode);
        window_->rgCase->SetItemIndex(noMode ? -1 : 0);
        window_->btnRun->click();
        EXPECT_EQ((QStringList{"abc.txt", "Sub"}), Names());
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[1].text);
        EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    }
}

TEST_F(RunThroughWindow, DoneBoxCountsTheNamesThatCouldNotBeChanged) {
    MakeFiles({"A.txt", "a.TXT"});
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        MessageBoxRecorder boxes;
        window_->txtFolder->setText(temp_.path() + "/");
        window_->rgCase->SetItemIndex(swedish ? 0 : 1);
        window_->btnRun->click();
        ASSERT_EQ(2u, boxes.boxes.size());
        const MessageBoxRequest& done = boxes.boxes[1];
        EXPECT_EQ(swedish ? QStringLiteral("Klart!\n\n1 namn kunde inte ändras.")
                          : QStringLiteral("Done!\n\n1 name could not be changed."),
                  done.text);
        EXPECT_TRUE(done.details.startsWith(temp_.path() + "/")) << done.details.toStdString();
        // English: Lower, a.TXT keeps its name; Swedish: Upper, a.txt keeps its name.
        EXPECT_EQ(done.details,
                  swedish
                      ? temp_.path() + "/a.txt: en annan post, A.TXT, har redan det namnet"
                      : temp_.path() + "/a.TXT: a different entry, a.txt, already has that name");
        EXPECT_EQ(2, Names().size());
    }
}

}  // namespace
