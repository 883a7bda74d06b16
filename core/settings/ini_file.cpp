// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/ini_file.h"

#include <vector>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// One line of the file: its text from Begin up to End (line break excluded) and the
// start of the line after it.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// Where a key is, or where it would go.
struct Location {
    qsizetype keyLine = -1;         // the line that holds the key
    qsizetype sectionEndLine = -1;  // the last non-blank line of the first matching section
    QByteArray keyInFile;           // the key as spelled in the file
};

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Blanks around names and values; a carriage return counts as one, for a last line that
// ends in one without a line feed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray Trimmed(const QByteArray& bytes) {
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && IsBlank(bytes[from])) ++from;
    while (to > from && IsBlank(bytes[to - 1])) --to;
    return bytes.mid(from, to - from);
}

QString TrimmedName(const QString& name) {
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && (name[from] == u' ' || name[from] == u'\t')) ++from;
    while (to > from && (name[to - 1] == u' ' || name[to - 1] == u'\t')) --to;
    return name.mid(from, to - from);
}

bool SameName(const QByteArray& inFile, const QString& wanted) {
    return QString::fromUtf8(inFile).compare(wanted, Qt::CaseInsensitive) == 0;
}

std::vector<Line> SplitLines(const QByteArray& content) {
    std::vector<Line> lines;
    // A UTF-8 mark at the start belongs to no line's text.
    qsizetype at = content.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (at < content.size()) {
        const qsizetype feed = content.indexOf('\n', at);
        Line line;
        line.begin = at;
        line.end = feed < 0 ? content.size() : feed;
        line.next = feed < 0 ? content.size() : feed + 1;
        if (feed >= 0 && line.end > line.begin && content[line.end - 1] == '\r') --line.end;
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

// The name of a section header line, or nothing when Text is no header.
std::optional<QByteArray> SectionName(const QByteArray& text) {
    if (!text.startsWith('[')) return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0) return std::nullopt;
    return Trimmed(text.mid(1, close - 1));
}

bool IsComment(const QByteArray& text) {
    return text.startsWith(';') || text.startsWith('#');
}

Location Locate(const QByteArray& content, const std::vector<Line>& lines, const QString& section,
                const QString& key) {
    Location location;
    bool inSection = false;
    bool inFirstSection = false;
    bool firstSectionSeen = false;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        const Line& line = lines[i];
        const QByteArray text = Trimmed(content.mid(line.begin, line.end - line.begin));
        if (const std::optional<QByteArray> name = SectionName(text)) {
            inSection = SameName(*name, section);
            inFirstSection = inSection && !firstSectionSeen;
            if (inFirstSection) {
                firstSectionSeen = true;
                location.sectionEndLine = i;
            }
            continue;
        }
        if (inFirstSection && !text.isEmpty()) location.sectionEndLine = i;
        if (!inSection || IsComment(text)) continue;
        const qsizetype equals = text.indexOf('=');
        if (equals < 0) continue;
        const QByteArray keyInFile = Trimmed(text.left(equals));
        if (!SameName(keyInFile, key)) continue;
        location.keyLine = i;
        location.keyInFile = keyInFile;
        return location;
    }
    return location;
}

QByteArray LineBreakOf(const QByteArray& content) {
    const qsizetype feed = content.indexOf('\n');
    return feed > 0 && content[feed - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

bool IsStorableSection(const QString& section) {
    return !section.isEmpty() && !section.contains(u'\n') && !section.contains(u'\r') &&
           !section.contains(u']');
}

bool IsStorableKey(const QString& key) {
    return !key.isEmpty() && !key.contains(u'\n') && !key.contains(u'\r') && !key.contains(u'=') &&
           !key.startsWith(u'[') && !key.startsWith(u';') && !key.startsWith(u'#');
}

IniWriteResult Failed(const QString& path, const QString& reason) {
    return IniWriteResult{false, path, reason};
}

// How the file's text is stored. The engine works on UTF-8 bytes; a file that begins
// with a UTF-16 byte-order mark is turned into UTF-8 for it and back into UTF-16, with
// the same mark, when it is written.
enum class TextForm { Utf8, Utf16LittleEndian, Utf16BigEndian };

const QByteArray kUtf16LittleEndianMark("\xFF\xFE");
const QByteArray kUtf16BigEndianMark("\xFE\xFF");

struct FileText {
    QByteArray utf8;
    TextForm form = TextForm::Utf8;
};

FileText Decode(const QByteArray& bytes) {
    const auto fromUtf16 = [&bytes](QStringConverter::Encoding encoding, TextForm form) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        const QString text = decoder(bytes.mid(2));
        return FileText{text.toUtf8(), form};
    };
    if (bytes.startsWith(kUtf16LittleEndianMark)) {
        return fromUtf16(QStringConverter::Utf16LE, TextForm::Utf16LittleEndian);
    }
    if (bytes.startsWith(kUtf16BigEndianMark)) {
        return fromUtf16(QStringConverter::Utf16BE, TextForm::Utf16BigEndian);
    }
    return FileText{bytes, TextForm::Utf8};
}

QByteArray Encode(const QByteArray& utf8, TextForm form) {
    if (form == TextForm::Utf8) return utf8;
    const bool little = form == TextForm::Utf16LittleEndian;
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    const QByteArray text = encoder(QString::fromUtf8(utf8));
    return (little ? kUtf16LittleEndianMark : kUtf16BigEndianMark) + text;
}

}  // namespace

std::optional<QString> FindIniValue(const QByteArray& content, const QString& section,
                                    const QString& key) {
    const QString sectionName = TrimmedName(section);
    const QString keyName = TrimmedName(key);
    if (sectionName.isEmpty() || keyName.isEmpty()) return std::nullopt;
    const std::vector<Line> lines = SplitLines(content);
    const Location location = Locate(content, lines, sectionName, keyName);
    if (location.keyLine < 0) return std::nullopt;
    const Line& line = lines[location.keyLine];
    const QByteArray text = content.mid(line.begin, line.end - line.begin);
    return QString::fromUtf8(Trimmed(text.mid(text.indexOf('=') + 1)));
}

std::optional<QByteArray> SetIniValue(const QByteArray& content, const QString& section,
                                      const QString& key, const QString& value) {
    const QString sectionName = TrimmedName(section);
    const QString keyName = TrimmedName(key);
    if (!IsStorableSection(sectionName) || !IsStorableKey(keyName) || value.contains(u'\n') ||
        value.contains(u'\r')) {
        return std::nullopt;
    }
    const std::vector<Line> lines = SplitLines(content);
    const Location location = Locate(content, lines, sectionName, keyName);
    const QByteArray lineBreak = LineBreakOf(content);
    const QByteArray valueBytes = value.toUtf8();

    QByteArray result = content;
    if (location.keyLine >= 0) {
        const Line& line = lines[location.keyLine];
        result.replace(line.begin, line.end - line.begin, location.keyInFile + '=' + valueBytes);
        return result;
    }
    const QByteArray keyLine = keyName.toUtf8() + '=' + valueBytes + lineBreak;
    if (location.sectionEndLine >= 0) {
        const Line& last = lines[location.sectionEndLine];
        // The section's last line may end the file without a line break.
        const QByteArray before = last.next == last.end ? lineBreak : QByteArray();
        result.insert(last.next, before + keyLine);
        return result;
    }
    if (!result.isEmpty() && !result.endsWith('\n')) result += lineBreak;
    const std::vector<Line> resultLines = SplitLines(result);
    if (!resultLines.empty()) {
        const Line& last = resultLines.back();
        if (!Trimmed(result.mid(last.begin, last.end - last.begin)).isEmpty()) result += lineBreak;
    }
    result += '[' + sectionName.toUtf8() + ']' + lineBreak + keyLine;
    return result;
}

std::optional<QString> ReadIniValue(const QString& path, const QString& section, const QString& key,
                                    SettingsStore& store) {
    if (path.isEmpty()) return std::nullopt;
    QByteArray content;
    if (!store.ReadFile(path, &content).ok()) return std::nullopt;
    return FindIniValue(Decode(content).utf8, section, key);
}

IniWriteResult WriteIniValue(const QString& path, const QString& section, const QString& key,
                             const QString& value, SettingsStore& store) {
    if (path.isEmpty()) return Failed(path, QStringLiteral("no file name"));
    // A file that is there but cannot be read is never replaced: the write would lose
    // every other line of it.
    QByteArray bytes;
    const StoreResult read = store.ReadFile(path, &bytes);
    if (!read.ok() && read.status != StoreStatus::Missing) return Failed(path, read.reason);
    const FileText content = Decode(bytes);
    const std::optional<QByteArray> changedText = SetIniValue(content.utf8, section, key, value);
    if (!changedText) {
        return Failed(path, QStringLiteral("section, key or value cannot be stored"));
    }
    const StoreResult written = store.WriteFile(path, Encode(*changedText, content.form));
    if (!written.ok()) return Failed(path, written.reason);
    return IniWriteResult{true, path, QString()};
}
