#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <vector>

namespace {

// The standard buttons' texts, which Qt looks up in the context "QPlatformTheme". Qt's
// Swedish catalog as Debian ships it (qt_sv) predates that context, so the boxes would
// say "Yes" and "No" without these.
class StandardButtonTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        if (context == nullptr || sourceText == nullptr ||
            std::strcmp(context, "QPlatformTheme") != 0) {
            return QString();
        }
        static const struct {
            const char* english;
            const char* swedish;
        } kTexts[] = {
            {"OK", "OK"},
            {"Save", "Spara"},
            {"Save All", "Spara alla"},
            {"Open", "Öppna"},
            {"&Yes", "&Ja"},
            {"Yes to &All", "Ja till &alla"},
            {"&No", "&Nej"},
            {"N&o to All", "N&ej till alla"},
            {"Abort", "Avbryt"},
            {"Retry", "Försök igen"},
            {"Ignore", "Ignorera"},
            {"Close", "Stäng"},
            {"Cancel", "Avbryt"},
            {"Discard", "Kasta"},
            {"Help", "Hjälp"},
            {"Apply", "Verkställ"},
            {"Reset", "Återställ"},
            {"Restore Defaults", "Återställ standardvärden"},
        };
        for (const auto& text : kTexts) {
            if (std::strcmp(sourceText, text.english) == 0) return QString::fromUtf8(text.swedish);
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
    Install(new StandardButtonTexts(QCoreApplication::instance()));
    return catalog;
}
