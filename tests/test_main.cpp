// SPDX-License-Identifier: GPL-3.0-or-later
// Shared entry of every test program: an application object on Qt's offscreen
// platform, so that suites may create widgets, fonts and pixmaps without a display,
// and a settings file and a state folder (where runs keep their journals) of its own in
// a temporary folder.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "platform/runtime_folder.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    SetRuntimeFolderIfUnset();
    QApplication app(argc, argv);
    // Windows created by the tests keep their settings here, never beside the program.
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) {
        std::fprintf(stderr, "No temporary folder for the settings file.\n");
        return 1;
    }
    SetSettingsPathOverride(settingsDir.filePath("nomtide.INI"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(settingsDir.filePath("state")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
