// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small widgets that give the window's controls the behaviour its design asks for
// where Qt's own differ.

#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons in one column that can also show no selection. The
// group is one stop of the tab chain: the selected item (the first when none is) takes
// the focus from Tab; the arrow keys move the selection between the items.
class TRadioGroup : public QGroupBox {
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    // The selected item, or -1 when none is selected.
    int ItemIndex() const;
    // Selects Index, limited to -1 (no selection) .. the last item.
    void SetItemIndex(int index);
    // Replaces the caption of one item without touching the selection.
    void SetItemCaption(int index, const QString& caption);
    QRadioButton* Item(int index) const;
    int ItemCount() const;

  private:
    // Makes the selected item, or the first, the group's only tab stop.
    void UpdateTabStop();

    QButtonGroup* group_;
};

// An image control: shows a picture at its top-left corner, unscaled, and carries
// one integer of its caller's (the Tag).
class TImage : public QLabel {
  public:
    explicit TImage(QWidget* parent);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    // Shows a copy of Picture.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

  private:
    int tag_ = 0;
    QImage picture_;
};

// The window's client area below the menu bar; Paint is called on every painting,
// after the background has been filled in the window colour.
class TClientArea : public QWidget {
  public:
    explicit TClientArea(QWidget* parent) : QWidget(parent) {}
    std::function<void(QWidget*)> onPaint;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
