// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings file: typed reads and writes of single values of an INI file, which
// never fail towards their caller, and the hex text form in which string values are
// stored. Every operation opens the file afresh. A read gives its default when the
// file, the section or the key is missing or anything goes wrong; a write that cannot
// be made is dropped and leaves the file as it was. An empty file name means
// SettingsPath(). Services say where the files are kept and what the environment holds.

#include <QString>
#include <cstdint>

#include "platform/environment.h"
#include "platform/settings_store.h"

// What the settings file is reached through: the store of its files, and the environment,
// which holds the user's folders and the running program's own file, beside which a
// portable settings file may lie.
struct SettingsServices {
    SettingsStore& store;
    const Environment& environment;
};

// The section of the window's settings and its keys, in the order they are read.
inline const QString kMainSection = QStringLiteral("Main");
inline const QString kFolderKey = QStringLiteral("Folder");
inline const QString kRecursiveKey = QStringLiteral("Recursive");
inline const QString kCaseKey = QStringLiteral("Case");
inline const QString kFilesKey = QStringLiteral("Files");
inline const QString kFoldersKey = QStringLiteral("Folders");
inline const QString kHiddenKey = QStringLiteral("Hidden");
// The part of the names a run changes: 0 the name and extension, 1 the name only, 2 the
// extension only.
inline const QString kPartKey = QStringLiteral("Part");
// The section of the Confirm dialog's size, in pixels, and its keys.
inline const QString kConfirmSection = QStringLiteral("Confirm");
inline const QString kWidthKey = QStringLiteral("Width");
inline const QString kHeightKey = QStringLiteral("Height");

// The digits of the standard hex alphabet, for the values 0 to 15.
inline const QString kHexAlphabet = QStringLiteral("0123456789ABCDEF");

// The string stored under Key in Section, decoded from its hex text (any length is
// read whole); Default when there is no such value or it cannot be read.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName, const SettingsServices& services);
// True when the value under Key reads as an integer other than 0 by IniTextToInt;
// Default when it is missing or no such integer.
bool ReadIniBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName, const SettingsServices& services);
// The value under Key read by IniTextToInt; Default when it is missing or no integer.
std::int32_t ReadIniInteger(const QString& section, const QString& key, std::int32_t defaultValue,
                            const QString& fileName, const SettingsServices& services);
// Stores Value under Key as its hex text (empty for the empty text); dropped on failure.
void WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName, const SettingsServices& services);
// Stores "1" for true or "0" for false under Key; dropped on failure.
void WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName,
                  const SettingsServices& services);
// Stores the decimal text of Value under Key; dropped on failure.
void WriteIniInteger(const QString& section, const QString& key, std::int32_t value,
                     const QString& fileName, const SettingsServices& services);

// Four digits of Alphabet for each code unit of Text (complemented unless Plain), most
// significant first. An Alphabet other than 16 characters counts as kHexAlphabet.
QString HexEncode(const QString& text, const QString& alphabet, bool plain);
// One code unit for each group of four digits of HexText (the last group may hold one
// to three), complemented unless Plain; a group holding a character outside Alphabet
// gives 0. An Alphabet other than 16 characters counts as kHexAlphabet.
QString HexDecode(const QString& hexText, const QString& alphabet, bool plain);

// Text read as an integer the way stored numbers are: a leading "0x" or "0X" of a text
// longer than two characters counts as "$", then TextToInt. Default for anything else.
std::int32_t IniTextToInt(const QString& text, std::int32_t defaultValue);

// The settings file: the override when one is set, else ChooseSettingsPath for the
// running program and the user's configuration folder, as Services have them.
QString SettingsPath(const SettingsServices& services);
// The portable file beside the program (IniPathFor ProgramPath) when Store holds a
// regular file of that name; else "nomtide/nomtide.INI" in ConfigFolder. Empty when
// neither can be named.
QString ChooseSettingsPath(const QString& programPath, const QString& configFolder,
                           SettingsStore& store);
// The folder where the user's programs keep their settings: $XDG_CONFIG_HOME when it is
// set, else ".config" in the home folder; empty when Environment tells neither. A save
// made there creates the "nomtide" folder below it.
QString UserConfigFolder(const Environment& environment);
// Makes SettingsPath() answer Path from now on; the empty text removes the override.
void SetSettingsPathOverride(const QString& path);
// The path set by SetSettingsPathOverride; empty when none is set.
QString SettingsPathOverride();
// Path with its extension replaced by ".INI", or ".INI" appended when it has none.
QString IniPathFor(const QString& programPath);
