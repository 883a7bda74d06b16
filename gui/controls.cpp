// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

#include <algorithm>

#include "gui/colour.h"

// Keeps a radio group's selection in its button group alone, holds a copy of a label's picture,
// and fills a client area before handing it to a paint hook. Item numbers double as button ids, so
// the checked id is the selected index. A toggle of an item, by the user or by code, leads back to
// recomputing which item Tab reaches.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(8, 18 + 22 * i, 81, 17);
        group_->addButton(button, i);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this] { UpdateTabStop(); });
    UpdateTabStop();
}

void TRadioGroup::UpdateTabStop() {
    const int stop = std::max(ItemIndex(), 0);
    for (int i = 0; i < ItemCount(); ++i) {
        // Click focus keeps an item out of the tab chain while the mouse can still focus it.
        Item(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // With three items, 7 becomes 2 and -5 becomes -1; an empty group always gets -1.
    index = std::clamp(index, -1, ItemCount() - 1);
    if (index >= 0) {
        group_->button(index)->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    group_->setExclusive(true);
    UpdateTabStop();
}

void TRadioGroup::SetItemCaption(int index, const QString& caption) {
    // An index without a button yields null and is ignored.
    if (QAbstractButton* button = group_->button(index)) button->setText(caption);
}

QRadioButton* TRadioGroup::Item(int index) const {
    return static_cast<QRadioButton*>(group_->button(index));
}

int TRadioGroup::ItemCount() const {
    return static_cast<int>(group_->buttons().size());
}

TImage::TImage(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    setPixmap(QPixmap::fromImage(picture_));
}

void TClientArea::paintEvent(QPaintEvent*) {
    {
        // The window's colour is the system button-face colour, looked up at every painting.
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(kButtonFaceColor));
    }
    // The first painter has ended with its block, because a widget takes only one active painter
    // at a time and the hook may open its own.
    if (onPaint) onPaint(this);
}
