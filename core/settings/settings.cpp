// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/settings.h"

#include <optional>

#include "core/settings/ini_file.h"
#include "core/text/path_separator.h"
#include "core/text/text.h"

namespace {

// Reads and writes typed settings in an INI file and picks which file that is. Reads go through
// ReadValue and writes through WriteValue; both take the caller's file name or, when it is empty,
// ask SettingsPath afresh. Strings are stored as hex text, bools and integers as number text, so a
// value must be read back with the function of its own type. The path override is the state shared
// here: while it is not empty, it wins over the file beside the program and the one in the user's
// configuration folder.
QString& PathOverride() {
    static QString path;
    return path;
}

QString FileOrDefault(const QString& fileName, const SettingsServices& services) {
    return fileName.isEmpty() ? SettingsPath(services) : fileName;
}

// An alphabet that is not 16 characters long gives way to kHexAlphabet, and the callers then skip
// their digit replacement. The result refers to the argument or the constant, so the argument must
// outlive it.
const QString& UsableAlphabet(const QString& alphabet) {
    return alphabet.size() == 16 ? alphabet : kHexAlphabet;
}

// The stored text of Key, or nothing when it is missing or cannot be read.
std::optional<QString> ReadValue(const QString& section, const QString& key,
                                 const QString& fileName, const SettingsServices& services) {
    const QString path = FileOrDefault(fileName, services);
    if (path.isEmpty()) return std::nullopt;
    return ReadIniValue(path, section, key, services.store);
}

void WriteValue(const QString& section, const QString& key, const QString& value,
                const QString& fileName, const SettingsServices& services) {
    const QString path = FileOrDefault(fileName, services);
    if (path.isEmpty()) return;
    // The first save of a user's settings makes their folder; a failure shows in the write.
    const qsizetype separator = path.lastIndexOf(kPathSeparator);
    // Folders are made only for the default path, not for a file the caller names. A separator
    // index of -1 or 0 leaves no folder part to create.
    if (fileName.isEmpty() && separator > 0) {
        (void)services.store.MakeFolders(path.left(separator));
    }
    // A write that cannot be made is dropped: the settings never fail towards the window.
    (void)WriteIniValue(path, section, key, value, services.store);
}

std::int32_t ReadInteger(const QString& section, const QString& key, std::int32_t defaultValue,
                         const QString& fileName, const SettingsServices& services) {
    return IniTextToInt(ReadValue(section, key, fileName, services).value_or(QString()),
                        defaultValue);
}

}  // namespace

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName, const SettingsServices& services) {
    const std::optional<QString> stored = ReadValue(section, key, fileName, services);
    // A key stored with an empty value decodes to an empty string; the default stands in only when
    // ReadValue finds nothing.
    return stored ? HexDecode(*stored, kHexAlphabet, true) : defaultValue;
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName, const SettingsServices& services) {
    // The default travels as 1 or 0, and a stored number other than 0 counts as true, so 2 reads
    // as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0, fileName, services) != 0;
}

std::int32_t ReadIniInteger(const QString& section, const QString& key, std::int32_t defaultValue,
                            const QString& fileName, const SettingsServices& services) {
    return ReadInteger(section, key, defaultValue, fileName, services);
}

void WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName, const SettingsServices& services) {
    WriteValue(section, key, HexEncode(value, kHexAlphabet, true), fileName, services);
}

void WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName,
                  const SettingsServices& services) {
    WriteValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName, services);
}

void WriteIniInteger(const QString& section, const QString& key, std::int32_t value,
                     const QString& fileName, const SettingsServices& services) {
    WriteValue(section, key, IntToText(value), fileName, services);
}

QString HexEncode(const QString& text, const QString& alphabet, bool plain) {
    QString result;
    result.reserve(text.size() * 4);
    for (const QChar c : text) {
        // Without plain, the 16 bits of each UTF-16 unit are flipped: 'A' is 0x0041 and becomes
        // 0xFFBE. HexDecode needs the same plain flag to undo this.
        const std::int32_t unit = plain ? c.unicode() : c.unicode() ^ 0xFFFF;
        result += IntToHexText(unit, 4);
    }
    const QString& digits = UsableAlphabet(alphabet);
    if (digits != kHexAlphabet) {
        // One replacement after another over the whole text, as the stored form has it.
        for (int k = 0; k < 16; ++k) {
            result = ReplaceText(result, QString(kHexAlphabet[k]), QString(digits[k]), false);
        }
    }
    return result;
}

QString HexDecode(const QString& hexText, const QString& alphabet, bool plain) {
    QString work = hexText;
    const QString& digits = UsableAlphabet(alphabet);
    if (digits != kHexAlphabet) {
        for (int k = 0; k < 16; ++k) {
            work = ReplaceText(work, QString(digits[k]), QString(kHexAlphabet[k]), false);
        }
    }
    QString result;
    result.reserve((work.size() + 3) / 4);
    // Four digits make one UTF-16 unit. A short last group still yields a character: six digits
    // give two, which is why the reserve rounds up, (6 + 3) / 4 = 2.
    for (qsizetype at = 0; at < work.size(); at += 4) {
        const std::int32_t value = HexTextToInt(UpperText(work.mid(at, 4)), 0);
        const auto unit = static_cast<char16_t>(plain ? value & 0xFFFF : (value & 0xFFFF) ^ 0xFFFF);
        result += QChar(unit);
    }
    return result;
}

std::int32_t IniTextToInt(const QString& text, std::int32_t defaultValue) {
    QString number = text;
    // "0x1F" is handed to TextToInt as "$1F". A bare "0x" stays as it is, since something must
    // follow the prefix.
    if (number.size() > 2 &&
        (number.startsWith(QStringLiteral("0x")) || number.startsWith(QStringLiteral("0X")))) {
        number.replace(0, 2, QStringLiteral("$"));
    }
    return TextToInt(number, defaultValue);
}

QString IniPathFor(const QString& programPath) {
    const qsizetype dot = programPath.lastIndexOf(u'.');
    // A dot starts an extension only when no separator follows it: "/opt/prog.bin" gives
    // "/opt/prog.INI", while "/opt/app.d/prog" keeps its whole name and gives
    // "/opt/app.d/prog.INI".
    if (dot >= 0 && programPath.indexOf(kPathSeparator, dot) < 0) {
        return programPath.left(dot) + QStringLiteral(".INI");
    }
    return programPath + QStringLiteral(".INI");
}

QString ChooseSettingsPath(const QString& programPath, const QString& configFolder,
                           SettingsStore& store) {
    if (!programPath.isEmpty()) {
        const QString portable = IniPathFor(programPath);
        // The file beside the program is chosen only if it already exists; otherwise a first save
        // goes to the configuration folder.
        if (store.IsFile(portable)) return portable;
    }
    // An empty path means there is no place for settings: ReadValue then finds nothing and
    // WriteValue drops the write.
    if (configFolder.isEmpty()) return QString();
    return configFolder + QStringLiteral("/nomtide/nomtide.INI");
}

QString UserConfigFolder(const Environment& environment) {
    // Taken as it is set, as the other programs of the desktop take it.
    const QString configHome = environment.Variable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty()) return configHome;
    const QString home = environment.HomeFolder();
    if (home.isEmpty()) return QString();
    return home + QStringLiteral("/.config");
}

QString SettingsPath(const SettingsServices& services) {
    if (!PathOverride().isEmpty()) return PathOverride();
    return ChooseSettingsPath(services.environment.ProgramFile(),
                              UserConfigFolder(services.environment), services.store);
}

void SetSettingsPathOverride(const QString& path) {
    PathOverride() = path;
}

QString SettingsPathOverride() {
    return PathOverride();
}
