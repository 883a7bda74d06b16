// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/display_path.h"

#include <QDir>

#include <algorithm>

namespace {

// Makes a path fit for one line of text: DisplayPath returns it plain, with native separators,
// unless it holds a control character, and then QuotedPath puts it in double quotes with escapes.
bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

}  // namespace

QString DisplayPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (std::none_of(native.begin(), native.end(), IsControl)) return native;
    return QuotedPath(path);
}

QString QuotedPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    QString quoted = QStringLiteral("\"");
    // Room for the two quotes; each escape makes the text longer than this.
    quoted.reserve(native.size() + 2);
    for (const QChar c : native) {
        switch (c.unicode()) {
            case u'\n':
                quoted += QStringLiteral("\\n");
                break;
            case u'\r':
                quoted += QStringLiteral("\\r");
                break;
            case u'\t':
                quoted += QStringLiteral("\\t");
                break;
            // Doubled, so that a backslash followed by n in a name does not read as a line break.
            case u'\\':
                quoted += QStringLiteral("\\\\");
                break;
            case u'"':
                quoted += QStringLiteral("\\\"");
                break;
            default:
                if (IsControl(c)) {
                    // Padded to two hexadecimal digits: 0x07 gives \x07, 0x7F gives \x7f.
                    quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + u'"';
}
