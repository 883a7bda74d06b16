// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <vector>

namespace {

// Qt texts that Qt's Swedish catalog as Debian ships it (qt_sv) lacks, because they
// came with later versions of Qt: the standard buttons' texts (context
// "QPlatformTheme"), without which the boxes would say "Yes" and "No", and a few texts
// of the folder dialog.
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        if (context == nullptr || sourceText == nullptr) return QString();
        static const struct {
            const char* context;
            const char* english;
            const char* swedish;
        } kTexts[] = {
            {"QPlatformTheme", "OK", "OK"},
            {"QPlatformTheme", "Save", "Spara"},
            {"QPlatformTheme", "Save All", "Spara alla"},
            {"QPlatformTheme", "Open", "Öppna"},
            {"QPlatformTheme", "&Yes", "&Ja"},
            {"QPlatformTheme", "Yes to &All", "Ja till &alla"},
            {"QPlatformTheme", "&No", "&Nej"},
            {"QPlatformTheme", "N&o to All", "N&ej till alla"},
            {"QPlatformTheme", "Abort", "Avbryt"},
            {"QPlatformTheme", "Retry", "Försök igen"},
            {"QPlatformTheme", "Ignore", "Ignorera"},
            {"QPlatformTheme", "Close", "Stäng"},
            {"QPlatformTheme", "Cancel", "Avbryt"},
            {"QPlatformTheme", "Discard", "Kasta"},
            {"QPlatformTheme", "Help", "Hjälp"},
            {"QPlatformTheme", "Apply", "Verkställ"},
            {"QPlatformTheme", "Reset", "Återställ"},
            {"QPlatformTheme", "Restore Defaults", "Återställ standardvärden"},
            {"QFileDialog", "Look in:", "Leta i:"},
            {"QFileDialog", "&Choose", "&Välj"},
            {"QFileSystemModel", "Computer", "Dator"},
            {"QAbstractFileIconProvider", "Folder", "Mapp"},
            {"QAbstractFileIconProvider", "Drive", "Enhet"},
        };
        for (const auto& text : kTexts) {
            if (std::strcmp(context, text.context) == 0 &&
                std::strcmp(sourceText, text.english) == 0) {
                return QString::fromUtf8(text.swedish);
            }
        }
        return QString();
    }
};

std::vector<QTranslator*>& Installed() {
    static std::vector<QTranslator*> translators;
    return translators;
}

void Install(QTranslator* translator) {
    QCoreApplication::installTranslator(translator);
    Installed().push_back(translator);
}

}  // namespace

QString InstallQtTranslations(bool swedish) {
    for (QTranslator* old : Installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    Installed().clear();
    if (!swedish) return QString();
    QString catalog;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Newer Qt splits its catalog by module (qtbase_sv); older languages ship one
    // catalog for the whole of Qt (qt_sv).
    for (const char* name : {"qtbase_sv", "qt_sv"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QString::fromLatin1(name), folder)) {
            Install(translator);
            catalog = translator->filePath();
            break;
        }
        delete translator;
    }
    // Installed last, so asked first.
    Install(new MissingQtTexts(QCoreApplication::instance()));
    return catalog;
}
