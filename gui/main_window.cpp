#include "gui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>

#include <array>

#include "core/display_path.h"
#include "core/language.h"
#include "core/run_engine.h"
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

    connect(mnuMainFileQuit, &QAction::triggered, this,
            [this] { mnuMainFileQuitClick(mnuMainFileQuit); });
    connect(mnuMainHelpAbout, &QAction::triggered, this,
            [this] { mnuMainHelpAboutClick(mnuMainHelpAbout); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(btnBrowse); });
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(btnRun); });
    // Enter in the folder field presses the default button.
    connect(txtFolder, &QLineEdit::returnPressed, btnRun, &QPushButton::click);
    clientArea_->onPaint = [this](QWidget*) { FormPaint(this); };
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

// Drives the run with the window's status line, progress picture and message pumping.
class WindowRunListener : public RunListener {
  public:
    explicit WindowRunListener(TfrmMain& window) : window_(window) {}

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
        window_.ImageProgress->SetTag(progress);
        window_.PaintProgress(window_.ImageProgress);
        ProcessPendingMessages();
    }
    int CaseIndex() override { return window_.rgCase->ItemIndex(); }
    void PhaseEnded(RunPhase) override {
        window_.lblStatus->setText(QString());
        ProcessPendingMessages();
        window_.ImageProgress->SetTag(0);
        window_.PaintProgress(window_.ImageProgress);
        ProcessPendingMessages();
    }

  private:
    TfrmMain& window_;
};

// The summary and details the Done box adds when some names could not be changed.
std::pair<QString, QString> FailureSummary(const RunReport& report) {
    if (report.failures.empty()) return {};
    const int count = static_cast<int>(report.failures.size());
    const QString summary =
        IsSwedish() ? (count == 1 ? QStringLiteral("1 namn kunde inte ändras.")
                                  : QStringLiteral("%1 namn kunde inte ändras.").arg(count))
                    : (count == 1 ? QStringLiteral("1 name could not be changed.")
                                  : QStringLiteral("%1 names could not be changed.").arg(count));
    QStringList lines;
    for (const RunFailure& failure : report.failures) {
        lines.append(DisplayPath(failure.path) + QStringLiteral(": ") +
                     FailureReasonText(failure.reason, IsSwedish()));
    }
    return {summary, lines.join(u'\n')};
}

}  // namespace

void TfrmMain::btnRunClick(QObject*) {
    if (txtFolder->text().isEmpty() || !IsExistingFolder(txtFolder->text())) {
        ShowError(this,
                  Choose(IsSwedish(), QStringLiteral("Ange en existerande mapp."),
                         QStringLiteral("Specify an existing folder.")),
                  QString());
        return;
    }
    if (!AskConfirm(this, QString(), QString())) return;

    const std::array<QWidget*, 7> inputs = {txtFolder, cbRecursive, btnBrowse, rgCase,
                                            cbFiles,   cbFolders,   btnRun};
    const auto toggleInputs = [&inputs] {
        for (QWidget* input : inputs) input->setEnabled(Negate(input->isEnabled()));
    };
    toggleInputs();
    ProcessPendingMessages();
    SetBusyCursor();

    RunReport report;
    {
        // Should the run end early, the inputs and the cursor come back all the same.
        const auto restore = qScopeGuard([&] {
            toggleInputs();
            ProcessPendingMessages();
            SetNormalCursor();
        });
        WindowRunListener listener(*this);
        report = RunCaseChange({txtFolder->text(), cbRecursive->isChecked(), cbFiles->isChecked(),
                                cbFolders->isChecked()},
                               listener);
    }
    const auto [summary, details] = FailureSummary(report);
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
