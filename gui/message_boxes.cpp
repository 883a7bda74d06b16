// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/message_boxes.h"

#include <QMessageBox>

#include "core/settings/language.h"
#include "core/text/catalogue.h"

namespace {

// Turns each kind of message box into a MessageBoxRequest and shows it through one seam. The
// public functions fill in the text, the default caption, the icon and the buttons; Present then
// hands the request to the installed presenter, or to a real QMessageBox when none is installed.
// The presenter is a function-local static shared by all callers, empty until
// SetMessageBoxPresenter fills it.
MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

bool ShowRealBox(const MessageBoxRequest& request) {
    const QMessageBox::Icon icon = request.icon == BoxIcon::Error      ? QMessageBox::Critical
                                   : request.icon == BoxIcon::Question ? QMessageBox::Question
                                                                       : QMessageBox::Information;
    const QMessageBox::StandardButtons buttons =
        request.buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                             : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(icon, request.caption, request.text, buttons, request.owner);
    // With an owner only that window and its ancestors are blocked; without one there is no window
    // to block, so the whole application is.
    box.setWindowModality(request.owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.informative.isEmpty()) box.setInformativeText(request.informative);
    if (!request.details.isEmpty()) box.setDetailedText(request.details);
    // A box with only an Ok button can't return Yes, so it gives false, as does a question closed
    // with Esc.
    return box.exec() == QMessageBox::Yes;
}

bool Present(const MessageBoxRequest& request) {
    // An empty std::function tests as false; calling it would throw std::bad_function_call.
    return Presenter() ? Presenter()(request) : ShowRealBox(request);
}

// Caption, or when it is empty the catalogue's caption Source in the interface's language.
QString CaptionOr(const QString& caption, const char* source) {
    return caption.isEmpty() ? Tr(IsSwedish(), "MessageBoxes", source) : caption;
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    Presenter() = std::move(presenter);
}

void ShowInfo(QWidget* owner, const QString& text, const QString& caption,
              const QString& informative, const QString& details) {
    // The request is filled by position, and Details comes before Informative there, the reverse
    // of the parameters here.
    Present({owner, text, CaptionOr(caption, QT_TRANSLATE_NOOP("MessageBoxes", "Information")),
             BoxIcon::Information, BoxButtons::Ok, details, informative});
}

void ShowError(QWidget* owner, const QString& text, const QString& caption,
               const QString& informative, const QString& details) {
    Present({owner, text, CaptionOr(caption, QT_TRANSLATE_NOOP("MessageBoxes", "Error")),
             BoxIcon::Error, BoxButtons::Ok, details, informative});
}

void ShowAbout(QWidget* owner, const QString& text, const QString& caption) {
    Present({owner, text, CaptionOr(caption, QT_TRANSLATE_NOOP("MessageBoxes", "About...")),
             BoxIcon::Information, BoxButtons::Ok, QString(), QString()});
}

bool AskConfirm(QWidget* owner, const QString& text, const QString& caption,
                const QString& informative, const QString& details) {
    const QString question = text.isEmpty() ? Tr(IsSwedish(), "MessageBoxes",
                                                 QT_TRANSLATE_NOOP("MessageBoxes", "Continue?"))
                                            : text;
    return Present({owner, question,
                    CaptionOr(caption, QT_TRANSLATE_NOOP("MessageBoxes", "Confirm")),
                    BoxIcon::Question, BoxButtons::YesNo, details, informative});
}

void ShowDone(QWidget* owner, const QString& summary, const QString& details) {
    QString text = Tr(IsSwedish(), "MessageBoxes", QT_TRANSLATE_NOOP("MessageBoxes", "Done!"));
    // With the summary "3 files" the text becomes "Done!", an empty line and "3 files".
    if (!summary.isEmpty()) text += QStringLiteral("\n\n") + summary;
    Present({owner, text, CaptionOr(QString(), QT_TRANSLATE_NOOP("MessageBoxes", "Information")),
             BoxIcon::Information, BoxButtons::Ok, details, QString()});
}
