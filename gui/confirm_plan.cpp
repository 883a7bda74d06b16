// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/confirm_plan.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "core/settings/language.h"
#include "core/text/catalogue.h"
#include "gui/window_settings.h"

namespace {

// Asks the user to confirm a plan in a dialog that lists its rows with tick boxes, and reports the
// entries left out. The filter field drives the model, and the model's signals lead to
// UpdateSummary, which sets the texts and the state of the buttons from the model's counts. A
// filter pass can still be running while the user works, so ticks may have to wait for it;
// AskConfirmPlan finishes such a pass before it reads the answer. A presenter, when one is set,
// takes the place of the modal loop.
constexpr QSize kDefaultSize(720, 440);

// Made at its first use, so it is ready whichever caller comes first. It starts empty, which means
// the real dialog.
ConfirmPlanPresenter& Presenter() {
    static ConfirmPlanPresenter presenter;
    return presenter;
}

}  // namespace

// Makes the widgets and the model first, then the connections, then calls UpdateSummary, which
// uses nearly all of them. The size comes last, as the minimum size depends on the finished layout
// and its texts.
ConfirmPlanDialog::ConfirmPlanDialog(QWidget* owner, const RunPlan& plan, PlanSummaryWriter summary,
                                     const SettingsServices& settings)
    : QDialog(owner),
      swedish_(IsSwedish()),
      summaryWriter_(std::move(summary)),
      settings_(settings) {
    const bool swedish = swedish_;
    // The caption and question of the Confirm box.
    setWindowTitle(Tr(swedish, "MessageBoxes", QT_TRANSLATE_NOOP("MessageBoxes", "Confirm")));
    setSizeGripEnabled(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this)
                        .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    question_ = new QLabel(
        Tr(swedish, "MessageBoxes", QT_TRANSLATE_NOOP("MessageBoxes", "Continue?")), this);
    question_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    filter_ = new QLineEdit(this);
    const QString filterName =
        Tr(swedish, "ConfirmPlan", QT_TRANSLATE_NOOP("ConfirmPlan", "Filter"));
    filter_->setAccessibleName(filterName);
    // Shows the shortcut beside the name, as in "Filter (Ctrl+F)", in the platform's own notation.
    filter_->setPlaceholderText(
        filterName + QStringLiteral(" (") +
        QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText) +
        QStringLiteral(")"));
    filter_->setClearButtonEnabled(true);
    // Lets eventFilter take Enter first; a line edit passes it on to the dialog, which would press
    // the default button.
    filter_->installEventFilter(this);

    // What the filter shows, ticked or unticked at once, and counted.
    tickShown_ = new QPushButton(
        Tr(swedish, "ConfirmPlan", QT_TRANSLATE_NOOP("ConfirmPlan", "&Tick shown")), this);
    untickShown_ = new QPushButton(
        Tr(swedish, "ConfirmPlan", QT_TRANSLATE_NOOP("ConfirmPlan", "&Untick shown")), this);
    // Push buttons in a dialog are auto-default, and one with the focus would take over as
    // default; this leaves that place to Yes.
    for (QPushButton* button : {tickShown_, untickShown_}) button->setAutoDefault(false);
    shownCount_ = new QLabel(this);
    shownCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shownCount_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    model_ = new PlanModel(plan, swedish, this);
    view_ = new QTableView(this);
    view_->setAccessibleName(Tr(swedish, "ConfirmPlan", QT_TRANSLATE_NOOP("ConfirmPlan", "Plan")));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    // Cuts long text in the middle, so that its beginning and its end stay readable.
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->setCornerButtonEnabled(false);
    // Tab leaves the list for the next control instead of walking through its cells.
    view_->setTabKeyNavigation(false);
    // Rows of one height, never measured: the list opens at once whatever its length. Set
    // before the model comes, so that its rows are made so once, not each changed after.
    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->setModel(model_);
    QHeaderView* columns = view_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    // Space and the answer letters must reach eventFilter before the view uses them for selecting
    // and searching.
    view_->installEventFilter(this);
    // The same choices in the list's context menu.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tickShownAction_ = new QAction(tickShown_->text(), view_);
    untickShownAction_ = new QAction(untickShown_->text(), view_);
    for (QAction* action : {tickShownAction_, untickShownAction_}) view_->addAction(action);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    yes_ = buttons->button(QDialogButtonBox::Yes);
    no_ = buttons->button(QDialogButtonBox::No);
    // As in the Confirm box: Yes is the default button and has the focus; Esc is No.
    yes_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QGridLayout;
    top->addWidget(icon, 0, 0, 2, 1);
    top->addWidget(question_, 0, 1);
    top->addWidget(summary_, 1, 1);
    top->setColumnStretch(1, 1);
    top->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(filter_);
    auto* shown = new QHBoxLayout;
    shown->addWidget(tickShown_);
    shown->addWidget(untickShown_);
    shown->addStretch(1);
    shown->addWidget(shownCount_);
    layout->addLayout(shown);
    layout->addWidget(view_, 1);
    layout->addWidget(buttons);

    // Belongs to the dialog, so it works wherever in the window the focus is.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });
    connect(filter_, &QLineEdit::textChanged, model_, &PlanModel::SetFilter);
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { UpdateSummary(); });
    // A reset replaces the rows that Enter in the filter was waiting for, so that wait ends here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        firstRowWhenFound_ = false;
        UpdateSummary();
    });
    // A filter pass appends the rows it finds as it goes.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        // A row the user has made current in the meantime is kept. The flag is cleared either way,
        // so that later batches of the same pass do not move the current row.
        if (firstRowWhenFound_ && !view_->currentIndex().isValid())
            view_->setCurrentIndex(model_->index(0, 0));
        firstRowWhenFound_ = false;
        UpdateSummary();
    });
    connect(model_, &PlanModel::FilterFinished, this, [this] { UpdateSummary(); });
    // Each button and its menu action share one handler. It copies the loop's variable, which is
    // gone by the time of a click.
    for (const bool ticked : {true, false}) {
        const auto set = [this, ticked] {
            model_->SetShownTicked(ticked);
            UpdateSummary();  // when the ticks wait for the filter
        };
        connect(ticked ? tickShown_ : untickShown_, &QPushButton::clicked, this, set);
        connect(ticked ? tickShownAction_ : untickShownAction_, &QAction::triggered, this, set);
    }
    UpdateSummary();

    // The size it was last left at, within the screen.
    QSize size = LoadConfirmSize(kDefaultSize, settings_).expandedTo(minimumSizeHint());
    // Applied after the minimum, so the screen wins when the two clash: a saved 3000 x 700 on a
    // screen with 1920 x 1040 free becomes 1920 x 700. The owner's screen is used because the
    // dialog is not shown yet.
    if (const QScreen* screen = owner != nullptr ? owner->screen() : this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    // At a width of 720 each of these columns gets 180, and the last section stretches over what
    // remains.
    const int width = size.width() / 4;
    for (const int column :
         {PlanModel::FolderColumn, PlanModel::NameColumn, PlanModel::NewNameColumn})
        columns->resizeSection(column, width);
    yes_->setFocus(Qt::OtherFocusReason);
}

void ConfirmPlanDialog::UpdateSummary() {
    const PlanCounts& counts = model_->Counts();
    // An empty writer gives an empty line; calling it would throw.
    summary_->setText(summaryWriter_ ? summaryWriter_(counts) : QString());
    // Nothing ticked leaves nothing to run; ticks waiting for the filter may change it.
    yes_->setEnabled(counts.files + counts.folders > 0 && !model_->ShownTicksWaiting());
    // Counts as the interface's language writes numbers: 1,234 or 1 234.
    const QLocale numbers(swedish_ ? QLocale::Swedish : QLocale::English);
    const bool filtering = model_->IsFiltering();
    shownCount_->setText(
        (filtering
             ? Tr(swedish_, "ConfirmPlan",
                  QT_TRANSLATE_NOOP("ConfirmPlan", "%1 found so far, %2 ticked"))
             : Tr(swedish_, "ConfirmPlan", QT_TRANSLATE_NOOP("ConfirmPlan", "%1 shown, %2 ticked")))
            .arg(numbers.toString(model_->rowCount()), numbers.toString(model_->TickedShown())));
    // While a pass is under way, the rows it has still to find may have ticks to change.
    tickShown_->setEnabled(filtering || model_->TickedShown() < model_->TickableShown());
    // With no pass under way and 10 tickable rows shown, 4 ticked enables both buttons, 10 only
    // this one, and none only the other.
    untickShown_->setEnabled(filtering || model_->TickedShown() > 0);
    // The menu's actions copy the buttons' state, so this must follow the two calls above.
    tickShownAction_->setEnabled(tickShown_->isEnabled());
    untickShownAction_->setEnabled(untickShown_->isEnabled());
}

// Collects the rows of the selection, or the current row when nothing is selected, and gives them
// all one state, so a mixed selection becomes wholly ticked first and unticked the next time.
void ConfirmPlanDialog::ToggleSelectedRows() {
    std::vector<int> rows;
    const QItemSelection selection = view_->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    }
    if (rows.empty() && view_->currentIndex().isValid())
        rows.push_back(view_->currentIndex().row());
    // Ranges may name a row more than once: 2 to 4 and 4 to 5 give 2, 3, 4, 4, 5, and each row is
    // to be handled once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A row without a tick box counts as ticked; otherwise one such row in the selection would
    // keep the others from ever being unticked.
    const bool allTicked = std::all_of(rows.begin(), rows.end(), [this](int row) {
        return !model_->IsTickable(row) || model_->IsTicked(row);
    });
    model_->SetTicked(rows, !allTicked);
}

// Takes the letters from the buttons' own texts, so they follow the language shown. A disabled
// button does not answer, which keeps Yes out of reach while there is nothing to run or ticks are
// waiting.
bool ConfirmPlanDialog::ClickButtonOfKey(const QKeyEvent* event) {
    // Shift is not in the mask, so a capital letter answers too, while combinations such as Ctrl+F
    // stay shortcuts.
    if ((event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0)
        return false;
    for (QPushButton* button : {yes_, no_}) {
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        // A text without a mnemonic gives an empty sequence, which has no first key to read.
        if (!letter.isEmpty() && button->isEnabled() &&
            letter[0].key() == static_cast<Qt::Key>(event->key())) {
            // The click comes a moment after this call returns, once the button has been shown
            // pressed.
            button->animateClick();
            return true;
        }
    }
    return false;
}

// Returning true keeps the key from the watched widget. Letters typed in the filter are not tested
// as answers, since there they are text.
bool ConfirmPlanDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == view_) {
        // Space with Shift or Ctrl is left to the view, which has its own uses for it in
        // selecting.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelectedRows();
            return true;
        }
        // The list's letters answer as the box's do, instead of searching the rows.
        if (ClickButtonOfKey(key)) return true;
    } else if (watched == filter_ &&
               (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter ends the filter and goes to the list: it never runs the plan by itself.
        view_->setFocus(Qt::OtherFocusReason);
        // Makes a row current so that the arrow keys and Space have a place to start. With no row
        // yet, the wait is set up only while a pass is running, since a finished one will bring
        // none.
        if (!view_->currentIndex().isValid()) {
            if (model_->rowCount() > 0)
                view_->setCurrentIndex(model_->index(0, 0));
            else
                firstRowWhenFound_ = model_->IsFiltering();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Gets the keys the focused widget did not use, for instance a letter pressed while Yes has the
// focus; those of the list have been through eventFilter already.
void ConfirmPlanDialog::keyPressEvent(QKeyEvent* event) {
    if (ClickButtonOfKey(event)) return;
    QDialog::keyPressEvent(event);
}

// Accepting, rejecting, Esc and closing the window all end here, so the size is kept whatever the
// answer.
void ConfirmPlanDialog::done(int result) {
    SaveConfirmSize(size(), settings_);
    QDialog::done(result);
}

// What the presenter captures must live until it is replaced, since every later question calls it.
void SetConfirmPlanPresenter(ConfirmPlanPresenter presenter) {
    Presenter() = std::move(presenter);
}

bool AskConfirmPlan(QWidget* owner, const RunPlan& plan, const PlanSummaryWriter& summary,
                    std::vector<bool>* leftOut, const SettingsServices& settings) {
    // Lives to the end of the function, so the model can still be read after the dialog has
    // closed.
    ConfirmPlanDialog dialog(owner, plan, summary, settings);
    bool yes = false;
    if (Presenter()) {
        yes = Presenter()(dialog);
    } else {
        // Window modality blocks the owner's windows; without an owner there is none to block, so
        // the whole application is.
        dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        yes = dialog.exec() == QDialog::Accepted;
    }
    if (yes && leftOut != nullptr) {
        // The answer is given on the ticks as asked for, those waiting for the filter too.
        if (dialog.Model().ShownTicksWaiting()) dialog.Model().FinishFilter();
        std::vector<bool> flags = dialog.Model().LeftOut();
        // Written only when a flag is set: false, true, false is handed over, while all false
        // leaves the vector as it came. The caller should therefore pass it in empty.
        if (std::find(flags.begin(), flags.end(), true) != flags.end()) *leftOut = std::move(flags);
    }
    return yes;
}
