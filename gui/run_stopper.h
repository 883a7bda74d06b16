#pragma once

// Stopping a run from the window: while a run goes, Esc and the window's close button
// ask nothing and stop it after the entry in hand; a close asked for during the run is
// carried out by the window once the run has ended.

#include <QObject>

class QWidget;

class TRunStopper : public QObject {
  public:
    explicit TRunStopper(QWidget* window);

    // Watches the application's events for Window until Finish; forgets earlier requests.
    void Start();
    void Finish();
    // Whether Esc or a close came since Start.
    bool StopRequested() const { return stopRequested_; }
    // Whether the window was asked to close since Start.
    bool CloseRequested() const { return closeRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
};
