// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable failure messages for Qt texts and bytes in GoogleTest: printable ASCII as it
// is, everything else escaped (\n, \r, \xNN for bytes, \uXXXX for code units).

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <ostream>

inline void PrintEscaped(unsigned value, bool unit, std::ostream* out) {
    char escaped[8];
    if (value == '\n') {
        *out << "\\n";
    } else if (value == '\r') {
        *out << "\\r";
    } else if (value == '"' || value == '\\') {
        *out << '\\' << static_cast<char>(value);
    } else if (value >= 0x20 && value < 0x7F) {
        *out << static_cast<char>(value);
    } else {
        std::snprintf(escaped, sizeof escaped, unit ? "\\u%04X" : "\\x%02X", value);
        *out << escaped;
    }
}

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"';
    for (const QChar c : text) PrintEscaped(c.unicode(), true, out);
    *out << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"';
    for (const char c : bytes) PrintEscaped(static_cast<unsigned char>(c), false, out);
    *out << '"';
}
