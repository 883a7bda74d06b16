// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/names.h"

#include <algorithm>

#include <QStringDecoder>

bool IsAsciiName(QByteArrayView raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
}

bool DecodeName(QByteArrayView raw, QString* name) {
    if (IsAsciiName(raw)) {
        *name = QString::fromLatin1(raw);
        return true;
    }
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

void EncodeNameInto(QStringView name, QByteArray* bytes) {
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
        *bytes = name.toUtf8();
        return;
    }
    bytes->resize(name.size());
    char* out = bytes->data();
    for (const QChar c : name) *out++ = static_cast<char>(c.unicode());
}

QString NameForDisplay(QByteArrayView raw) {
    return QString::fromUtf8(raw);
}

bool AppendDecodedName(QByteArrayView raw, QString* text) {
    if (IsAsciiName(raw)) {
        text->append(QLatin1StringView(raw.data(), raw.size()));
        return true;
    }
    QString name;
    if (!DecodeName(raw, &name)) return false;
    text->append(name);
    return true;
}
