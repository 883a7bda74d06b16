// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/catalogue.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "printers.h"

namespace {

// One message of a Qt Linguist file, as far as the checks below look at it.
struct Message {
    bool numerus = false;
    bool finished = true;
    QStringList translations;  // the plural forms, or the one translation
};

// The messages of a .ts file by context and source; empty when it cannot be read.
using Messages = std::map<std::pair<QString, QString>, Message>;

Messages ReadCatalogue(const QString& path) {
    Messages messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return messages;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"name") {
                context = xml.readElementText();
            } else if (name == u"message") {
                message =
                    Message{xml.attributes().value(QStringLiteral("numerus")) == u"yes", true, {}};
            } else if (name == u"source") {
                source = xml.readElementText();
            } else if (name == u"translation") {
                // Unfinished, vanished and obsolete translations are not used by lrelease.
                message.finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
                if (!message.numerus) {
                    message.translations.append(
                        xml.readElementText(QXmlStreamReader::IncludeChildElements));
                }
            } else if (name == u"numerusform") {
                message.translations.append(xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            messages[{context, source}] = message;
        }
    }
    if (xml.hasError()) return {};
    return messages;
}

// The place markers of a text: %1 to %99, %n and %Ln, in order of their numbers.
QStringList Markers(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%(L?n|[0-9]+)"));
    QStringList markers;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        markers.append(match.captured());
    markers.sort();
    return markers;
}

// Every text the sources mark, found by lupdate as a maintainer runs it, has a finished
// Swedish translation with the same place markers, and every plural text a finished
// English one; the catalogues hold no text the sources no longer use.
TEST(Catalogue, EveryMarkedTextIsTranslated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString found = dir.filePath("found.ts");
    QStringList arguments = {"-no-obsolete", "-locations", "none", "-silent"};
    arguments += QString::fromUtf8(NOMTIDE_TEXT_SOURCES).split(u'|');
    arguments += {"-ts", found};
    QProcess lupdate;
    lupdate.start(QStringLiteral(NOMTIDE_LUPDATE_PATH), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const Messages marked = ReadCatalogue(found);
    const Messages swedish = ReadCatalogue(QStringLiteral(NOMTIDE_CATALOGUE_DIR "/nomtide_sv.ts"));
    const Messages english = ReadCatalogue(QStringLiteral(NOMTIDE_CATALOGUE_DIR "/nomtide_en.ts"));
    // A text of core/, so that a run that read no source does not pass.
    ASSERT_TRUE(marked.count({"Failure", "no longer there"})) << "lupdate found no texts";
    ASSERT_FALSE(swedish.empty());
    ASSERT_FALSE(english.empty());

    for (const auto& [key, message] : marked) {
        const std::string name = (key.first + u'/' + key.second).toStdString();
        const auto sv = swedish.find(key);
        if (sv == swedish.end()) {
            ADD_FAILURE() << "not in nomtide_sv.ts: " << name;
            continue;
        }
        EXPECT_TRUE(sv->second.finished) << "unfinished in nomtide_sv.ts: " << name;
        EXPECT_EQ(sv->second.numerus, message.numerus) << name;
        std::vector<std::pair<const char*, const Message*>> translated = {{"sv", &sv->second}};
        if (message.numerus) {
            const auto en = english.find(key);
            if (en == english.end()) {
                ADD_FAILURE() << "plural not in nomtide_en.ts: " << name;
            } else {
                EXPECT_TRUE(en->second.finished) << "unfinished in nomtide_en.ts: " << name;
                translated.emplace_back("en", &en->second);
            }
        }
        for (const auto& [language, translation] : translated) {
            EXPECT_FALSE(translation->translations.isEmpty()) << language << ": " << name;
            for (const QString& form : translation->translations) {
                EXPECT_FALSE(form.isEmpty()) << language << ": " << name;
                EXPECT_EQ(Markers(form), Markers(key.second))
                    << language << ": " << name << " -> " << form.toStdString();
            }
        }
    }
    for (const Messages* catalogue : {&swedish, &english}) {
        for (const auto& [key, message] : *catalogue) {
            EXPECT_TRUE(marked.count(key))
                << "no longer used: " << (key.first + u'/' + key.second).toStdString();
        }
    }
}

TEST(Catalogue, LooksUpByContextAndSourceInEachLanguage) {
    struct {
        bool swedish;
        const char* context;
        const char* source;
        QString expected;
    } cases[] = {
        {true, "Failure", "no longer there", "finns inte längre"},
        {false, "Failure", "no longer there", "no longer there"},
        {true, "MessageBoxes", "Error", "Fel"},
        {true, "MainWindow", "About", "Om"},
        {true, "Session", "The run was stopped: %1 and %2.", "Körningen stoppades: %1 och %2."},
        // Outside the catalogue, or in another context: the English source.
        {true, "Failure", "no such text", "no such text"},
        {true, "Plan", "no longer there", "no longer there"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tr(c.swedish, c.context, c.source), c.expected)
            << c.swedish << " " << c.context << "/" << c.source;
    }
}

TEST(Catalogue, PluralFormsFollowTheCountAndTheLanguagesNumbers) {
    struct {
        bool swedish;
        const char* context;
        const char* source;
        int count;
        QString expected;
    } cases[] = {
        {false, "MainWindow", "%Ln file(s)", 0, "0 files"},
        {false, "MainWindow", "%Ln file(s)", 1, "1 file"},
        {false, "MainWindow", "%Ln file(s)", 1204, "1,204 files"},
        {true, "MainWindow", "%Ln file(s)", 1, "1 fil"},
        {true, "MainWindow", "%Ln file(s)", 2, "2 filer"},
        {true, "MainWindow", "%Ln file(s)", 1204, QStringLiteral("1\u00A0204 filer")},
        {false, "Session", "%Ln name(s) renamed", 1, "1 name was renamed"},
        {false, "Session", "%Ln name(s) renamed", 3, "3 names were renamed"},
        {true, "Session", "%Ln name(s) renamed", 1, "1 namn byttes"},
        {false, "Session", "%Ln left to change", 1, "1 was left to change"},
        {false, "Session", "%Ln left to change", 2, "2 were left to change"},
        {true, "Session", "%Ln left to change", 2, "2 återstod att ändra"},
        // %n is the count without group separators.
        {false, "Session", "%n name(s) could not be changed.", 1204,
         "1204 names could not be changed."},
        {true, "Session", "%n name(s) could not be changed.", 1204, "1204 namn kunde inte ändras."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tr(c.swedish, c.context, c.source, c.count), c.expected)
            << c.swedish << " " << c.source << " " << c.count;
    }
}

TEST(Catalogue, LanguageWithoutACatalogueKeepsTheSource) {
    EXPECT_EQ(Translate(QStringLiteral("de"), "Failure", "no longer there"), "no longer there");
    // The count still takes its place, written as German writes numbers.
    EXPECT_EQ(Translate(QStringLiteral("de"), "MainWindow", "%Ln file(s)", 1204), "1.204 file(s)");
    // Asking for it leaves the others as they were.
    EXPECT_EQ(Translate(QStringLiteral("sv"), "Failure", "no longer there"), "finns inte längre");
}

}  // namespace
