// SPDX-License-Identifier: GPL-3.0-or-later
// The record format of the journal, and where the journals are kept.
#include "core/journal/journal_records.h"

#include <QDir>

#include "core/text/crc32c.h"

namespace journal_records {

QByteArray Header(int version) {
    return kHeaderPrefix + QByteArray::number(version) + '\n';
}

// Ends the record that begins at Start in Out: its checksum in Version 3 on, and the
// line break.
void EndRecord(QByteArray& out, qsizetype start, int version) {
    if (version >= 3) {
        static const char kHex[] = "0123456789abcdef";
        const quint32 crc = Crc32c(QByteArrayView(out).sliced(start));
        char field[1 + kChecksumDigits];
        field[0] = '\t';
        for (qsizetype i = 0; i < kChecksumDigits; ++i)
            field[1 + i] = kHex[(crc >> (4 * (kChecksumDigits - 1 - i))) & 0xF];
        out.append(field, sizeof field);
    }
    out.append('\n');
}

// Record as a whole line of Version.
QByteArray RecordLine(QByteArrayView record, int version) {
    QByteArray line = record.toByteArray();
    EndRecord(line, 0, version);
    return line;
}

// Stores in *Record the record of Line (without its line break) when it ends in the
// checksum of the record; false when not.
bool CheckRecord(QByteArrayView line, QByteArrayView* record) {
    const qsizetype tab = line.size() - kChecksumDigits - 1;
    if (tab < 0 || line[tab] != '\t') return false;
    bool ok = false;
    const quint32 crc = line.sliced(tab + 1).toUInt(&ok, 16);
    *record = line.first(tab);
    return ok && crc == Crc32c(*record);
}

// Appends Bytes to Out with '%', tab, line breaks and the other control bytes as %XX,
// so that a record is one line of tab-separated fields.
void AppendEscaped(QByteArray& out, const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto special = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '%' || byte < 0x20 || byte == 0x7F;
    };
    // Whether one of the eight bytes of Word is special: a byte below 0x20, or one
    // that equals '%' or 0x7F (whose difference from it is then below 1).
    const auto anySpecial = [](quint64 word) {
        constexpr quint64 kOnes = 0x0101010101010101;
        constexpr quint64 kHighBits = 0x8080808080808080;
        const auto anyBelow = [](quint64 x, quint64 n) {
            return ((x - kOnes * n) & ~x & kHighBits) != 0;
        };
        return anyBelow(word, 0x20) || anyBelow(word ^ (kOnes * '%'), 1) ||
               anyBelow(word ^ (kOnes * 0x7F), 1);
    };
    // Names rarely hold a byte to escape: the bytes between two go out in one piece,
    // and those of a name are looked at eight at a time until one may be special.
    const char* plain = bytes.cbegin();
    for (const char* at = plain; at != bytes.cend(); ++at) {
        while (bytes.cend() - at >= 8) {
            quint64 word;
            std::memcpy(&word, at, sizeof word);
            if (anySpecial(word)) break;
            at += 8;
        }
        if (at == bytes.cend()) break;
        if (!special(*at)) continue;
        const auto byte = static_cast<unsigned char>(*at);
        const char escape[] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(plain, at - plain).append(escape, 3);
        plain = at + 1;
    }
    out.append(plain, bytes.cend() - plain);
}

QByteArray Unescaped(QByteArrayView field) {
    return field.contains('%') ? QByteArray::fromPercentEncoding(field.toByteArray())
                               : field.toByteArray();
}

// The tab-separated fields of a record; more than Max fields count as Max + 1.
QVarLengthArray<QByteArrayView, 6> Fields(QByteArrayView line) {
    constexpr qsizetype kMax = 5;
    QVarLengthArray<QByteArrayView, 6> fields;
    qsizetype start = 0;
    for (qsizetype tab; fields.size() < kMax && (tab = line.indexOf('\t', start)) >= 0;
         start = tab + 1)
        fields.append(line.sliced(start, tab - start));
    fields.append(line.sliced(start));
    return fields;
}

QByteArrayView StateField(JournalState state) {
    switch (state) {
        case JournalState::New:
            return "new";
        case JournalState::Temporary:
            return "temp";
        case JournalState::Gone:
            return "gone";
        case JournalState::Old:
        case JournalState::Unknown:
            break;
    }
    return "old";
}

QByteArrayView ModeField(CaseMode mode) {
    switch (mode) {
        case CaseMode::Upper:
            return "upper";
        case CaseMode::Lower:
            return "lower";
        case CaseMode::Correct:
            return "correct";
        case CaseMode::None:
            break;
    }
    return "none";
}

CaseMode ModeOf(QByteArrayView field) {
    for (const CaseMode mode : {CaseMode::Upper, CaseMode::Lower, CaseMode::Correct}) {
        if (field == ModeField(mode)) return mode;
    }
    return CaseMode::None;
}

QByteArrayView PartField(NamePart part) {
    switch (part) {
        case NamePart::NameOnly:
            return "name";
        case NamePart::ExtensionOnly:
            return "extension";
        case NamePart::NameAndExtension:
            break;
    }
    return "whole";
}

NamePart PartOf(QByteArrayView field) {
    for (const NamePart part : {NamePart::NameOnly, NamePart::ExtensionOnly}) {
        if (field == PartField(part)) return part;
    }
    return NamePart::NameAndExtension;
}

JournalState StateOf(QByteArrayView field) {
    if (field == "new") return JournalState::New;
    if (field == "old") return JournalState::Old;
    if (field == "temp") return JournalState::Temporary;
    if (field == "gone") return JournalState::Gone;
    return JournalState::Unknown;
}

JournalState StateAfter(const RenameResult& result) {
    switch (result.outcome) {
        case RenameOutcome::Renamed:
            return JournalState::New;
        case RenameOutcome::Unchanged:
            return JournalState::Old;
        case RenameOutcome::Failed:
            break;
    }
    if (result.code == FailureCode::LeftUnderTemporaryName) return JournalState::Temporary;
    if (result.code == FailureCode::RemovedByFileSystem) return JournalState::Gone;
    return JournalState::Old;
}

// The number in a journal's file name; 0 for none.
qint64 JournalNumber(const QString& name) {
    if (!name.endsWith(kSuffix)) return 0;
    return QStringView(name).chopped(kSuffix.size()).toLongLong();
}

const Endings& EndingsOf(int version) {
    const auto make = [](int version) {
        return Endings{
            '\n' + RecordLine(kNoTemporaryNames, version) + RecordLine("finished", version),
            '\n' + RecordLine("finished", version), '\n' + RecordLine("undone", version)};
    };
    static const Endings kUnchecked = make(2);
    static const Endings kChecked = make(3);
    return version >= 3 ? kChecked : kUnchecked;
}

// The version of the journal that begins with Content; 0 when it is no journal.
int VersionOf(QByteArrayView content) {
    for (int version = kVersion; version >= 1; --version) {
        if (content.startsWith(Header(version))) return version;
    }
    return 0;
}

}  // namespace journal_records

QString JournalFolder(const Environment& environment) {
    QString state = environment.Variable("XDG_STATE_HOME");
    // A relative path is ignored, as for every XDG base directory.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = environment.HomeFolder() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/nomtide");
}
