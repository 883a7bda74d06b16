// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include "core/settings/settings.h"
#include "gui/controls.h"
#include "gui/main_window.h"

namespace {

// The text as a one-line edit field holds it: up to its first code unit 0.
QString UpToFirstNull(const QString& text) {
    const qsizetype null = text.indexOf(QChar(u'\0'));
    return null < 0 ? text : text.left(null);
}

}  // namespace

void LoadWindowSettings(TfrmMain& window) {
    window.txtFolder->setText(
        UpToFirstNull(ReadIniString(kMainSection, kFolderKey, window.txtFolder->text())));
    window.cbRecursive->setChecked(
        ReadIniBool(kMainSection, kRecursiveKey, window.cbRecursive->isChecked()));
    // The group limits the index to its items, or -1 for no selection.
    window.rgCase->SetItemIndex(ReadIniInteger(kMainSection, kCaseKey, window.rgCase->ItemIndex()));
    window.cbFiles->setChecked(ReadIniBool(kMainSection, kFilesKey, window.cbFiles->isChecked()));
    window.cbFolders->setChecked(
        ReadIniBool(kMainSection, kFoldersKey, window.cbFolders->isChecked()));
    window.mnuMainFileHidden->setChecked(
        ReadIniBool(kMainSection, kHiddenKey, window.mnuMainFileHidden->isChecked()));
}

void SaveWindowSettings(const TfrmMain& window) {
    WriteIniString(kMainSection, kFolderKey, window.txtFolder->text());
    WriteIniBool(kMainSection, kRecursiveKey, window.cbRecursive->isChecked());
    WriteIniInteger(kMainSection, kCaseKey, window.rgCase->ItemIndex());
    WriteIniBool(kMainSection, kFilesKey, window.cbFiles->isChecked());
    WriteIniBool(kMainSection, kFoldersKey, window.cbFolders->isChecked());
    WriteIniBool(kMainSection, kHiddenKey, window.mnuMainFileHidden->isChecked());
}

QSize LoadConfirmSize(const QSize& defaultSize) {
    const int width = ReadIniInteger(kConfirmSection, kWidthKey, defaultSize.width());
    const int height = ReadIniInteger(kConfirmSection, kHeightKey, defaultSize.height());
    return {width > 0 ? width : defaultSize.width(), height > 0 ? height : defaultSize.height()};
}

void SaveConfirmSize(const QSize& size) {
    WriteIniInteger(kConfirmSection, kWidthKey, size.width());
    WriteIniInteger(kConfirmSection, kHeightKey, size.height());
}
