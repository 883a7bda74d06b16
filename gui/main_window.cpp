#include "gui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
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
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <array>
#include <optional>

#include "core/display_path.h"
#include "core/journal.h"
#include "core/language.h"
#include "core/plan_text.h"
#include "core/root_folder.h"
#include "core/run_engine.h"
#include "core/run_plan.h"
#include "core/text.h"
#include "gui/busy.h"
#include "gui/colour.h"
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
#include "platform/folder_test.h"

namespace {

constexpr int kClientWidth = 249;
constexpr int kClientHeight = 321;

QString AboutMessage() {
    return Choose(IsSwedish(), QStringLiteral("Skapat av"), QStringLiteral("Created by")) +
           QStringLiteral(" ") + QStringLiteral(NOMTIDE_AUTHOR) + QStringLiteral(". (") +
           QStringLiteral(NOMTIDE_WEB_ADDRESS) + QStringLiteral(")");
}

QPushButton* MakePictureButton(const QString& caption, const QImage& picture, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setIcon(TransparentPixmap(picture));
    button->setIconSize(picture.size());
    return button;
}

}  // namespace

TfrmMain::TfrmMain() {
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
    mnuMainFile = mnuMain->addMenu(QStringLiteral("Arkiv"));
    mnuMainFileHidden = mnuMainFile->addAction(QStringLiteral("Ta med dolda filer och mappar"));
    mnuMainFileHidden->setCheckable(true);
    mnuMainFileUndo = mnuMainFile->addAction(QStringLiteral("Ångra senaste körningen"));
    mnuMainFile->addSeparator();
    mnuMainFileQuit = mnuMainFile->addAction(QStringLiteral("Avsluta"));
    mnuMainFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuMainHelp = mnuMain->addMenu(QStringLiteral("Hjälp"));
    mnuMainHelpAbout = mnuMainHelp->addAction(QStringLiteral("Om"));
    mnuMainHelpAbout->setShortcut(QKeySequence(Qt::Key_F1));

    // The controls, at their designed places in the client area.
    clientArea_ = new TClientArea(this);
    clientArea_->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(clientArea_);

    lblFolder = new QLabel(QStringLiteral("Mapp:"), clientArea_);
    lblFolder->move(24, 24);

    txtFolder = new QLineEdit(clientArea_);
    txtFolder->setGeometry(24, 40, 201, 23);
    QFont editFont(QStringLiteral("Consolas"));
    editFont.setStyleHint(QFont::Monospace);
    editFont.setPixelSize(13);
    txtFolder->setFont(editFont);

    btnBrowse = MakePictureButton(QStringLiteral("Bläddra"), FolderPicture(), clientArea_);
    btnBrowse->setGeometry(128, 72, 97, 33);
    btnBrowse->setAutoDefault(false);

    cbRecursive = new QCheckBox(QStringLiteral("Rekursivt"), clientArea_);
    cbRecursive->setGeometry(24, 72, 97, 17);

    btnRun = MakePictureButton(QStringLiteral("Kör"), RunPicture(), clientArea_);
    btnRun->setGeometry(128, 264, 97, 33);
    btnRun->setDefault(true);

    rgCase = new TRadioGroup(
        QStringLiteral("Skiftläge:"),
        {QStringLiteral("Versaler"), QStringLiteral("Gemener"), QStringLiteral("Korrekt")},
        clientArea_);
    rgCase->setGeometry(24, 120, 97, 89);
    rgCase->SetItemIndex(0);

    gbApplyOn = new QGroupBox(QStringLiteral("Tillämpa på:"), clientArea_);
    gbApplyOn->setGeometry(128, 120, 97, 89);
    cbFiles = new QCheckBox(QStringLiteral("Filer"), gbApplyOn);
    cbFiles->setGeometry(8, 16, 81, 17);
    cbFiles->setChecked(true);
    cbFolders = new QCheckBox(QStringLiteral("Mappar"), gbApplyOn);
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

TfrmMain::~TfrmMain() {
    FormDestroy(this);
}

void TfrmMain::FormCreate(QObject*) {
    if (!IsSwedish()) {
        QCoreApplication::setApplicationName(QString::fromLatin1(kEnglishTitle));
        setWindowTitle(QCoreApplication::applicationName());
        mnuMainFile->setTitle(QStringLiteral("File"));
        mnuMainFileHidden->setText(QStringLiteral("Include hidden files and folders"));
        mnuMainFileUndo->setText(QStringLiteral("Undo last run"));
        mnuMainFileQuit->setText(QStringLiteral("Quit"));
        mnuMainHelp->setTitle(QStringLiteral("Help"));
        mnuMainHelpAbout->setText(QStringLiteral("About"));
        lblFolder->setText(QStringLiteral("Folder:"));
        btnBrowse->setText(QStringLiteral("Browse"));
        cbRecursive->setText(QStringLiteral("Recursive"));
        rgCase->setTitle(QStringLiteral("Case:"));
        rgCase->SetItemCaption(0, QStringLiteral("Upper"));
        rgCase->SetItemCaption(1, QStringLiteral("Lower"));
        rgCase->SetItemCaption(2, QStringLiteral("Correct"));
        gbApplyOn->setTitle(QStringLiteral("Apply on:"));
        cbFiles->setText(QStringLiteral("Files"));
        cbFolders->setText(QStringLiteral("Folders"));
        btnRun->setText(QStringLiteral("Run"));
    }
    // The label sizes itself to its text.
    lblFolder->adjustSize();

    PaintProgress(ImageProgress);

    LoadWindowSettings(*this);
}

void TfrmMain::mnuMainFileQuitClick(QObject*) {
    close();
}

void TfrmMain::mnuMainHelpAboutClick(QObject*) {
    ShowAbout(this, AboutMessage(),
              Choose(IsSwedish(), QStringLiteral("Om"), QStringLiteral("About")) +
                  QStringLiteral(" ") + QCoreApplication::applicationName());
}

void TfrmMain::btnBrowseClick(QObject*) {
    // Rewritten whatever the user does in the dialog: a cancel still adds the separator.
    txtFolder->setText(BrowseForFolder(txtFolder->text(), QString()));
}

void TfrmMain::FormDestroy(QObject*) {
    SaveWindowSettings(*this);
}

namespace {

// Drives the run with the window's status line, progress picture and message pumping;
// the stopper tells it when to stop. Handling the queue costs about 2 microseconds even
// when it is empty, as much as a rename, so during the entries it is handled when the
// percentage changes or a few milliseconds have passed since the last time: often
// enough for the window to show every step of the progress and to answer at once.
class WindowRunListener : public RunListener {
  public:
    WindowRunListener(TfrmMain& window, const TRunStopper& stopper)
        : window_(window), stopper_(stopper) {
        sincePump_.start();
    }

    void PhaseStarted(RunPhase phase) override {
        const bool swedish = IsSwedish();
        window_.lblStatus->setText(
            (phase == RunPhase::Files
                 ? Choose(swedish, QStringLiteral("Filer"), QStringLiteral("Files"))
                 : Choose(swedish, QStringLiteral("Mappar"), QStringLiteral("Folders"))) +
            QStringLiteral("..."));
        ProcessPendingMessages();
    }
    void EntryStarted(int, int, int progress) override {
        // The picture changes only with the percentage; it is painted each time it does.
        const bool changed = progress != window_.ImageProgress->Tag() || !painted_;
        if (changed) {
            window_.ImageProgress->SetTag(progress);
            window_.PaintProgress(window_.ImageProgress);
            painted_ = true;
        }
        if (changed || sincePump_.nsecsElapsed() >= kPumpInterval) {
            ProcessPendingMessages();
            sincePump_.restart();
        }
    }
    int CaseIndex() override { return window_.rgCase->ItemIndex(); }
    void PhaseEnded(RunPhase) override {
        window_.lblStatus->setText(QString());
        ProcessPendingMessages();
        window_.ImageProgress->SetTag(0);
        window_.PaintProgress(window_.ImageProgress);
        ProcessPendingMessages();
    }
    bool StopRequested() override { return stopper_.StopRequested(); }

  private:
    static constexpr qint64 kPumpInterval = 4'000'000;  // nanoseconds
    TfrmMain& window_;
    const TRunStopper& stopper_;
    QElapsedTimer sincePump_;
    bool painted_ = false;
};

// A count as the interface's language writes numbers: 1,204 or 1 204.
QString Count(int count, bool swedish) {
    return QLocale(swedish ? QLocale::Swedish : QLocale::English).toString(count);
}

// "1 name cannot be changed." and the like; empty for none.
QString CannotBeChanged(int count, bool swedish) {
    if (count == 0) return QString();
    if (swedish) return QStringLiteral("%1 namn kan inte ändras.").arg(Count(count, swedish));
    return (count == 1 ? QStringLiteral("1 name cannot be changed.")
                       : QStringLiteral("%1 names cannot be changed.").arg(Count(count, swedish)));
}

// The line of the Confirm box: what the plan renames, in which case, where, and what
// it cannot change.
QString PlanSummary(const RunPlan& plan, int caseIndex, const QString& folder, bool swedish) {
    int files = 0;
    int folders = 0;
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.outcome.result.outcome != RenameOutcome::Renamed) continue;
        ++(entry.outcome.path.endsWith(u'/') ? folders : files);
    }
    const QString fileCount =
        swedish ? Count(files, swedish) +
                      (files == 1 ? QStringLiteral(" fil") : QStringLiteral(" filer"))
                : Count(files, swedish) +
                      (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    const QString folderCount =
        swedish ? Count(folders, swedish) +
                      (folders == 1 ? QStringLiteral(" mapp") : QStringLiteral(" mappar"))
                : Count(folders, swedish) +
                      (folders == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
    const QString what =
        files > 0 && folders > 0
            ? fileCount + Choose(swedish, QStringLiteral(" och "), QStringLiteral(" and ")) +
                  folderCount
            : (files > 0 ? fileCount : folderCount);
    const QString mode =
        caseIndex == kCaseUpper
            ? Choose(swedish, QStringLiteral("versaler"), QStringLiteral("Upper case"))
        : caseIndex == kCaseLower
            ? Choose(swedish, QStringLiteral("gemener"), QStringLiteral("Lower case"))
            : Choose(swedish, QStringLiteral("korrekt skiftläge"), QStringLiteral("Correct case"));
    QString line = Choose(swedish, QStringLiteral("%1 kommer att byta namn till %2 i %3."),
                          QStringLiteral("%1 will be renamed in %2 in %3."))
                       .arg(what, mode, DisplayPath(folder));
    const QString failures =
        CannotBeChanged(static_cast<int>(plan.report.failures.size()), swedish);
    if (!failures.isEmpty()) line += u' ' + failures;
    return line;
}

// The plan behind the box's details button: every rename, then what cannot be changed.
QString PlanDetails(const RunPlan& plan, bool swedish) {
    // Made in one piece: a text that grew by doubling would for a moment take twice
    // the room of a plan of a hundred thousand lines.
    qsizetype length = 0;
    for (const PlannedEntry& entry : plan.entries)
        length += entry.outcome.path.size() + entry.outcome.newPath.size() + 8;
    QString details;
    details.reserve(length);
    const QStringList failures =
        DescribePlan(plan, swedish, DisplayPath, [&details](const QString& line) {
            if (!details.isEmpty()) details += u'\n';
            details += line;
        });
    if (!failures.isEmpty()) {
        if (!details.isEmpty()) details += u'\n';
        details += Choose(swedish, QStringLiteral("Kan inte ändras:"),
                          QStringLiteral("Cannot be changed:")) +
                   u'\n' + failures.join(u'\n');
    }
    details.squeeze();
    return details;
}

// The summary and details the Done box adds when some names could not be changed, or
// the run was stopped.
std::pair<QString, QString> RunSummary(const RunReport& report) {
    const bool swedish = IsSwedish();
    QStringList summary;
    if (report.stopped) {
        const QString renamed = Count(report.renamed, swedish);
        const QString left = Count(report.left, swedish);
        summary.append(
            swedish ? QStringLiteral("Körningen stoppades: %1 namn byttes och %2 återstod.")
                          .arg(renamed, left)
                    : QStringLiteral("The run was stopped: %1 %2 renamed and %3 %4 left.")
                          .arg(renamed,
                               report.renamed == 1 ? QStringLiteral("name was")
                                                   : QStringLiteral("names were"),
                               left,
                               report.left == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    }
    if (report.failures.empty()) return {summary.join(u'\n'), QString()};
    const int count = static_cast<int>(report.failures.size());
    summary.append(swedish ? (count == 1 ? QStringLiteral("1 namn kunde inte ändras.")
                                         : QStringLiteral("%1 namn kunde inte ändras.").arg(count))
                           : (count == 1
                                  ? QStringLiteral("1 name could not be changed.")
                                  : QStringLiteral("%1 names could not be changed.").arg(count)));
    QStringList lines;
    for (const RunFailure& failure : report.failures) {
        lines.append(DisplayPath(failure.path) + QStringLiteral(": ") +
                     FailureReasonText(failure, swedish));
    }
    return {summary.join(u'\n'), lines.join(u'\n')};
}

}  // namespace

void TfrmMain::btnRunClick(QObject*) {
    const bool swedish = IsSwedish();
    if (txtFolder->text().isEmpty() || !IsExistingFolder(txtFolder->text())) {
        ShowError(this,
                  Choose(swedish, QStringLiteral("Ange en existerande mapp."),
                         QStringLiteral("Specify an existing folder.")),
                  QString());
        return;
    }
    if (IsRootFolder(txtFolder->text())) {
        ShowError(
            this,
            Choose(swedish, QStringLiteral("Rotmappen / kan inte väljas. Välj en mapp under den."),
                   QStringLiteral("The root folder / cannot be chosen. Choose a folder below it.")),
            QString());
        return;
    }

    // The inputs, and the menu, which could otherwise change the window's state mid-run.
    const std::array<QWidget*, 7> inputs = {txtFolder, cbRecursive, btnBrowse, rgCase,
                                            cbFiles,   cbFolders,   btnRun};
    const std::array<QAction*, 4> commands = {mnuMainFileHidden, mnuMainFileUndo, mnuMainFileQuit,
                                              mnuMainHelpAbout};
    const auto toggleInputs = [&inputs, &commands] {
        for (QWidget* input : inputs) input->setEnabled(Negate(input->isEnabled()));
        for (QAction* command : commands) command->setEnabled(Negate(command->isEnabled()));
    };
    const RunRequest request{
        txtFolder->text(),      cbRecursive->isChecked(),       cbFiles->isChecked(),
        cbFolders->isChecked(), mnuMainFileHidden->isChecked(), HeldTemporaryPaths()};
    const int caseIndex = rgCase->ItemIndex();

    // The plan first, with the inputs locked while the folder is read; Esc or a close
    // in the meantime ends the click there.
    RunPlan plan;
    {
        toggleInputs();
        SetBusyCursor();
        lblStatus->setText(Choose(swedish, QStringLiteral("Läser"), QStringLiteral("Reading")) +
                           QStringLiteral("..."));
        runStopper_->Start();
        const auto restore = qScopeGuard([&] {
            runStopper_->Finish();
            lblStatus->setText(QString());
            toggleInputs();
            SetNormalCursor();
        });
        ProcessPendingMessages();
        if (!runStopper_->StopRequested()) plan = PlanCaseChange(request, caseIndex);
    }
    if (runStopper_->StopRequested()) {
        if (runStopper_->CloseRequested()) close();
        return;
    }
    if (plan.report.renamed == 0) {
        ShowInfo(this,
                 Choose(swedish, QStringLiteral("Inget kommer att byta namn i %1."),
                        QStringLiteral("Nothing will be renamed in %1."))
                     .arg(DisplayPath(request.folder)),
                 QString(), CannotBeChanged(static_cast<int>(plan.report.failures.size()), swedish),
                 PlanDetails(plan, swedish));
        return;
    }
    if (!AskConfirm(this, QString(), QString(),
                    PlanSummary(plan, caseIndex, request.folder, swedish),
                    PlanDetails(plan, swedish)))
        return;
    // Shown and answered: the run needs only the lists. Kept, the entries' memory would
    // lie between what the run allocates for each entry and slow every one of them.
    std::vector<PlannedEntry>().swap(plan.entries);

    // The journal first: without it the run could not be undone, which the user decides.
    QString journalError;
    const std::unique_ptr<RunJournal> journal = RunJournal::Begin(request.folder, &journalError);
    if (!journal &&
        !AskConfirm(this,
                    Choose(swedish,
                           QStringLiteral("Journalen kunde inte skrivas, så körningen kan inte "
                                          "ångras. Köra ändå?"),
                           QStringLiteral("The journal could not be written, so the run cannot be "
                                          "undone. Run anyway?")),
                    QString(), journalError))
        return;

    toggleInputs();
    ProcessPendingMessages();
    SetBusyCursor();

    RunReport report;
    {
        // Should the run end early, the inputs and the cursor come back all the same.
        const auto restore = qScopeGuard([&] {
            runStopper_->Finish();
            toggleInputs();
            ProcessPendingMessages();
            SetNormalCursor();
        });
        WindowRunListener listener(*this, *runStopper_);
        runStopper_->Start();
        report = RunCaseChange(request, listener, SystemFileSystem(), &plan.lists, journal.get());
        // What became of the journal is for the run session to tell; not yet here.
        if (journal) static_cast<void>(journal->Finish());
    }
    // Closed during the run: the run has stopped, and the window closes without a word.
    if (runStopper_->CloseRequested()) {
        close();
        return;
    }
    const auto [summary, details] = RunSummary(report);
    ShowDone(this, summary, details);
}

void TfrmMain::mnuMainFileUndoClick(QObject*) {
    const bool swedish = IsSwedish();
    const std::optional<Journal> journal = LastJournal();
    if (!journal) {
        ShowInfo(this,
                 Choose(swedish, QStringLiteral("Det finns ingen körning att ångra."),
                        QStringLiteral("There is no run to undo.")),
                 QString());
        return;
    }
    const QString folder = DisplayPath(journal->folder);
    if (journal->undone || JournalInUse(*journal)) {
        ShowInfo(this,
                 (journal->undone
                      ? Choose(swedish, QStringLiteral("Senaste körningen, i %1, är redan ångrad."),
                               QStringLiteral("The last run, in %1, has already been undone."))
                      : Choose(swedish, QStringLiteral("Senaste körningen, i %1, pågår ännu."),
                               QStringLiteral("The last run, in %1, is still going.")))
                     .arg(folder),
                 QString());
        return;
    }
    const auto count = std::count_if(
        journal->renames.begin(), journal->renames.end(), [](const JournalRename& rename) {
            return rename.state != JournalState::Old && rename.state != JournalState::Gone;
        });
    if (!AskConfirm(this,
                    Choose(swedish, QStringLiteral("Ångra senaste körningen, i %1?"),
                           QStringLiteral("Undo the last run, in %1?"))
                        .arg(folder),
                    QString(),
                    Choose(swedish, QStringLiteral("%1 namn får tillbaka sina gamla namn."),
                           QStringLiteral("%1 names get their old names back."))
                        .arg(Count(static_cast<int>(count), swedish))))
        return;
    UndoRun(*journal);
}

void TfrmMain::OfferUndoOfInterruptedRun() {
    const std::optional<Journal> journal = InterruptedLastJournal();
    if (!journal) return;
    const bool swedish = IsSwedish();
    if (AskConfirm(this,
                   Choose(swedish,
                          QStringLiteral("Senaste körningen, i %1, blev inte klar. Ångra den nu?"),
                          QStringLiteral("The last run, in %1, did not finish. Undo it now?"))
                       .arg(DisplayPath(journal->folder)),
                   QString(),
                   Choose(swedish,
                          QStringLiteral("Varje namn den bytte, och varje post den lämnade under "
                                         "ett tillfälligt namn, får tillbaka sitt gamla namn."),
                          QStringLiteral("Every name it changed, and every entry it left under a "
                                         "temporary name, gets its old name back."))))
        UndoRun(*journal);
}

void TfrmMain::UndoRun(const Journal& journal) {
    RunReport report;
    {
        setEnabled(false);
        SetBusyCursor();
        const auto restore = qScopeGuard([this] {
            setEnabled(true);
            SetNormalCursor();
        });
        ProcessPendingMessages();
        report = UndoJournal(journal);
    }
    const auto [summary, details] = RunSummary(report);
    ShowDone(this, summary, details);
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
