// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's only window: the inputs of a run, the progress picture, the status
// line and the menu, captioned in Swedish or English.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/text/case_rules.h"
#include "core/version.h"

class QAction;
class QActionGroup;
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
class TSessionJob;
class FrontEnd;
enum class CaseMode;
struct SessionResult;
struct Services;
struct SettingsServices;

// The window's title in each language.
inline constexpr auto kSwedishTitle = "Nomtide " NOMTIDE_VERSION;
inline constexpr auto kEnglishTitle = "Lumo-Nomtide " NOMTIDE_VERSION;

class TfrmMain : public QMainWindow {
    Q_OBJECT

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
    // Which part of the names a run changes: three exclusive, checkable items.
    QMenu* mnuMainOptions;
    QActionGroup* agMainOptionsPart;
    QAction* mnuMainOptionsWhole;          // the name and the extension (the default)
    QAction* mnuMainOptionsNameOnly;       // a file's extension is left as it is
    QAction* mnuMainOptionsExtensionOnly;  // only files' extensions; folders are left alone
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
    QLabel* lblEntriesRead;  // while the folder is read: how many entries it has read
    TImage* ImageProgress;

    // The part of the names chosen in the Options menu, and choosing one.
    NamePart ChosenPart() const;
    void ChoosePart(NamePart part);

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

  Q_SIGNALS:
    // The work started by Run, Undo or the offer of an undo has ended and been reported
    // (or the window, closed meanwhile, has closed).
    void WorkEnded();

  private:
    // Starts Session as a job, on a thread of its own, with the controls locked; the status
    // line, the progress picture and the questions follow it (a run's question names Mode
    // and Folder), while the window handles its events as ever. Once it has ended, the
    // controls are unlocked and Report is given the result, unless the window was closed
    // meanwhile: the work has stopped, and the window closes. WorkEnded follows.
    void StartWork(std::function<SessionResult(FrontEnd&)> session,
                   std::function<void(const SessionResult&)> report, CaseMode mode,
                   const QString& folder);

    TClientArea* clientArea_;
    TRunStopper* runStopper_;     // Esc, Stop and the close button while work goes
    TSessionJob* job_ = nullptr;  // the work under way
    std::unique_ptr<Services> services_;
    bool working_ = false;
    bool locked_ = false;
    std::vector<std::pair<QObject*, bool>> lockedStates_;  // what LockForWork changed
    QString runCaption_;                                   // the Run button's caption
};
