// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's standard modal message boxes, each owned by a window and captioned
// in the current language. All of them go through one seam, so that tests can read
// what a box would show and answer it.

#include <QString>
#include <functional>

class QWidget;

enum class BoxIcon { Information, Error, Question };
enum class BoxButtons { Ok, YesNo };

// Everything a box shows.
struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
    QString details;      // shown behind a button; empty for none
    QString informative;  // a line under the text; empty for none
};

// Shows a box and returns true when the user answered Yes.
using MessageBoxPresenter = std::function<bool(const MessageBoxRequest&)>;

// Routes every box through Presenter until it is replaced; an empty presenter restores
// the real boxes.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// An information box; the caption defaults to "Information". Informative and Details,
// when not empty, are shown under the text and behind the box's details button.
void ShowInfo(QWidget* owner, const QString& text, const QString& caption,
              const QString& informative = QString(), const QString& details = QString());
// An error box; an empty caption gives "Fel" or "Error". Informative and Details as for
// ShowInfo.
void ShowError(QWidget* owner, const QString& text, const QString& caption,
               const QString& informative = QString(), const QString& details = QString());
// The about box; an empty caption gives "Om..." or "About...".
void ShowAbout(QWidget* owner, const QString& text, const QString& caption);
// A Yes/No question; an empty text gives "Fortsätta?" or "Continue?", an empty caption
// "Bekräfta" or "Confirm". Informative and Details as for ShowInfo. True only when the
// user answered Yes.
bool AskConfirm(QWidget* owner, const QString& text, const QString& caption,
                const QString& informative = QString(), const QString& details = QString());
// The information box "Klart!" or "Done!". Details, when not empty, are shown behind
// the box's details button and Summary is added below the text.
void ShowDone(QWidget* owner, const QString& summary = QString(),
              const QString& details = QString());
