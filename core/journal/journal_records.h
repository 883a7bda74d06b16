// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the journal's writer, reader and undo share: the record format (a header line,
// then tab-separated records, each ending in its checksum from version 3 on) and the few
// readings of a journal that the writer and the undo also make. Only core/journal/
// includes it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include "core/journal/journal.h"

namespace journal_records {

// Version 2 names the folder of the renames that follow it once, in a P record, where
// version 1 names it in every R record; version 3 ends each record with its checksum:
// a tab and the CRC-32C of the record's bytes before it, as eight hexadecimal digits.
// All three are read; records added to a journal are written in its own version.
constexpr int kVersion = 3;
inline const QByteArray kHeaderPrefix = "nomtide-journal\t";
inline const QString kSuffix = QStringLiteral(".journal");
// The record before "finished" of a run that chose no temporary name.
inline const QByteArray kNoTemporaryNames = "no-temporary-names";
// The record before those that end a run its listener stopped.
inline const QByteArray kStopped = "stopped";
// The record an undo ends with instead of "undone" when it did not give every name back:
// a tab and the indices of the renames still to give back, in the order of the run,
// separated by ','. The renames not among them are back; a later one replaces it.
inline const QByteArray kPartlyUndone = "partly-undone";
constexpr qsizetype kChecksumDigits = 8;

QByteArray Header(int version);
// Ends the record that begins at Start in Out: its checksum in Version 3 on, and the
// line break.
void EndRecord(QByteArray& out, qsizetype start, int version);
// Record as a whole line of Version.
QByteArray RecordLine(QByteArrayView record, int version);
// Stores in *Record the record of Line (without its line break) when it ends in the
// checksum of the record; false when not.
bool CheckRecord(QByteArrayView line, QByteArrayView* record);
// Appends Bytes to Out with '%', tab, line breaks and the other control bytes as %XX,
// so that a record is one line of tab-separated fields.
void AppendEscaped(QByteArray& out, const QByteArray& bytes);
// Field without the escapes of AppendEscaped.
QByteArray Unescaped(QByteArrayView field);
// The tab-separated fields of a record; more than Max fields count as Max + 1.
QVarLengthArray<QByteArrayView, 6> Fields(QByteArrayView line);
// The field that records State, or Mode, and back.
QByteArrayView StateField(JournalState state);
QByteArrayView ModeField(CaseMode mode);
CaseMode ModeOf(QByteArrayView field);
// The field of the "part" record, and the part it names (NameAndExtension for any other).
QByteArrayView PartField(NamePart part);
NamePart PartOf(QByteArrayView field);
JournalState StateOf(QByteArrayView field);
// The state a rename leaves its entry in, by Result.
JournalState StateAfter(const RenameResult& result);
// The number in a journal's file name; 0 for none.
qint64 JournalNumber(const QString& name);

// The lines that end a journal of Version whose run finished without a temporary
// name, finished, or was undone.
struct Endings {
    QByteArray noTemporaryNames;
    QByteArray finished;
    QByteArray undone;
};
const Endings& EndingsOf(int version);
// The version of the journal that begins with Content; 0 when it is no journal.
int VersionOf(QByteArrayView content);

// Where the parent of rename Index is on disk after the later folder renames of the
// run that the journal knows ended under their new names and no undo gave back.
QByteArray ParentAfterRun(const Journal& journal, std::size_t index);
// Whether the journal file at Path is held for undo (IsHeldForUndo), read no further
// than needed.
bool HeldForUndoAt(JournalStore& store, const QString& path);

}  // namespace journal_records
