// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/display_path.h"

#include <QDir>

#include <algorithm>

namespace {

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// How C is written in a quoted path; null when it stands as it is.
QString EscapeOf(QChar c) {
    switch (c.unicode()) {
        case u'\n':
            return QStringLiteral("\\n");
        case u'\r':
            return QStringLiteral("\\r");
        case u'\t':
            return QStringLiteral("\\t");
        case u'\\':
            return QStringLiteral("\\\\");
        case u'"':
            return QStringLiteral("\\\"");
        default:
            if (IsControl(c)) return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            return QString();
    }
}

}  // namespace

QString DisplayPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (std::none_of(native.begin(), native.end(), IsControl)) return native;
    return QuotedPath(path);
}

QString QuotedPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    const QStringView text(native);
    QString quoted;
    quoted.reserve(native.size() + 2);
    quoted += u'"';
    // The characters that stand as they are go in by runs, between the escapes.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString escape = EscapeOf(text[i]);
        if (escape.isNull()) continue;
        quoted.append(text.sliced(plain, i - plain)).append(escape);
        plain = i + 1;
    }
    quoted.append(text.sliced(plain)).append(u'"');
    return quoted;
}
