#pragma once

// The program's only window: the inputs of a run, the progress picture, the status
// line and the menu, captioned in Swedish or English.

#include <QMainWindow>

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
struct Journal;

// The window's title in each language.
inline constexpr auto kSwedishTitle = "Nomtide " NOMTIDE_VERSION;
inline constexpr auto kEnglishTitle = "Lumo-Nomtide " NOMTIDE_VERSION;

class TfrmMain : public QMainWindow {
  public:
    TfrmMain();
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

  private:
    // Undoes the run of Journal with the inputs locked, then shows the Done box.
    void UndoRun(const Journal& journal);

    TClientArea* clientArea_;
    TRunStopper* runStopper_;  // Esc and the close button while a run goes
};
