/*
 * Converts names between raw UTF-8 bytes and text; only NameForDisplay accepts bytes that are not
 * valid.
 */
#include "core/names.h"

#include <algorithm>

#include <QStringDecoder>

bool DecodeName(QByteArrayView raw, QString* name) {
    // Most names are plain ASCII, whose bytes are their text.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; })) {
        *name = QString::fromLatin1(raw);
        return true;
    }
    // Keeps a leading byte order mark as a character; if it were dropped, the comparison with the
    // raw bytes below would refuse the name.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(raw);
    if (decoder.hasError() || text.toUtf8() != raw) return false;
    *name = std::move(text);
    return true;
}

QByteArray EncodeName(const QString& name) {
    return name.toUtf8();
}

QString NameForDisplay(QByteArrayView raw) {
    return QString::fromUtf8(raw);
}
