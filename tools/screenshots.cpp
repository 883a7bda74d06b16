// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the README and the metainfo: the window in English and in
// Swedish, and the question before a run in both. Run by tools/screenshots.sh under Xvfb.
//   nomtide-screenshots FOLDER   writes FOLDER/window-english.png, window-swedish.png,
//                                confirm-english.png and confirm-swedish.png
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "gui/confirm_plan.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "gui/message_boxes.h"
#include "gui/pictures.h"
#include "gui/qt_translations.h"
#include "platform/runtime_folder.h"
#include "platform/services.h"

namespace {

bool Shoot(const QString& folder, bool swedish) {
    const QString language = swedish ? QStringLiteral("swedish") : QStringLiteral("english");
    SetStartupEnvironment({swedish ? QStringLiteral("/SWEDISH") : QStringLiteral("/ENGLISH")},
                          kDefaultLocaleId);
    InstallQtTranslations(swedish);
    QCoreApplication::setApplicationName(QString::fromLatin1(kSwedishTitle));

    TfrmMain window{SystemServices()};
    window.txtFolder->setText(QStringLiteral("/home/user/Music"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QTest::qWait(200);
    bool ok = window.grab().save(folder + QStringLiteral("/window-%1.png").arg(language));

    // The question that Run asks, over a small library of its own.
    QTemporaryDir library(QDir::tempPath() + QStringLiteral("/nomtide-XXXXXX"));
    const QString music = library.filePath(QStringLiteral("Music"));
    for (const char* name : {"ABBA/Waterloo.MP3", "ABBA/Dancing Queen.MP3", "Roxette/The Look.mp3",
                             "Roxette/Listen To Your Heart.MP3", "cover.JPG", "playlist.m3u"}) {
        const QString path = music + u'/' + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }
    const bool recursive = window.cbRecursive->isChecked();
    const int caseIndex = window.rgCase->ItemIndex();
    window.txtFolder->setText(music);
    window.cbRecursive->setChecked(true);
    window.rgCase->SetItemIndex(1);
    QTimer::singleShot(300, [&] {
        auto* dialog = dynamic_cast<ConfirmPlanDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ok = false;
            return;
        }
        ok = dialog->grab().save(folder + QStringLiteral("/confirm-%1.png").arg(language)) && ok;
        dialog->NoButton()->click();
    });
    QSignalSpy ended(&window, &TfrmMain::WorkEnded);
    window.btnRun->click();
    ok = (ended.count() > 0 || ended.wait(30000)) && ok;
    // The window keeps what it showed, so that the next picture starts from the same.
    window.txtFolder->setText(QStringLiteral("/home/user/Music"));
    window.cbRecursive->setChecked(recursive);
    window.rgCase->SetItemIndex(caseIndex);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    SetRuntimeFolderIfUnset();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: nomtide-screenshots FOLDER\n", stderr);
        return 2;
    }
    // The pictures show the window as created, not anyone's settings.
    QTemporaryDir settings;
    SetSettingsPathOverride(settings.filePath(QStringLiteral("nomtide.INI")));
    QApplication::setWindowIcon(ApplicationIcon());
    QDir().mkpath(arguments[1]);
    for (const bool swedish : {false, true}) {
        if (!Shoot(arguments[1], swedish)) {
            std::fputs("nomtide-screenshots: a picture could not be taken\n", stderr);
            return 1;
        }
    }
    return 0;
}
