// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "app/sessions.h"
#include "core/catalogue.h"
#include "core/display_path.h"
#include "core/language.h"
#include "core/plan_text.h"
#include "core/settings.h"
#include "core/text.h"
#include "gui/busy.h"
#include "gui/colour.h"
#include "gui/confirm_plan.h"
#include "gui/controls.h"
#include "gui/decoration.h"
#include "gui/folder_drop.h"
#include "gui/folder_picker.h"
#include "gui/menu_keys.h"
#include "gui/message_boxes.h"
#include "gui/pictures.h"
#include "gui/progress.h"
#include "gui/run_stopper.h"
#include "gui/window_settings.h"

namespace {

constexpr int kClientWidth = 249;
constexpr int kClientHeight = 321;

// The author, and the web address in parentheses when the build names one.
QString AboutMessage() {
    const QString homepage = QStringLiteral(NOMTIDE_HOMEPAGE);
    return Tr(IsSwedish(), "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Created by")) +
           QStringLiteral(" ") + QStringLiteral(NOMTIDE_AUTHOR) + QStringLiteral(".") +
           (homepage.isEmpty() ? QString() : QStringLiteral(" (") + homepage + QStringLiteral(")"));
}

// A caption of the window in Swedish, the language it is built in; FormCreate gives it
// its English captions.
QString SwedishCaption(const char* source) {
    return Tr(true, "MainWindow", source);
}

QPushButton* MakePictureButton(const QString& caption, const QImage& picture, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setIcon(TransparentPixmap(picture));
    button->setIconSize(picture.size());
    return button;
}

}  // namespace

TfrmMain::TfrmMain(const Services& services) : services_(std::make_unique<Services>(services)) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QCoreApplication::applicationName());

    QFont windowFont(QStringLiteral("Segoe UI"));
    windowFont.setPixelSize(12);
    windowFont.setWeight(QFont::Normal);
    setFont(windowFont);

    // The menu.
    mnuMain = menuBar();
    mnuMainFile = mnuMain->addMenu(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "File")));
    mnuMainFileHidden = mnuMainFile->addAction(
        SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Include hidden files and folders")));
    mnuMainFileHidden->setCheckable(true);
    mnuMainFileUndo =
        mnuMainFile->addAction(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Undo last run")));
    mnuMainFile->addSeparator();
    mnuMainFileQuit =
        mnuMainFile->addAction(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Quit")));
    mnuMainFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuMainHelp = mnuMain->addMenu(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Help")));
    mnuMainHelpAbout =
        mnuMainHelp->addAction(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "About")));
    mnuMainHelpAbout->setShortcut(QKeySequence(Qt::Key_F1));

    // The controls, at their designed places in the client area.
    clientArea_ = new TClientArea(this);
    clientArea_->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(clientArea_);

    lblFolder = new QLabel(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Folder:")), clientArea_);
    lblFolder->move(24, 24);

    txtFolder = new QLineEdit(clientArea_);
    txtFolder->setGeometry(24, 40, 201, 23);
    QFont editFont(QStringLiteral("Consolas"));
    editFont.setStyleHint(QFont::Monospace);
    editFont.setPixelSize(13);
    txtFolder->setFont(editFont);

    btnBrowse = MakePictureButton(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Browse")),
                                  FolderPicture(), clientArea_);
    btnBrowse->setGeometry(128, 72, 97, 33);
    btnBrowse->setAutoDefault(false);

    cbRecursive =
        new QCheckBox(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Recursive")), clientArea_);
    cbRecursive->setGeometry(24, 72, 97, 17);

    btnRun = MakePictureButton(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Run")), RunPicture(),
                               clientArea_);
    btnRun->setGeometry(128, 264, 97, 33);
    btnRun->setDefault(true);

    rgCase = new TRadioGroup(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Case:")),
                             {SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Upper")),
                              SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Lower")),
                              SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Correct"))},
                             clientArea_);
    rgCase->setGeometry(24, 120, 97, 89);
    rgCase->SetItemIndex(0);

    gbApplyOn =
        new QGroupBox(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Apply on:")), clientArea_);
    gbApplyOn->setGeometry(128, 120, 97, 89);
    cbFiles = new QCheckBox(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Files")), gbApplyOn);
    cbFiles->setGeometry(8, 16, 81, 17);
    cbFiles->setChecked(true);
    cbFolders =
        new QCheckBox(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Folders")), gbApplyOn);
    cbFolders->setGeometry(8, 40, 81, 17);
    cbFolders->setChecked(true);

    lblStatus = new QLabel(clientArea_);
    lblStatus->setGeometry(24, 264, 97, 17);

    ImageProgress = new TImage(clientArea_);
    ImageProgress->setGeometry(25, 225, 198, 24);

    // Group boxes carry their caption on the frame line.
    for (QGroupBox* box : {static_cast<QGroupBox*>(rgCase), gbApplyOn}) {
        box->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: 7px; padding: 0 2px; }"));
    }

    // Tabbing: folder, browse, recursive, case, files, folders, run. The case items stand
    // together in the chain, where the group lets the selected one alone take the focus.
    setTabOrder(txtFolder, btnBrowse);
    setTabOrder(btnBrowse, cbRecursive);
    QWidget* previous = cbRecursive;
    for (int i = 0; i < rgCase->ItemCount(); ++i) {
        setTabOrder(previous, rgCase->Item(i));
        previous = rgCase->Item(i);
    }
    setTabOrder(previous, cbFiles);
    setTabOrder(cbFiles, cbFolders);
    setTabOrder(cbFolders, btnRun);
    for (QLabel* label : {lblFolder, lblStatus}) label->setFocusPolicy(Qt::NoFocus);

    connect(mnuMainFileUndo, &QAction::triggered, this,
            [this] { mnuMainFileUndoClick(mnuMainFileUndo); });
    connect(mnuMainFileQuit, &QAction::triggered, this,
            [this] { mnuMainFileQuitClick(mnuMainFileQuit); });
    connect(mnuMainHelpAbout, &QAction::triggered, this,
            [this] { mnuMainHelpAboutClick(mnuMainHelpAbout); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(btnBrowse); });
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(btnRun); });
    // Enter in the folder field presses the default button.
    connect(txtFolder, &QLineEdit::returnPressed, btnRun, &QPushButton::click);
    clientArea_->onPaint = [this](QWidget*) { FormPaint(this); };
    runStopper_ = new TRunStopper(this);
    AcceptFolderDrops(this, txtFolder);

    FormCreate(this);
    // After FormCreate, which sets the menus' captions in the interface's language.
    AddMenuAccessKeys(this, mnuMain);

    // A fixed size without a maximise box, centred on the screen.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    create();  // the frame's size is known once the native window exists
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        const QSize frame = frameGeometry().size();
        move(area.x() + (area.width() - frame.width()) / 2,
             area.y() + (area.height() - frame.height()) / 2);
    }
}

SettingsServices TfrmMain::Settings() const {
    return {services_->settings, services_->environment};
}

TfrmMain::~TfrmMain() {
    FormDestroy(this);
}

void TfrmMain::FormCreate(QObject*) {
    const bool swedish = IsSwedish();
    if (!swedish) {
        QCoreApplication::setApplicationName(QString::fromLatin1(kEnglishTitle));
        setWindowTitle(QCoreApplication::applicationName());
        mnuMainFile->setTitle(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "File")));
        mnuMainFileHidden->setText(
            Tr(swedish, "MainWindow",
               QT_TRANSLATE_NOOP("MainWindow", "Include hidden files and folders")));
        mnuMainFileUndo->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Undo last run")));
        mnuMainFileQuit->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Quit")));
        mnuMainHelp->setTitle(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Help")));
        mnuMainHelpAbout->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "About")));
        lblFolder->setText(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Folder:")));
        btnBrowse->setText(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Browse")));
        cbRecursive->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Recursive")));
        rgCase->setTitle(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Case:")));
        rgCase->SetItemCaption(0,
                               Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Upper")));
        rgCase->SetItemCaption(1,
                               Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Lower")));
        rgCase->SetItemCaption(
            2, Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Correct")));
        gbApplyOn->setTitle(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Apply on:")));
        cbFiles->setText(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Files")));
        cbFolders->setText(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Folders")));
        btnRun->setText(Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Run")));
    }
    // The label sizes itself to its text.
    lblFolder->adjustSize();

    PaintProgress(ImageProgress);

    LoadWindowSettings(*this, Settings());
}

void TfrmMain::mnuMainFileQuitClick(QObject*) {
    close();
}

void TfrmMain::mnuMainHelpAboutClick(QObject*) {
    ShowAbout(this, AboutMessage(),
              Tr(IsSwedish(), "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "About")) +
                  QStringLiteral(" ") + QCoreApplication::applicationName());
}

void TfrmMain::btnBrowseClick(QObject*) {
    // Rewritten whatever the user does in the dialog: a cancel still adds the separator.
    txtFolder->setText(BrowseForFolder(txtFolder->text(), QString()));
}

void TfrmMain::FormDestroy(QObject*) {
    SaveWindowSettings(*this, Settings());
}

namespace {

// A count as the interface's language writes numbers: 1,204 or 1 204.
QString Count(int count, bool swedish) {
    return QLocale(swedish ? QLocale::Swedish : QLocale::English).toString(count);
}

// "1 name cannot be changed." and the like; empty for none.
QString CannotBeChanged(int count, bool swedish) {
    if (count == 0) return QString();
    return Tr(swedish, "MainWindow",
              QT_TRANSLATE_N_NOOP("MainWindow", "%Ln name(s) cannot be changed."), count);
}

// The summary line of the Confirm dialog: what the ticked entries rename, in which case,
// where, and what cannot be changed among what the run takes.
QString PlanSummary(const PlanCounts& counts, CaseMode caseMode, const QString& folder,
                    bool swedish) {
    const int files = counts.files;
    const int folders = counts.folders;
    const QString fileCount =
        Tr(swedish, "MainWindow", QT_TRANSLATE_N_NOOP("MainWindow", "%Ln file(s)"), files);
    const QString folderCount =
        Tr(swedish, "MainWindow", QT_TRANSLATE_N_NOOP("MainWindow", "%Ln folder(s)"), folders);
    const QString what = files > 0 && folders > 0 ? Tr(swedish, "MainWindow",
                                                       QT_TRANSLATE_NOOP("MainWindow", "%1 and %2"))
                                                        .arg(fileCount, folderCount)
                                                  : (files > 0 ? fileCount : folderCount);
    const QString mode =
        caseMode == CaseMode::Upper
            ? Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Upper case"))
        : caseMode == CaseMode::Lower
            ? Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Lower case"))
            : Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Correct case"));
    QString line = Tr(swedish, "MainWindow",
                      QT_TRANSLATE_NOOP("MainWindow", "%1 will be renamed in %2 in %3."))
                       .arg(what, mode, DisplayPath(folder));
    const QString failures = CannotBeChanged(counts.failures, swedish);
    if (!failures.isEmpty()) line += u' ' + failures;
    return line;
}

// The details of the box that says nothing will be renamed: what cannot be changed.
QString NothingToRenameDetails(const RunPlan& plan, bool swedish) {
    QString details;
    const QStringList failures = DescribePlan(plan, swedish, DisplayPath, [](const QString&) {});
    if (!failures.isEmpty()) {
        details = Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Cannot be changed:")) +
                  u'\n' + failures.join(u'\n');
    }
    return details;
}

// The summary and details the Done box adds when some names could not be changed, or
// the run was stopped.
std::pair<QString, QString> RunSummary(const RunReport& report) {
    const bool swedish = IsSwedish();
    QStringList summary;
    if (report.stopped) {
        // Each count has a plural of its own.
        const QString renamed =
            Tr(swedish, "MainWindow", QT_TRANSLATE_N_NOOP("MainWindow", "%Ln name(s) renamed"),
               report.renamed);
        const QString left =
            Tr(swedish, "MainWindow", QT_TRANSLATE_N_NOOP("MainWindow", "%Ln left"), report.left);
        summary.append(Tr(swedish, "MainWindow",
                          QT_TRANSLATE_NOOP("MainWindow", "The run was stopped: %1 and %2."))
                           .arg(renamed, left));
    }
    if (report.failures.empty()) return {summary.join(u'\n'), QString()};
    const int count = static_cast<int>(report.failures.size());
    summary.append(Tr(swedish, "MainWindow",
                      QT_TRANSLATE_N_NOOP("MainWindow", "%n name(s) could not be changed."),
                      count));
    QStringList lines;
    for (const RunFailure& failure : report.failures) {
        lines.append(DisplayPath(failure.path) + QStringLiteral(": ") +
                     FailureReasonText(failure, swedish));
    }
    return {summary.join(u'\n'), lines.join(u'\n')};
}

// The case mode of the case group's item at Index: Upper, Lower, Correct; None for any
// other index, as a stored setting may give.
CaseMode CaseModeOfItem(int index) {
    switch (index) {
        case 0:
            return CaseMode::Upper;
        case 1:
            return CaseMode::Lower;
        case 2:
            return CaseMode::Correct;
        default:
            return CaseMode::None;
    }
}

// The sessions' front end in the window, called on the work's own thread: the status
// line and the progress picture change on the window's thread, in the order asked, and
// the window shows every step of the progress. The work waits for the status line; a
// picture is painted while the work goes on, and the next is asked for only once it has
// been. The questions are the window's message boxes, asked with the controls given back
// for the moment.
class WindowFrontEnd : public FrontEnd {
  public:
    WindowFrontEnd(TfrmMain& window, const TRunStopper& stopper, CaseMode mode = CaseMode::None,
                   QString folder = QString())
        : window_(window), stopper_(stopper), mode_(mode), folder_(std::move(folder)) {}

    void StepStarted(WorkStep step) override {
        shown_ = -1;
        OnWindow([this, step] {
            const bool swedish = IsSwedish();
            QString status;
            switch (step) {
                case WorkStep::Reading:
                    status = Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Reading"));
                    break;
                case WorkStep::Files:
                    status = Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Files"));
                    break;
                case WorkStep::Folders:
                    status = Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Folders"));
                    break;
                case WorkStep::Undoing:
                    status = Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Undoing"));
                    break;
            }
            window_.lblStatus->setText(status + QStringLiteral("..."));
        });
    }
    void Progress(int, int, int percent) override {
        // The picture changes only with the percentage; it is painted each time it does.
        if (percent == shown_) return;
        shown_ = percent;
        picture_->WaitUntilPainted();
        TfrmMain* window = &window_;
        OnWindowInTurn([window, percent, turn = picture_->Taken()] {
            window->ImageProgress->SetTag(percent);
            window->PaintProgress(window->ImageProgress);
        });
    }
    void StepEnded(WorkStep) override {
        OnWindow([this] { window_.lblStatus->setText(QString()); });
        OnWindow([this] {
            window_.ImageProgress->SetTag(0);
            window_.PaintProgress(window_.ImageProgress);
        });
    }
    bool StopRequested() override { return stopper_.StopRequested(); }

    Answer ConfirmRun(const RunPlan& plan, std::vector<bool>* leftOut) override {
        return Ask([&] {
            const bool swedish = IsSwedish();
            return AskConfirmPlan(
                &window_, plan,
                [this, swedish](const PlanCounts& counts) {
                    return PlanSummary(counts, mode_, folder_, swedish);
                },
                leftOut, window_.Settings());
        });
    }
    Answer ConfirmRunWithoutJournal(const QString& error) override {
        return Ask([&] {
            return AskConfirm(
                &window_,
                Tr(IsSwedish(), "MainWindow",
                   QT_TRANSLATE_NOOP("MainWindow",
                                     "The journal could not be written, so the run cannot be "
                                     "undone. Run anyway?")),
                QString(), error);
        });
    }
    Answer ConfirmUndo(const Journal& journal, int count, int runs, bool interrupted) override {
        return Ask([&] {
            const bool swedish = IsSwedish();
            const QString folder = DisplayPath(journal.folder);
            // An undo that goes on to older runs says how many it takes.
            const QString older =
                runs > 1 ? QStringLiteral("\n") +
                               Tr(swedish, "MainWindow",
                                  QT_TRANSLATE_NOOP("MainWindow",
                                                    "The undo takes %1 runs, newest first: older "
                                                    "runs that did not finish, or left an entry "
                                                    "under a temporary name, come after it."))
                                   .arg(Count(runs, swedish))
                         : QString();
            if (interrupted) {
                return AskConfirm(
                    &window_,
                    Tr(swedish, "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow",
                                         "The last run, in %1, did not finish. Undo it now?"))
                        .arg(folder),
                    QString(),
                    Tr(swedish, "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow",
                                         "Every name it changed, and every entry it left under a "
                                         "temporary name, gets its old name back.")) +
                        older);
            }
            return AskConfirm(
                &window_,
                Tr(swedish, "MainWindow",
                   QT_TRANSLATE_NOOP("MainWindow", "Undo the last run, in %1?"))
                    .arg(folder),
                QString(),
                Tr(swedish, "MainWindow",
                   QT_TRANSLATE_NOOP("MainWindow", "%1 names get their old names back."))
                        .arg(Count(count, swedish)) +
                    older);
        });
    }

  private:
    // Runs Change on the window's thread and waits for it.
    void OnWindow(const std::function<void()>& change) {
        if (QThread::currentThread() == window_.thread()) {
            change();
        } else {
            QMetaObject::invokeMethod(&window_, change, Qt::BlockingQueuedConnection);
        }
    }
    // Runs Change on the window's thread after the changes asked before it, without
    // waiting for it.
    void OnWindowInTurn(std::function<void()> change) {
        if (QThread::currentThread() == window_.thread()) {
            change();
        } else {
            QMetaObject::invokeMethod(&window_, std::move(change), Qt::QueuedConnection);
        }
    }
    // Asks Question on the window's thread with the controls given back meanwhile; they
    // are locked again for the work when the answer is yes.
    Answer Ask(const std::function<bool()>& question) {
        bool yes = false;
        OnWindow([&] {
            window_.UnlockAfterWork();
            yes = question();
            if (yes) window_.LockForWork();
        });
        return yes ? Answer::Yes : Answer::No;
    }

    TfrmMain& window_;
    const TRunStopper& stopper_;
    CaseMode mode_;
    QString folder_;
    int shown_ = -1;

    // The progress picture asked of the window and not yet painted: at most one. Its turn
    // ends when the window has run the change that holds it, or dropped it.
    class PictureTurn : public std::enable_shared_from_this<PictureTurn> {
      public:
        // A token for the next picture, which ends the turn when it goes.
        std::shared_ptr<void> Taken() {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                pending_ = true;
            }
            return std::shared_ptr<void>(nullptr, [turn = shared_from_this()](void*) {
                {
                    const std::lock_guard<std::mutex> lock(turn->mutex_);
                    turn->pending_ = false;
                }
                turn->painted_.notify_all();
            });
        }
        void WaitUntilPainted() {
            std::unique_lock<std::mutex> lock(mutex_);
            painted_.wait(lock, [this] { return !pending_; });
        }

      private:
        std::mutex mutex_;
        std::condition_variable painted_;
        bool pending_ = false;
    };
    // Shared with the window's queue, which may hold a token after the work has ended.
    std::shared_ptr<PictureTurn> picture_ = std::make_shared<PictureTurn>();
};

}  // namespace

void TfrmMain::btnRunClick(QObject*) {
    // During the work the button reads Stop.
    if (working_) {
        runStopper_->RequestStop();
        return;
    }
    RunRequest request{CaseModeOfItem(rgCase->ItemIndex()),
                       txtFolder->text(),
                       cbRecursive->isChecked(),
                       cbFiles->isChecked(),
                       cbFolders->isChecked(),
                       mnuMainFileHidden->isChecked()};
    request.collationLocale = CollationLocaleName(services_->environment);
    WindowFrontEnd frontEnd(*this, *runStopper_, request.mode, request.folder);
    SessionResult result;
    if (!RunWork([&] { result = RunSession(request, frontEnd, {}, *services_); })) return;

    const bool swedish = IsSwedish();
    switch (result.end) {
        case SessionEnd::NoSuchFolder:
            ShowError(this,
                      Tr(swedish, "MainWindow",
                         QT_TRANSLATE_NOOP("MainWindow", "Specify an existing folder.")),
                      QString());
            break;
        case SessionEnd::RootFolder:
            ShowError(this,
                      Tr(swedish, "MainWindow",
                         QT_TRANSLATE_NOOP(
                             "MainWindow",
                             "The root folder / cannot be chosen. Choose a folder below it.")),
                      QString());
            break;
        case SessionEnd::NothingToRename:
            ShowInfo(this,
                     Tr(swedish, "MainWindow",
                        QT_TRANSLATE_NOOP("MainWindow", "Nothing will be renamed in %1."))
                         .arg(DisplayPath(request.folder)),
                     QString(),
                     CannotBeChanged(static_cast<int>(result.plan.report.failures.size()), swedish),
                     NothingToRenameDetails(result.plan, swedish));
            break;
        case SessionEnd::Done: {
            const auto [summary, details] = RunSummary(result.report);
            ShowDone(this, summary, details);
            break;
        }
        case SessionEnd::JournalFailed: {
            const auto [summary, details] = RunSummary(result.report);
            ShowError(this,
                      Tr(swedish, "MainWindow",
                         QT_TRANSLATE_NOOP("MainWindow",
                                           "The journal could not be written, so the run was "
                                           "stopped: %1"))
                          .arg(result.journalError),
                      QString(), summary, details);
            break;
        }
        default:  // stopped while reading, or answered no: nothing was changed
            break;
    }
}

void TfrmMain::mnuMainFileUndoClick(QObject*) {
    WindowFrontEnd frontEnd(*this, *runStopper_);
    SessionResult result;
    if (RunWork([&] { result = UndoSession(UndoTarget::LastRun, frontEnd, *services_); }))
        ReportUndo(result);
}

void TfrmMain::OfferUndoOfInterruptedRun() {
    WindowFrontEnd frontEnd(*this, *runStopper_);
    SessionResult result;
    if (RunWork([&] { result = UndoSession(UndoTarget::InterruptedRun, frontEnd, *services_); }))
        ReportUndo(result);
}

void TfrmMain::ReportUndo(const SessionResult& result) {
    const bool swedish = IsSwedish();
    const QString folder = DisplayPath(result.folder);
    switch (result.end) {
        case SessionEnd::NoRunToUndo:
            ShowInfo(this,
                     Tr(swedish, "MainWindow",
                        QT_TRANSLATE_NOOP("MainWindow", "There is no run to undo.")),
                     QString());
            break;
        case SessionEnd::AlreadyUndone:
            ShowInfo(
                this,
                Tr(swedish, "MainWindow",
                   QT_TRANSLATE_NOOP("MainWindow", "The last run, in %1, has already been undone."))
                    .arg(folder),
                QString());
            break;
        case SessionEnd::FolderReplaced:
            ShowError(this,
                      Tr(swedish, "MainWindow",
                         QT_TRANSLATE_NOOP("MainWindow",
                                           "%1 is no longer the folder the last run worked in; "
                                           "nothing was renamed."))
                          .arg(folder),
                      QString());
            break;
        case SessionEnd::UntrustedJournal:
            ShowError(this,
                      Tr(swedish, "MainWindow",
                         QT_TRANSLATE_NOOP("MainWindow",
                                           "The journal of the last run, in %1, holds a record "
                                           "that could lead outside that folder; nothing was "
                                           "renamed."))
                          .arg(folder),
                      QString());
            break;
        case SessionEnd::StillGoing:
            ShowInfo(this,
                     Tr(swedish, "MainWindow",
                        QT_TRANSLATE_NOOP("MainWindow", "The last run, in %1, is still going."))
                         .arg(folder),
                     QString());
            break;
        case SessionEnd::Done: {
            auto [summary, details] = RunSummary(result.report);
            if (result.journalDamaged) {
                summary.prepend(
                    Tr(swedish, "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow",
                                         "Part of the journal could not be read; the names "
                                         "recorded in that part were not given back.")) +
                    (summary.isEmpty() ? QString() : QStringLiteral("\n")));
            }
            ShowDone(this, summary, details);
            break;
        }
        default:  // answered no, or no interrupted run to offer
            break;
    }
}

bool TfrmMain::RunWork(const std::function<void()>& work) {
    LockForWork();
    working_ = true;
    runStopper_->Start();
    QThread* thread = QThread::create(work);
    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    runStopper_->Finish();
    working_ = false;
    UnlockAfterWork();
    // Closed during the work: it has stopped, and the window closes without a word.
    if (runStopper_->CloseRequested()) {
        close();
        return false;
    }
    return true;
}

void TfrmMain::LockForWork() {
    if (locked_) return;
    locked_ = true;
    // The inputs, and the menu, which could otherwise change the window's state mid-run;
    // the Run button stays, to stop the work. The Apply on group goes with its boxes, so
    // that its title greys like the Case group's; it comes after them, so that each box
    // keeps the state of its own, which a disabled group would hide.
    lockedStates_.clear();
    for (QWidget* input : {static_cast<QWidget*>(txtFolder), static_cast<QWidget*>(cbRecursive),
                           static_cast<QWidget*>(btnBrowse), static_cast<QWidget*>(rgCase),
                           static_cast<QWidget*>(cbFiles), static_cast<QWidget*>(cbFolders),
                           static_cast<QWidget*>(gbApplyOn)}) {
        lockedStates_.emplace_back(input, input->isEnabled());
        input->setEnabled(false);
    }
    for (QAction* command :
         {mnuMainFileHidden, mnuMainFileUndo, mnuMainFileQuit, mnuMainHelpAbout}) {
        lockedStates_.emplace_back(command, command->isEnabled());
        command->setEnabled(false);
    }
    runCaption_ = btnRun->text();
    btnRun->setText(Tr(IsSwedish(), "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Stop")));
    SetBusyCursor();
}

void TfrmMain::UnlockAfterWork() {
    if (!locked_) return;
    locked_ = false;
    for (const auto& [control, enabled] : lockedStates_) {
        if (auto* widget = qobject_cast<QWidget*>(control)) widget->setEnabled(enabled);
        if (auto* action = qobject_cast<QAction*>(control)) action->setEnabled(enabled);
    }
    lockedStates_.clear();
    btnRun->setText(runCaption_);
    SetNormalCursor();
}

void TfrmMain::FormPaint(QObject*) {
    QPainter painter(ClientArea());
    const TWindowCanvas window{&painter, ClientArea()->size(), kButtonFaceColor};
    const QRect image = ImageProgress->geometry();
    if (HasSwitch(QStringLiteral("/LINES"), false)) {
        DrawShadedClientFrame(window, FrameStyle::Sunken, 8, 15);
        DrawShadedClientFrame(window, FrameStyle::Raised, 9, 15);
        DrawShadedEtchedLine(window, 24, 112, 224, 112, 1, 15);
        DrawShadedEtchedLine(window, 24, 216, 224, 216, 1, 15);
        DrawShadedEtchedLine(window, 24, 256, 224, 256, 1, 15);
        DrawShadedControlBevel(window, image, FrameStyle::Sunken, 0, 15);
        return;
    }
    DrawControlFrame(window, image, DarkenColor(window.color, 40), 0);
}

void TfrmMain::PaintProgress(TImage* image) {
    if (const std::optional<QImage> picture =
            PaintProgressPicture(image->width(), image->height(), image->Tag(), kButtonFaceColor,
                                 image->devicePixelRatioF())) {
        image->SetPicture(*picture);
    }
}
