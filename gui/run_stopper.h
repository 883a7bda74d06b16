// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stopping the work from the window: while it goes, Esc, the Stop button and the
// window's close button ask nothing and stop it after the entry in hand (while the folder
// is read, after the folder in hand); a close asked for meanwhile is carried out by the
// window once the work has ended. The work, on threads of its own, reads whether to stop
// at any time.

#include <QObject>
#include <atomic>

class QWidget;

class TRunStopper : public QObject {
  public:
    explicit TRunStopper(QWidget* window);

    // Watches the application's events for Window until Finish; forgets earlier requests.
    void Start();
    void Finish();
    // Asks the work to stop, as Esc does.
    void RequestStop() { stopRequested_ = true; }
    // Whether Esc, RequestStop or a close came since Start. Safe from any thread.
    bool StopRequested() const { return stopRequested_; }
    // Whether the window was asked to close since Start.
    bool CloseRequested() const { return closeRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool running_ = false;
    std::atomic<bool> stopRequested_ = false;
    std::atomic<bool> closeRequested_ = false;
};
