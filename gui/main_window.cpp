// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCoreApplication>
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

#include <memory>
#include <optional>

#include "app/interrupted_run.h"
#include "app/outcome.h"
#include "app/sessions.h"
#include "core/run/plan_text.h"
#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "core/text/catalogue.h"
#include "core/text/text.h"
#include "core/tree/display_path.h"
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
#include "gui/session_job.h"
#include "gui/window_placement.h"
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

// The tooltips of the case items and of the parts of a name, in Swedish or English: what
// Correct does to an extension, and what each part leaves as it is.
void SetToolTips(TfrmMain* window, bool swedish) {
    window->rgCase->Item(2)->setToolTip(Tr(
        swedish, "MainWindow",
        QT_TRANSLATE_NOOP("MainWindow",
                          "A capital at the start of each word, a file's extension in capitals")));
    window->mnuMainOptionsWhole->setToolTip(
        Tr(swedish, "MainWindow",
           QT_TRANSLATE_NOOP("MainWindow", "Change the whole name of files and folders")));
    window->mnuMainOptionsNameOnly->setToolTip(Tr(
        swedish, "MainWindow",
        QT_TRANSLATE_NOOP("MainWindow", "Change the name and leave a file's extension as it is")));
    window->mnuMainOptionsExtensionOnly->setToolTip(
        Tr(swedish, "MainWindow",
           QT_TRANSLATE_NOOP("MainWindow",
                             "Change only the extensions of files; folders are left as they are")));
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
    // In a text field the same keys undo the typing there, as in any field.
    mnuMainFileUndo->setShortcut(QKeySequence::Undo);
    mnuMainFile->addSeparator();
    mnuMainFileQuit =
        mnuMainFile->addAction(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Quit")));
    mnuMainFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuMainOptions = mnuMain->addMenu(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Options")));
    mnuMainOptions->setToolTipsVisible(true);
    agMainOptionsPart = new QActionGroup(this);
    agMainOptionsPart->setExclusive(true);
    mnuMainOptionsWhole = mnuMainOptions->addAction(
        SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Name and extension")));
    mnuMainOptionsNameOnly =
        mnuMainOptions->addAction(SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Name only")));
    mnuMainOptionsExtensionOnly = mnuMainOptions->addAction(
        SwedishCaption(QT_TRANSLATE_NOOP("MainWindow", "Extension only")));
    for (QAction* item :
         {mnuMainOptionsWhole, mnuMainOptionsNameOnly, mnuMainOptionsExtensionOnly}) {
        item->setCheckable(true);
        agMainOptionsPart->addAction(item);
    }
    mnuMainOptionsWhole->setChecked(true);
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
    SetToolTips(this, true);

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
    // Below the status line, while the folder is read: the entries read so far.
    lblEntriesRead = new QLabel(clientArea_);
    lblEntriesRead->setGeometry(24, 281, 97, 17);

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
    for (QLabel* label : {lblFolder, lblStatus, lblEntriesRead}) label->setFocusPolicy(Qt::NoFocus);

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

    // A fixed size without a maximise box, never maximised, centred on the screen where
    // the program may place its windows (on Wayland the compositor places it).
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    create();  // the frame's size is known once the native window exists
    KeepFromMaximising(*this);
    QScreen* screen = ProgramPlacesWindows() ? this->screen() : nullptr;
    if (screen != nullptr) {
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
    // Work still going (the program quits meanwhile) stops before what it uses goes.
    delete job_;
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
        mnuMainOptions->setTitle(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Options")));
        mnuMainOptionsWhole->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Name and extension")));
        mnuMainOptionsNameOnly->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Name only")));
        mnuMainOptionsExtensionOnly->setText(
            Tr(swedish, "MainWindow", QT_TRANSLATE_NOOP("MainWindow", "Extension only")));
        SetToolTips(this, false);
    }
    // The label sizes itself to its text.
    lblFolder->adjustSize();

    PaintProgress(ImageProgress);

    LoadWindowSettings(*this, Settings());
}

NamePart TfrmMain::ChosenPart() const {
    if (mnuMainOptionsNameOnly->isChecked()) return NamePart::NameOnly;
    if (mnuMainOptionsExtensionOnly->isChecked()) return NamePart::ExtensionOnly;
    return NamePart::NameAndExtension;
}

void TfrmMain::ChoosePart(NamePart part) {
    switch (part) {
        case NamePart::NameOnly:
            mnuMainOptionsNameOnly->setChecked(true);
            return;
        case NamePart::ExtensionOnly:
            mnuMainOptionsExtensionOnly->setChecked(true);
            return;
        case NamePart::NameAndExtension:
            break;
    }
    mnuMainOptionsWhole->setChecked(true);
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

// The summary line of the Confirm dialog: what the ticked entries rename, in which case,
// where, what cannot be changed among what the run takes, and the renames left half
// done by an interrupted run that it finishes first.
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
    if (counts.secondNames > 0) {
        line += u' ' + Tr(swedish, "MainWindow",
                          QT_TRANSLATE_N_NOOP("MainWindow",
                                              "First the run finishes %Ln rename(s) that an "
                                              "interrupted run left half done."),
                          counts.secondNames);
    }
    return line;
}

// Shows what the user reads of how Result ended, in the message box of its severity;
// nothing when there is nothing to say.
void ShowOutcome(QWidget* owner, const SessionResult& result) {
    const bool swedish = IsSwedish();
    const Outcome outcome = DescribeOutcome(
        result,
        {swedish, false, DisplayPath, QLocale(swedish ? QLocale::Swedish : QLocale::English)});
    const QString informative = (outcome.notes + outcome.sums).join(u'\n');
    const QString details = outcome.details.join(u'\n');
    switch (outcome.severity) {
        case Severity::None:
            break;
        case Severity::Information:
            ShowInfo(owner, outcome.text, QString(), informative, details);
            break;
        case Severity::Done:
            ShowDone(owner, informative, details);
            break;
        case Severity::Error:
            ShowError(owner, outcome.text, QString(), informative, details);
            break;
    }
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

// The status line of a step of the work.
QString StepStatus(WorkStep step) {
    return StepName(step, IsSwedish()) + QStringLiteral("...");
}

// The count of the entries read, as the interface's language writes numbers.
QString EntriesReadText(qint64 entries) {
    return QLocale(IsSwedish() ? QLocale::Swedish : QLocale::English).toString(entries);
}

// Asks Question with the controls given back meanwhile (they are locked again for the
// work when the answer is yes), and gives Job the answer.
void Ask(TfrmMain& window, TSessionJob& job, const std::function<bool()>& question) {
    window.UnlockAfterWork();
    const bool yes = question();
    if (yes) window.LockForWork();
    job.Reply(yes);
}

// The window follows Job on its own thread: the status line, the count of the entries
// read below it and the progress picture change in the order the work asks, every step
// of the progress painted; the questions are the window's message boxes, where a run's
// names Mode and Folder.
void FollowJob(TfrmMain& window, TSessionJob& job, CaseMode mode, const QString& folder) {
    QObject::connect(&job, &TSessionJob::StepStarted, &window,
                     [&window](WorkStep step) { window.lblStatus->setText(StepStatus(step)); });
    QObject::connect(&job, &TSessionJob::EntriesRead, &window, [&window](qint64 entries) {
        window.lblEntriesRead->setText(EntriesReadText(entries));
    });
    QObject::connect(&job, &TSessionJob::ProgressChanged, &window, [&window](int percent) {
        // The picture changes only with the percentage; it is painted each time it does.
        window.ImageProgress->SetTag(percent);
        window.PaintProgress(window.ImageProgress);
    });
    QObject::connect(&job, &TSessionJob::StepEnded, &window, [&window](WorkStep) {
        window.lblStatus->setText(QString());
        window.lblEntriesRead->clear();
        window.ImageProgress->SetTag(0);
        window.PaintProgress(window.ImageProgress);
    });

    QObject::connect(
        &job, &TSessionJob::RunToConfirm, &window,
        [&window, &job, mode, folder](const RunPlan& plan, std::vector<bool>* leftOut) {
            Ask(window, job, [&] {
                const bool swedish = IsSwedish();
                return AskConfirmPlan(
                    &window, plan,
                    [mode, folder, swedish](const PlanCounts& counts) {
                        return PlanSummary(counts, mode, folder, swedish);
                    },
                    leftOut, window.Settings());
            });
        });
    QObject::connect(
        &job, &TSessionJob::RunWithoutJournalToConfirm, &window,
        [&window, &job](const QString& error) {
            Ask(window, job, [&] {
                return AskConfirm(
                    &window,
                    Tr(IsSwedish(), "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow",
                                         "The journal could not be written, so the run cannot be "
                                         "undone. Run anyway?")),
                    QString(), error);
            });
        });
    QObject::connect(
        &job, &TSessionJob::UndoToConfirm, &window,
        [&window, &job](const Journal& journal, int count, int runs, bool interrupted) {
            Ask(window, job, [&] {
                const bool swedish = IsSwedish();
                const QString folder = DisplayPath(journal.folder);
                // An undo that goes on to older runs says how many it takes.
                const QString older =
                    runs > 1 ? QStringLiteral("\n") + UndoTakesRuns(Count(runs, swedish), swedish)
                             : QString();
                if (interrupted) {
                    return AskConfirm(
                        &window,
                        Tr(swedish, "MainWindow",
                           QT_TRANSLATE_NOOP("MainWindow",
                                             "The last run, in %1, did not finish. Undo it now?"))
                            .arg(folder),
                        QString(),
                        Tr(swedish, "MainWindow",
                           QT_TRANSLATE_NOOP("MainWindow",
                                             "Every name it changed, and every entry it left "
                                             "under a temporary name, gets its old name back.")) +
                            older);
                }
                return AskConfirm(
                    &window,
                    Tr(swedish, "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow", "Undo the last run, in %1?"))
                        .arg(folder),
                    QString(),
                    Tr(swedish, "MainWindow",
                       QT_TRANSLATE_NOOP("MainWindow", "%1 names get their old names back."))
                            .arg(Count(count, swedish)) +
                        older);
            });
        });
}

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
    request.part = ChosenPart();
    request.collationLocale = CollationLocaleName(services_->environment);
    StartWork([request, services = *services_](
                  FrontEnd& frontEnd) { return RunSession(request, frontEnd, {}, services); },
              [this](const SessionResult& result) { ShowOutcome(this, result); }, request.mode,
              request.folder);
}

void TfrmMain::mnuMainFileUndoClick(QObject*) {
    if (working_) return;
    StartWork(
        [services = *services_](FrontEnd& frontEnd) {
            return UndoSession(UndoTarget::LastRun, frontEnd, services);
        },
        [this](const SessionResult& result) { ShowOutcome(this, result); }, CaseMode::None,
        QString());
}

void TfrmMain::OfferUndoOfInterruptedRun() {
    if (working_) return;
    if (InterruptedRunToOffer(FrontEndRoute::WindowStart, *services_).isEmpty()) return;
    StartWork(
        [services = *services_](FrontEnd& frontEnd) {
            return UndoSession(UndoTarget::InterruptedRun, frontEnd, services);
        },
        [this](const SessionResult& result) { ShowOutcome(this, result); }, CaseMode::None,
        QString());
}

void TfrmMain::StartWork(std::function<SessionResult(FrontEnd&)> session,
                         std::function<void(const SessionResult&)> report, CaseMode mode,
                         const QString& folder) {
    LockForWork();
    working_ = true;
    runStopper_->Start();
    const TRunStopper* stopper = runStopper_;
    job_ = new TSessionJob([stopper] { return stopper->StopRequested(); }, this);
    FollowJob(*this, *job_, mode, folder);
    connect(job_, &TSessionJob::Finished, this,
            [this, report = std::move(report)](const SessionResult& result) {
                job_->deleteLater();
                job_ = nullptr;
                runStopper_->Finish();
                working_ = false;
                UnlockAfterWork();
                // Closed during the work: it has stopped, and the window closes without a
                // word.
                if (runStopper_->CloseRequested())
                    close();
                else
                    report(result);
                Q_EMIT WorkEnded();
            });
    job_->Start(std::move(session));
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
         {mnuMainFileHidden, mnuMainFileUndo, mnuMainFileQuit, mnuMainOptionsWhole,
          mnuMainOptionsNameOnly, mnuMainOptionsExtensionOnly, mnuMainHelpAbout}) {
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
