// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/busy.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

void SetBusyCursor() {
    SetNormalCursor();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void SetNormalCursor() {
    // Qt stacks override cursors; unwinding the whole stack makes the calls not nest.
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
}

void ProcessPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
