// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_placement.h"

#include <QGuiApplication>

bool ProgramPlacesWindows() {
    // "wayland", and the plugins named for their buffers, such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
