// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/folder_drop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "platform/folder_test.h"

namespace {

// Watches the drag and drop events of the window and the field.
class FolderDropFilter : public QObject {
  public:
    FolderDropFilter(QObject* parent, QLineEdit* field) : QObject(parent), field_(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        // Drag-enter and drag-move events derive from QDropEvent, so the cast holds for all three
        // types.
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = DroppedFolder(drop->mimeData());
        // Anything else goes on to the widget: the field takes dropped text as before.
        if (folder.isEmpty()) return QObject::eventFilter(watched, event);
        // The enter and move events are accepted too, since Qt delivers a drop only where the drag
        // was accepted.
        drop->acceptProposedAction();
        // Hovering leaves the text alone; only the drop replaces it.
        if (type == QEvent::Drop) field_->setText(folder);
        // Stops the event here, so the field does not also insert the address as text.
        return true;
    }

  private:
    QLineEdit* field_;
};

}  // namespace

QString DroppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Files and paths that don't exist are passed over: a file followed by two folders gives
        // the first folder.
        if (IsExistingFolder(path)) return QDir::toNativeSeparators(path);
    }
    return QString();
}

void AcceptFolderDrops(QWidget* window, QLineEdit* field) {
    auto* filter = new FolderDropFilter(window, field);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    // The field handles drops itself, so those over it would not reach the window's filter first.
    field->installEventFilter(filter);
}
