// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/folder_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include "core/settings/language.h"
#include "core/text/catalogue.h"
#include "core/text/text.h"
#include "gui/window_placement.h"
#include "platform/folder_test.h"

namespace {

FolderSelector& Selector() {
    static FolderSelector selector;
    return selector;
}

// A folder dialog that centres itself on a screen just before it appears, keeping
// the size it has then; on Wayland the compositor places it.
class CentredFolderDialog final : public QFileDialog {
  public:
    CentredFolderDialog(QWidget* owner, const QString& title, QScreen* screen)
        : QFileDialog(owner, title), screen_(screen) {}

  protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (event->spontaneous() || screen_.isNull() || !ProgramPlacesWindows()) return;
        move(CentredTopLeft(screen_->geometry(), frameGeometry().size()));
    }

  private:
    QPointer<QScreen> screen_;
};

// The window that owns a dialog asked for with Parent: Parent's window when given,
// else the program's visible main window, else the active window; null when there is
// none.
QWidget* DialogOwner(QWidget* parent) {
    if (parent != nullptr) return parent->window();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && qobject_cast<QMainWindow*>(window) != nullptr) return window;
    }
    return QApplication::activeWindow();
}

// Path in the dialog's form: absolute, with "/" separators and no trailing one.
QString DialogPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

// True when Path is Root or lies below it; both in the dialog's form.
bool IsInside(const QString& path, const QString& root) {
    if (path == root) return true;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}

}  // namespace

void SetFolderSelector(FolderSelector selector) {
    Selector() = std::move(selector);
}

QPoint CentredTopLeft(const QRect& screen, const QSize& size) {
    // Integer division rounds toward zero, also when the window is the larger.
    return {screen.left() + (screen.width() - size.width()) / 2,
            screen.top() + (screen.height() - size.height()) / 2};
}

std::optional<QString> SelectFolderInDialog(const FolderSelectRequest& request) {
    QWidget* owner = DialogOwner(request.parent);
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();

    // Made on the heap and watched: the owner may be destroyed while the dialog runs
    // its own event loop, and takes its children with it.
    QPointer<CentredFolderDialog> dialog = new CentredFolderDialog(owner, request.title, screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The widget-based dialog on every platform: it has a new-folder button, can be
    // placed where it is wanted, and behaves the same everywhere.
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (request.options.foldersOnly) options |= QFileDialog::ShowDirsOnly;
    if (!request.options.newFolderButton) options |= QFileDialog::ReadOnly;
    dialog->setOptions(options);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Blocks input to every other window of the program while the dialog is open.
    dialog->setWindowModality(Qt::ApplicationModal);

    // A root keeps the dialog inside its tree; the empty root leaves the whole file
    // system open.
    const QString root = request.root.isEmpty() || !IsExistingFolder(request.root)
                             ? QString()
                             : DialogPath(request.root);
    if (!root.isEmpty()) {
        dialog->setDirectory(root);
        QObject::connect(dialog, &QFileDialog::directoryEntered, dialog,
                         [dialog = dialog.data(), root](const QString& directory) {
                             if (!IsInside(DialogPath(directory), root)) {
                                 dialog->setDirectory(root);
                             }
                         });
    }

    // The preselected folder is shown selected among its siblings, so that confirming
    // at once picks it; the top of the file system has no parent and is simply opened.
    if (!request.preselected.isEmpty() && IsExistingFolder(request.preselected)) {
        const QString folder = DialogPath(request.preselected);
        if (root.isEmpty() || IsInside(folder, root)) {
            const QFileInfo info(folder);
            if (info.isRoot() || folder == root) {
                dialog->setDirectory(folder);
            } else {
                dialog->setDirectory(info.absolutePath());
                dialog->selectFile(info.fileName());
            }
        }
    }

    const bool confirmed = dialog->exec() == QDialog::Accepted;
    if (dialog.isNull()) return std::nullopt;
    const QString chosen = confirmed ? dialog->selectedFiles().value(0) : QString();
    delete dialog.data();
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}

QString BrowseForFolder(const QString& initialText, const QString& root) {
    FolderSelectRequest request;
    request.title = Tr(IsSwedish(), "FolderPicker", QT_TRANSLATE_NOOP("FolderPicker", "Browse"));
    request.root = root;
    request.preselected = IsExistingFolder(initialText) ? initialText : QString();
    request.options.foldersOnly = true;
    request.options.newFolderButton = true;
    request.parent = nullptr;  // owned by the program's main window

    const std::optional<QString> chosen =
        Selector() ? Selector()(request) : SelectFolderInDialog(request);
    // A confirmation without a path would empty the field: it counts as a cancel.
    if (chosen.has_value() && !chosen->isEmpty()) return AddBackslash(*chosen);
    return AddBackslash(initialText);
}
