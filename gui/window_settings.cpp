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
    // indexOf gives -1 when the text holds no such unit, while a text that begins with one gives 0
    // and so comes out empty.
    const qsizetype null = text.indexOf(QChar(u'\0'));
    return null < 0 ? text : text.left(null);
}

// The part of the names as the settings file keeps it, and back; a number it does not know
// reads as the whole name.
std::int32_t IndexOfPart(NamePart part) {
    switch (part) {
        case NamePart::NameOnly:
            return 1;
        case NamePart::ExtensionOnly:
            return 2;
        case NamePart::NameAndExtension:
            break;
    }
    // NameAndExtension leaves the switch by its break and shares this 0 with any value outside the
    // three named.
    return 0;
}

// The inverse of IndexOfPart for 0, 1 and 2. Change the two together, or a saved choice loads as a
// different one. Any other number, such as 3 or -1, gives NameAndExtension.
NamePart PartOfIndex(std::int32_t index) {
    if (index == 1) return NamePart::NameOnly;
    if (index == 2) return NamePart::ExtensionOnly;
    return NamePart::NameAndExtension;
}

}  // namespace

// Because the defaults are read from the controls, these must hold their initial values before the
// call. Setting a control emits its Qt signals at once when the value changes, so a connected
// handler sees the later controls still at their old values.
void LoadWindowSettings(TfrmMain& window, const SettingsServices& settings) {
    window.txtFolder->setText(UpToFirstNull(
        ReadIniString(kMainSection, kFolderKey, window.txtFolder->text(), QString(), settings)));
    window.cbRecursive->setChecked(ReadIniBool(
        kMainSection, kRecursiveKey, window.cbRecursive->isChecked(), QString(), settings));
    // The group limits the index to its items, or -1 for no selection.
    window.rgCase->SetItemIndex(
        ReadIniInteger(kMainSection, kCaseKey, window.rgCase->ItemIndex(), QString(), settings));
    window.cbFiles->setChecked(
        ReadIniBool(kMainSection, kFilesKey, window.cbFiles->isChecked(), QString(), settings));
    window.cbFolders->setChecked(
        ReadIniBool(kMainSection, kFoldersKey, window.cbFolders->isChecked(), QString(), settings));
    window.mnuMainFileHidden->setChecked(ReadIniBool(
        kMainSection, kHiddenKey, window.mnuMainFileHidden->isChecked(), QString(), settings));
    // The default passes through both conversions: with ExtensionOnly chosen, it goes in as 2 and
    // comes back as ExtensionOnly.
    window.ChoosePart(PartOfIndex(ReadIniInteger(
        kMainSection, kPartKey, IndexOfPart(window.ChosenPart()), QString(), settings)));
}

// Section, key and value type of each write must match the read in LoadWindowSettings. The folder
// text goes out uncut, as the cut at a null is made on loading.
void SaveWindowSettings(const TfrmMain& window, const SettingsServices& settings) {
    WriteIniString(kMainSection, kFolderKey, window.txtFolder->text(), QString(), settings);
    WriteIniBool(kMainSection, kRecursiveKey, window.cbRecursive->isChecked(), QString(), settings);
    WriteIniInteger(kMainSection, kCaseKey, window.rgCase->ItemIndex(), QString(), settings);
    WriteIniBool(kMainSection, kFilesKey, window.cbFiles->isChecked(), QString(), settings);
    WriteIniBool(kMainSection, kFoldersKey, window.cbFolders->isChecked(), QString(), settings);
    WriteIniBool(kMainSection, kHiddenKey, window.mnuMainFileHidden->isChecked(), QString(),
                 settings);
    WriteIniInteger(kMainSection, kPartKey, IndexOfPart(window.ChosenPart()), QString(), settings);
}

// Width and height fall back separately: with a default of 400 x 300, a stored width of 0 and
// height of 500 give 400 x 500.
QSize LoadConfirmSize(const QSize& defaultSize, const SettingsServices& settings) {
    const int width =
        ReadIniInteger(kConfirmSection, kWidthKey, defaultSize.width(), QString(), settings);
    const int height =
        ReadIniInteger(kConfirmSection, kHeightKey, defaultSize.height(), QString(), settings);
    return {width > 0 ? width : defaultSize.width(), height > 0 ? height : defaultSize.height()};
}

// Stores the numbers unchecked; LoadConfirmSize replaces those not above 0.
void SaveConfirmSize(const QSize& size, const SettingsServices& settings) {
    WriteIniInteger(kConfirmSection, kWidthKey, size.width(), QString(), settings);
    WriteIniInteger(kConfirmSection, kHeightKey, size.height(), QString(), settings);
}
