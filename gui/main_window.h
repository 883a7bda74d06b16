// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's only window: the inputs of a run, the progress picture, the status
// line and the menu, captioned in Swedish or English.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/version.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QGroupBox;
class TClientArea;
class TImage;
class TRadioGroup;
class TRunStopper;
struct SessionResult;
struct Services;
struct SettingsServices;

// The window's title in each language.
inline constexpr auto kSwedishTitle = "Nomtide " NOMTIDE_VERSION;
inline constexpr auto kEnglishTitle = "Lumo-Nomtide " NOMTIDE_VERSION;

class TfrmMain : public QMainWindow {
  public:
    // A window that reaches the names, the journals, the settings and the environment
    // through Services, which must outlive it.
    explicit TfrmMain(const Services& services);
    ~TfrmMain() override;

    QMenuBar* mnuMain;
    QMenu* mnuMainFile;
    QAction* mnuMainFileHidden;  // checkable: the run includes names beginning with "."
    QAction* mnuMainFileUndo;    // gives every name of the last run its old name back
    QAction* mnuMainFileQuit;
    QMenu* mnuMainHelp;
    QAction* mnuMainHelpAbout;
    QLabel* lblFolder;
    QLineEdit* txtFolder;
    QPushButton* btnBrowse;
    QCheckBox* cbRecursive;
    QPushButton* btnRun;
    TRadioGroup* rgCase;
    QGroupBox* gbApplyOn;
    QCheckBox* cbFiles;
    QCheckBox* cbFolders;
    QLabel* lblStatus;
    TImage* ImageProgress;

    void FormCreate(QObject* sender);
    void mnuMainFileQuitClick(QObject* sender);
    void mnuMainFileUndoClick(QObject* sender);
    void mnuMainHelpAboutClick(QObject* sender);
    void btnBrowseClick(QObject* sender);
    void FormDestroy(QObject* sender);
    void btnRunClick(QObject* sender);
    void FormPaint(QObject* sender);

    // When the last run did not finish (a crash, a kill, a power cut), says so and offers
    // to undo it. Called once the window is shown.
    void OfferUndoOfInterruptedRun();

    // Paints the progress picture for the percentage held in Image's Tag.
    void PaintProgress(TImage* image);

    // The client area below the menu bar, where the controls lie and the decoration is drawn.
    TClientArea* ClientArea() const { return clientArea_; }

    // The settings file as the window reaches it.
    SettingsServices Settings() const;

    // Whether a reading, a run or an undo is under way.
    bool Working() const { return working_; }

    // Locks the inputs and the menu for the work, remembering what they were, shows the
    // busy cursor and makes the Run button read Stop; UnlockAfterWork gives each control
    // back what it was. Neither does anything twice in a row.
    void LockForWork();
    void UnlockAfterWork();

  private:
    // Runs Work on a thread of its own with the controls locked, handling the window's
    // events until it has ended; then unlocks them. False when the window was closed
    // meanwhile: the work has stopped and the window is closed.
    bool RunWork(const std::function<void()>& work);
    // Says how an undo ended.
    void ReportUndo(const SessionResult& result);

    TClientArea* clientArea_;
    TRunStopper* runStopper_;  // Esc, Stop and the close button while work goes
    std::unique_ptr<Services> services_;
    bool working_ = false;
    bool locked_ = false;
    std::vector<std::pair<QObject*, bool>> lockedStates_;  // what LockForWork changed
    QString runCaption_;                                   // the Run button's caption
};
