// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/catalogue.h"

#include <QLocale>
#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The catalogues loaded so far, one for each language asked for; a language without an
// embedded catalogue has an empty translator, which finds nothing.
struct Catalogues {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<QTranslator>> byLanguage;
};

Catalogues& LoadedCatalogues() {
    static Catalogues catalogues;
    return catalogues;
}

// The catalogue of Language, loaded from the resources at its first use; called with the
// mutex held. The embedded files are those that translations/CMakeLists.txt lists.
const QTranslator& CatalogueOf(const QString& language) {
    std::unique_ptr<QTranslator>& translator = LoadedCatalogues().byLanguage[language];
    if (!translator) {
        translator = std::make_unique<QTranslator>();
        // A language without a file is no error: its texts stay in English.
        (void)translator->load(QStringLiteral(":/i18n/nomtide_%1.qm").arg(language));
    }
    return *translator;
}

}  // namespace

QString CatalogueLanguage(bool swedish) {
    return swedish ? QStringLiteral("sv") : QStringLiteral("en");
}

QString Translate(const QString& language, const char* context, const char* source, int count) {
    QString text;
    {
        const std::lock_guard<std::mutex> lock(LoadedCatalogues().mutex);
        text = CatalogueOf(language).translate(context, source, nullptr, count);
    }
    if (text.isEmpty()) text = QString::fromUtf8(source);
    if (count >= 0) {
        text.replace(QLatin1String("%Ln"), QLocale(language).toString(count));
        text.replace(QLatin1String("%n"), QString::number(count));
    }
    return text;
}

QString Tr(bool swedish, const char* context, const char* source) {
    return Translate(CatalogueLanguage(swedish), context, source);
}

QString Tr(bool swedish, const char* context, const char* source, int count) {
    return Translate(CatalogueLanguage(swedish), context, source, count);
}
