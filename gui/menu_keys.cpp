// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/menu_keys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>

// Walks the bar's actions in order, keeping the upper-cased first letters used so far in a set.
// Two shortcuts on one key would be ambiguous to Qt, and neither would then emit activated.
void AddMenuAccessKeys(QWidget* window, QMenuBar* bar) {
    QSet<QChar> taken;
    for (QAction* action : bar->actions()) {
        if (action->menu() == nullptr || action->text().isEmpty()) continue;
        const QChar letter = action->text().front().toUpper();
        if (!letter.isLetter() || taken.contains(letter)) continue;
        taken.insert(letter);
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + letter), window);
        QObject::connect(shortcut, &QShortcut::activated, bar,
                         [bar, action] { bar->setActiveAction(action); });
    }
}
