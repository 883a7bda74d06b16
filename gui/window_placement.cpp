// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {

bool OnWayland() {
    // "wayland", and the plugins named for their buffers, such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool ProgramPlacesWindows() {
    return !OnWayland();
}

void KeepFromMaximising(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!OnWayland() || handle == nullptr) return;
    // QWindow announces the state as it sends the request, before the request leaves for
    // the compositor: taking the window down there removes the surface the compositor
    // would configure. A maximised state the compositor imposes of its own arrives here
    // before the window is drawn again at its fixed size, and is dropped the same way.
    QObject::connect(handle, &QWindow::windowStateChanged, &window,
                     [&window, handle](Qt::WindowState state) {
                         if (state != Qt::WindowMaximized) return;
                         const bool shown = window.isVisible();
                         if (shown) window.hide();
                         handle->setWindowStates(handle->windowStates() & ~Qt::WindowMaximized);
                         window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
                         if (shown) window.show();
                     });
}
