#include "core/names.h"

#include <QStringDecoder>

bool DecodeName(QByteArrayView raw, QString* name) {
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
