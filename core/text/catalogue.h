// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The message catalogue: every sentence the front ends show, in the languages of the
// Qt Linguist files in translations/, compiled by lrelease and embedded in the program.
// English is the source language: a text is looked up by its context (the place it
// appears, "MainWindow", "CommandLine", "Plan", "Failure", ...) and its English source,
// marked with QT_TRANSLATE_NOOP or QT_TRANSLATE_N_NOOP so that lupdate finds it.
// Nothing here installs a global translator: each call names its language, so that one
// process can speak two languages at once.

#include <QString>

// The catalogue's name for the interface's language: "sv" when Swedish, else "en".
QString CatalogueLanguage(bool swedish);

// Source in Language ("sv", "en", ...), from the embedded catalogue of that language;
// Source itself when the catalogue has no finished translation of it, or there is no
// catalogue for Language. With a Count of 0 or more, the text is a plural form chosen by
// Count under the language's rules, with "%n" replaced by Count and "%Ln" by Count as the
// language writes numbers (1,204 or 1 204).
QString Translate(const QString& language, const char* context, const char* source, int count = -1);

// Source in Swedish when Swedish, else in English.
QString Tr(bool swedish, const char* context, const char* source);
// The plural form of Source for Count, in Swedish when Swedish, else in English.
QString Tr(bool swedish, const char* context, const char* source, int count);
