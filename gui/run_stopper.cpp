// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/run_stopper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

// Turns Esc or a close of the window into flags that the work can poll, by filtering the whole
// application's events between Start and Finish. Finish leaves the flags set, so a postponed close
// can still be read afterwards; the next Start clears them.
TRunStopper::TRunStopper(QWidget* window) : QObject(window), window_(window) {}

void TRunStopper::Start() {
    stopRequested_ = false;
    closeRequested_ = false;
    running_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void TRunStopper::Finish() {
    running_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TRunStopper::eventFilter(QObject* watched, QEvent* event) {
    if (!running_) return false;
    if (event->type() == QEvent::Close && watched == window_) {
        // The window stays until the run has stopped; then it closes.
        event->ignore();
        stopRequested_ = true;
        closeRequested_ = true;
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // Compares the top-level window, so Esc in any child widget counts, while Esc in a
        // separate dialog passes through.
        if (widget != nullptr && widget->window() == window_) {
            stopRequested_ = true;
            return true;
        }
    }
    return false;
}
