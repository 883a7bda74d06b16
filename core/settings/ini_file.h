// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small reader and writer of INI files: "[Section]" header lines, each followed by
// "Key=Value" lines.
//
// - Section and key names ignore letter case. Blanks (spaces and tabs) around a section
//   name, a key and a value are not part of them. Quotes have no special meaning.
// - The first "Key=" line of the first section of that name that holds the key is the
//   one read and the one replaced; later duplicates are left alone.
// - Lines whose first non-blank character is ";" or "#" are comments. Comments, lines
//   before the first section, lines without "=", other sections and other keys are
//   kept byte for byte, whatever their encoding; so are the line endings of the file.
// - Names and values are stored as UTF-8; a file that begins with a UTF-16 byte-order
//   mark is read as UTF-16 and written back as UTF-16 with the same mark. A new key goes after the
//   last non-blank line of its section; a new section goes at the end of the file, after a blank
//   line.
// - A write replaces the whole file at once through the settings store, so the file holds
//   either its old or its new content. The new file keeps the old one's permission bits,
//   owner and group. A file that is there but cannot be read is never replaced.
// - Only regular files (or links to them) are read or replaced.

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/settings_store.h"

// What a write did: ok, or failed with the path and the reason.
struct IniWriteResult {
    bool ok = false;
    QString path;
    QString reason;
};

// The value of Key in Section of the INI text Content; nothing when the text holds no
// such section or key.
std::optional<QString> FindIniValue(const QByteArray& content, const QString& section,
                                    const QString& key);
// Content with Key in Section set to Value, the section and key added when missing and
// every other line left as it was. Fails (nothing) when Section or Key is empty or
// cannot stand on one line as a name (a line break; "]" in a section; "=" in a key or a
// key that begins with "[", ";" or "#"), or Value holds a line break.
std::optional<QByteArray> SetIniValue(const QByteArray& content, const QString& section,
                                      const QString& key, const QString& value);

// The value of Key in Section of the file at Path in Store; nothing when the file is
// missing or cannot be read, is no regular file, or holds no such section or key.
std::optional<QString> ReadIniValue(const QString& path, const QString& section, const QString& key,
                                    SettingsStore& store);
// Sets Key in Section of the file at Path in Store to Value as SetIniValue does, creating
// the file when it is missing, and replaces the file atomically. Fails, leaving the file as
// it was, when Path is empty or names something other than a regular file, the existing
// file cannot be read, the names or value cannot be stored, or the new file cannot be
// written in place of the old (a folder without write access, a parent that is no folder),
// or would not keep the old file's owner and permission bits.
IniWriteResult WriteIniValue(const QString& path, const QString& section, const QString& key,
                             const QString& value, SettingsStore& store);
