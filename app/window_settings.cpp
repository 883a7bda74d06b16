/*
 * Carries the choices in the main window's controls to and from one section of the settings.
 * Loading hands each control's present value to the read as the fallback, so the controls must
 * already hold their defaults when it is called. Saving writes the same five keys back.
 */
#include "app/window_settings.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/controls.h"
#include "app/main_window.h"
#include "settings/settings.h"

namespace {

// Loading and saving share these names; changing one leaves values stored under the old name
// unread.
const QString kSection = QStringLiteral("Main");
const QString kFolderKey = QStringLiteral("Folder");
const QString kRecursiveKey = QStringLiteral("Recursive");
const QString kCaseKey = QStringLiteral("Case");
const QString kFilesKey = QStringLiteral("Files");
const QString kFoldersKey = QStringLiteral("Folders");

// The text as a one-line edit field holds it: up to its first code unit 0.
QString UpToFirstNull(const QString& text) {
    // A text of "ab", a null and "cd" has its null at 2 and is cut to "ab".
    const qsizetype null = text.indexOf(QChar(u'\0'));
    return null < 0 ? text : text.left(null);
}

}  // namespace

void LoadWindowSettings(TfrmMain& window) {
    window.txtFolder->setText(
        UpToFirstNull(ReadIniString(kSection, kFolderKey, window.txtFolder->text())));
    window.cbRecursive->setChecked(
        ReadIniBool(kSection, kRecursiveKey, window.cbRecursive->isChecked()));
    // The group limits the index to its items, or -1 for no selection.
    window.rgCase->SetItemIndex(ReadIniInteger(kSection, kCaseKey, window.rgCase->ItemIndex()));
    window.cbFiles->setChecked(ReadIniBool(kSection, kFilesKey, window.cbFiles->isChecked()));
    window.cbFolders->setChecked(ReadIniBool(kSection, kFoldersKey, window.cbFolders->isChecked()));
}

void SaveWindowSettings(const TfrmMain& window) {
    WriteIniString(kSection, kFolderKey, window.txtFolder->text());
    WriteIniBool(kSection, kRecursiveKey, window.cbRecursive->isChecked());
    // With no case selected the index is stored as -1, which loading accepts as no selection.
    WriteIniInteger(kSection, kCaseKey, window.rgCase->ItemIndex());
    WriteIniBool(kSection, kFilesKey, window.cbFiles->isChecked());
    WriteIniBool(kSection, kFoldersKey, window.cbFolders->isChecked());
}
