#include "gui/message_boxes.h"

#include <QMessageBox>

#include "core/language.h"
#include "core/text.h"

namespace {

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
    box.setWindowModality(request.owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.informative.isEmpty()) box.setInformativeText(request.informative);
    if (!request.details.isEmpty()) box.setDetailedText(request.details);
    return box.exec() == QMessageBox::Yes;
}

bool Present(const MessageBoxRequest& request) {
    return Presenter() ? Presenter()(request) : ShowRealBox(request);
}

QString CaptionOr(const QString& caption, const QString& swedish, const QString& english) {
    return caption.isEmpty() ? Choose(IsSwedish(), swedish, english) : caption;
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    Presenter() = std::move(presenter);
}

void ShowInfo(QWidget* owner, const QString& text, const QString& caption,
              const QString& informative, const QString& details) {
    Present({owner, text,
             CaptionOr(caption, QStringLiteral("Information"), QStringLiteral("Information")),
             BoxIcon::Information, BoxButtons::Ok, details, informative});
}

void ShowError(QWidget* owner, const QString& text, const QString& caption,
               const QString& informative, const QString& details) {
    Present({owner, text, CaptionOr(caption, QStringLiteral("Fel"), QStringLiteral("Error")),
             BoxIcon::Error, BoxButtons::Ok, details, informative});
}

void ShowAbout(QWidget* owner, const QString& text, const QString& caption) {
    Present({owner, text, CaptionOr(caption, QStringLiteral("Om..."), QStringLiteral("About...")),
             BoxIcon::Information, BoxButtons::Ok, QString(), QString()});
}

bool AskConfirm(QWidget* owner, const QString& text, const QString& caption,
                const QString& informative, const QString& details) {
    const QString question = text.isEmpty() ? Choose(IsSwedish(), QStringLiteral("Fortsätta?"),
                                                     QStringLiteral("Continue?"))
                                            : text;
    return Present({owner, question,
                    CaptionOr(caption, QStringLiteral("Bekräfta"), QStringLiteral("Confirm")),
                    BoxIcon::Question, BoxButtons::YesNo, details, informative});
}

void ShowDone(QWidget* owner, const QString& summary, const QString& details) {
    QString text = Choose(IsSwedish(), QStringLiteral("Klart!"), QStringLiteral("Done!"));
    if (!summary.isEmpty()) text += QStringLiteral("\n\n") + summary;
    Present({owner, text,
             CaptionOr(QString(), QStringLiteral("Information"), QStringLiteral("Information")),
             BoxIcon::Information, BoxButtons::Ok, details, QString()});
}
